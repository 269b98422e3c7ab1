// The lock screen's state over the lock flow: it exists exactly as long as the lock screen and
// holds the lock-showing flag up meanwhile, so that coming back again opens no second one.
#pragma once

#include <QObject>
#include <QQmlEngine>
#include <QString>

#include "users/login_flow.h"

class LockState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString loggedInAs READ loggedInAs CONSTANT)
    Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY passwordChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(bool fingerprintAvailable READ fingerprintAvailable CONSTANT)

public:
    explicit LockState(QObject* parent = nullptr);

    QString loggedInAs() const { return m_flow.loggedInAs(); }
    QString password() const { return m_flow.password(); }
    void setPassword(const QString& text);
    bool busy() const { return m_flow.busy(); }
    QString error() const { return m_flow.error().value_or(QString()); }
    bool fingerprintAvailable() const { return m_flow.fingerprintAvailable(); }

    Q_INVOKABLE void open();
    Q_INVOKABLE void useFingerprint();
    // Nobody stays logged in: every page goes and a new login screen shows.
    Q_INVOKABLE void logOut();

signals:
    void passwordChanged();
    void changed();

private:
    QCoro::Task<> runFingerprint();
    void follow(Login::LockNext next);

    Login::LockFlow m_flow;
};
