// The "Your email" screen's state: an address confirmed by a mailed code in two steps, then
// saved for the current user so that a forgotten password can be reset.
#pragma once

#include <chrono>
#include <optional>

#include <QCoroTask>
#include <QObject>
#include <QQmlEngine>
#include <QString>

#include "users/otp.h"

class RecoveryEmailState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString address READ address WRITE setAddress NOTIFY addressChanged)
    Q_PROPERTY(QString code READ code WRITE setCode NOTIFY codeChanged)
    Q_PROPERTY(bool stepTwo READ stepTwo NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(QString heading READ heading NOTIFY changed)
    Q_PROPERTY(QString text READ text NOTIFY changed)
    Q_PROPERTY(QString mainButton READ mainButton NOTIFY changed)

public:
    // Starts from the address saved for the current user, if any.
    explicit RecoveryEmailState(QObject* parent = nullptr);

    QString address() const { return m_address; }
    void setAddress(const QString& text);
    QString code() const { return m_code; }
    void setCode(const QString& text);
    // Step two once a code went out: the code field instead of the address.
    bool stepTwo() const { return m_sentTo.has_value(); }
    bool busy() const { return m_busy; }
    QString error() const { return m_error; }
    QString heading() const;
    QString text() const;
    QString mainButton() const;

    // How long the e-mail code calls wait for the service.
    void setOtpTimeout(std::chrono::milliseconds timeout) { m_otpTimeout = timeout; }

    // "Send code" in step one, "Confirm" in step two.
    Q_INVOKABLE void main();
    // "Change email or send again": back to step one with the code and the error cleared.
    Q_INVOKABLE void changeEmail();
    // Closes without saving; the next login asks again.
    Q_INVOKABLE void later();

    // main() to its end: the wait for the service, and closing the page with a note when the
    // address is saved.
    QCoro::Task<> runMain();

signals:
    void addressChanged();
    void codeChanged();
    void changed();

private:
    QCoro::Task<> sendCode();
    QCoro::Task<> confirm();
    void setBusy(bool busy);

    QString m_address;
    QString m_code;
    bool m_busy = false;
    QString m_error;
    std::optional<QString> m_sentTo;  // the address cleaned, as the code was mailed to it
    std::chrono::milliseconds m_otpTimeout = Otp::defaultTimeout;
};
