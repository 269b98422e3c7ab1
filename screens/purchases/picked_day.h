// One day chosen with the kit's calendar, from 1 January 2020 through today: the purchase's and
// the entry's date button. The calendar is the range picker, opened on a range of the one day;
// the first day picked is the date, and a day after today (the picker allows tomorrow for
// ranges) counts as today.
#pragma once

#include <QDate>
#include <QObject>
#include <QQmlEngine>
#include <QString>

#include "kit/date_range.h"

class PickedDay : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString text READ text NOTIFY changed)
    Q_PROPERTY(DateRangeBarState* bar READ bar CONSTANT)

public:
    explicit PickedDay(QObject* parent = nullptr);

    QDate day() const { return m_day; }
    void setDay(QDate day);
    // "05 Mar 2025".
    QString text() const;
    DateRangeBarState* bar() { return &m_bar; }

signals:
    void changed();

private:
    QDate m_day;
    DateRangeBarState m_bar;
};
