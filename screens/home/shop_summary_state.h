// The card of today's and this month's figures that the settings screen shows at its top.
#pragma once

#include <QObject>
#include <QQmlEngine>
#include <QString>

// Holds a handful of shop figures and hands them to QML as read-only properties. The figures go
// out as finished text, except today's sale, which stays a number. One shared signal covers every
// property, so a single emit makes bindings reread the whole set; it belongs after the last member
// is written, or they would read a mix of old and new.
class ShopSummaryState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool loaded READ loaded NOTIFY changed)
    Q_PROPERTY(QString billsText READ billsText NOTIFY changed)
    Q_PROPERTY(double todaySale READ todaySale NOTIFY changed)
    Q_PROPERTY(QString monthSale READ monthSale NOTIFY changed)
    Q_PROPERTY(QString monthExpenses READ monthExpenses NOTIFY changed)
    Q_PROPERTY(QString lowStock READ lowStock NOTIFY changed)

public:
    explicit ShopSummaryState(QObject* parent = nullptr);

    bool loaded() const { return m_loaded; }
    QString billsText() const { return QString::number(m_todayBills) + QStringLiteral(" bills"); }
    double todaySale() const { return m_todaySale; }
    QString monthSale() const;
    QString monthExpenses() const;
    QString lowStock() const { return QString::number(m_lowStock); }

    Q_INVOKABLE void load();

signals:
    void changed();

private:
    bool m_loaded = false;
    int m_todayBills = 0;
    double m_todaySale = 0;
    double m_monthSale = 0;
    double m_monthExpenses = 0;
    int m_lowStock = 0;
};
