// The lock screen's state: it exists exactly as long as the lock screen and holds the
// lock-showing flag up meanwhile, so that coming back again opens no second one. Only the
// user's password, the fingerprint or logging out leaves it.
#pragma once

#include <QCoroTask>
#include <QObject>
#include <QQmlEngine>
#include <QString>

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
    ~LockState() override;

    // "Logged in as Meena".
    QString loggedInAs() const;
    QString password() const { return m_password; }
    void setPassword(const QString& text);
    bool busy() const { return m_busy; }
    QString error() const { return m_error; }
    bool fingerprintAvailable() const { return m_fingerprint; }

    Q_INVOKABLE void open();
    Q_INVOKABLE void useFingerprint();
    // Nobody stays logged in: every page goes and a new login screen shows.
    Q_INVOKABLE void logOut();

    // useFingerprint() to its end: the prompt, then the lock goes if it passed.
    QCoro::Task<> runFingerprint();

signals:
    void passwordChanged();
    void changed();

private:
    QString m_password;
    bool m_busy = false;
    bool m_fingerprint = false;
    QString m_error;
};
