// The shared text helpers for QML: money and day texts drawn the way every screen shows them.
#pragma once

#include <QDate>
#include <QObject>
#include <QQmlEngine>
#include <QString>

class Texts : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    explicit Texts(QObject* parent = nullptr) : QObject(parent) {}

    Q_INVOKABLE QString money(double amount) const;
    // A whole number, rounded to the nearest, with Indian digit grouping.
    Q_INVOKABLE QString whole(double value) const;
    Q_INVOKABLE QString dayText(QDate date) const;
};
