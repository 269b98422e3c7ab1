// The two steps of the recovery e-mail screen and of the forgot-password screen, without
// widgets: fields, texts, the error, busy, and what each button does.
#pragma once

#include <chrono>
#include <optional>

#include <QCoroTask>
#include <QObject>
#include <QString>

#include "users/otp.h"

namespace EmailFlows {

// What the screen does after a button.
enum class Next {
    Stay,   // still open (an error may be showing)
    Close,  // done: show notice() as a short note, if any, and close
};

class FlowBase : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    const QString& code() const { return m_code; }
    void setCode(const QString& text) { m_code = text; }
    bool busy() const { return m_busy; }
    const std::optional<QString>& error() const { return m_error; }
    // Step two once a code was sent to this address.
    const std::optional<QString>& sentTo() const { return m_sentTo; }
    bool stepTwo() const { return m_sentTo.has_value(); }
    const QString& notice() const { return m_notice; }

    // How long the e-mail code calls wait for the service.
    void setOtpTimeout(std::chrono::milliseconds timeout) { m_otpTimeout = timeout; }

protected:
    // Back to step one with the error and the code cleared.
    void backToStepOne();

    QString m_code;
    bool m_busy = false;
    std::optional<QString> m_error;
    std::optional<QString> m_sentTo;
    QString m_notice;
    std::chrono::milliseconds m_otpTimeout = Otp::defaultTimeout;
};

// "Your email": confirms an address with a mailed code, then saves it for the current user.
class RecoveryEmailFlow : public FlowBase {
    Q_OBJECT
public:
    explicit RecoveryEmailFlow(QObject* parent = nullptr);

    const QString& address() const { return m_address; }
    void setAddress(const QString& text) { m_address = text; }

    QString heading() const;
    QString text() const;
    QString mainButton() const;

    QCoro::Task<Next> sendCode();
    QCoro::Task<Next> confirm();
    // "Change email or send again".
    void changeEmail() { backToStepOne(); }
    // "Later": closes without saving.
    static Next later() { return Next::Close; }

private:
    QString m_address;
};

// "Forgot password": mails a code to the saved address of a user ID and sets a new password.
class ForgotPasswordFlow : public FlowBase {
    Q_OBJECT
public:
    explicit ForgotPasswordFlow(const QString& userId, QObject* parent = nullptr);

    const QString& userId() const { return m_userId; }
    // The user ID can change only in step one: the code is bound to the account it was sent for.
    void setUserId(const QString& text);
    void setNewPassword(const QString& text) { m_password = text; }
    void setNewPasswordAgain(const QString& text) { m_passwordAgain = text; }

    QString text() const;
    QString mainButton() const;

    QCoro::Task<Next> sendCode();
    QCoro::Task<Next> setPassword();
    // "Send the code again".
    void sendAgain() { backToStepOne(); }

private:
    QString m_userId;
    QString m_sentFor;
    QString m_password;
    QString m_passwordAgain;
};

}  // namespace EmailFlows
