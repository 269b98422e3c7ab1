// Forgot-password screen: the code goes only to an address already saved for the account, and
// the new password is set only on the account the accepted code was sent for.
#include "login/forgot_password_state.h"

#include <exception>

#include <QPointer>

#include "errors.h"
#include "kit/shell.h"
#include "login/email_code.h"
#include "users/auth.h"
#include "users/otp.h"

// Resets a password in two steps, with m_sentTo deciding which one is current. sendCode() looks up
// the saved address, mails a code and records both the address and the user ID; setPassword()
// checks the code against that address and resets that user's password. runMain() picks the step
// and ignores calls while one is waiting. Failures end up in m_error, and success closes the page.
ForgotPasswordState::ForgotPasswordState(QObject* parent) : QObject(parent) {}

void ForgotPasswordState::setUserId(const QString& text) {
    if (stepTwo() || m_userId == text) return;
    m_userId = text;
    emit userIdChanged();
}

void ForgotPasswordState::begin(const QString& userId) {
    setUserId(userId.trimmed());
}

void ForgotPasswordState::setCode(const QString& text) {
    if (m_code == text) return;
    m_code = text;
    emit codeChanged();
}

void ForgotPasswordState::setNewPassword(const QString& text) {
    if (m_password == text) return;
    m_password = text;
    emit changed();
}

void ForgotPasswordState::setNewPasswordAgain(const QString& text) {
    if (m_passwordAgain == text) return;
    m_passwordAgain = text;
    emit changed();
}

QString ForgotPasswordState::text() const {
    // m_sentTo may be dereferenced only in step two, where it is known to hold an address.
    if (stepTwo()) return codeSentText(Otp::mask(*m_sentTo));
    return QStringLiteral("Enter your user ID. A code will be sent to the email you added.");
}

QString ForgotPasswordState::mainButton() const {
    return stepTwo() ? QStringLiteral("Set new password") : QStringLiteral("Send code");
}

void ForgotPasswordState::setBusy(bool busy) {
    m_busy = busy;
    emit changed();
}

// Called before a step turns busy, so there is no busy flag to clear here.
void ForgotPasswordState::refuse(const QString& text) {
    m_error = text;
    emit changed();
}

void ForgotPasswordState::main() {
    runMain();
}

QCoro::Task<> ForgotPasswordState::runMain() {
    if (m_busy) co_return;
    if (stepTwo())
        co_await setPassword();
    else
        co_await sendCode();
}

QCoro::Task<> ForgotPasswordState::sendCode() {
    if (m_userId.trimmed().isEmpty()) co_return refuse(QStringLiteral("Enter your user ID"));
    std::optional<QString> address;
    try {
        address = Auth::emailFor(m_userId);
    } catch (const std::exception& e) {
        co_return refuse(failureText(e, QStringLiteral("Could not send the code. Try again.")));
    }
    // Nobody can set the owner a new password, so the owner is not sent to the Users screen.
    if (!address && Auth::isReservedName(m_userId))
        co_return refuse(QStringLiteral(
            "No email is saved for the owner on this device, so the owner password cannot be "
            "reset here. Once logged in, add one under menu > Settings > My recovery email."));
    if (!address)
        co_return refuse(QStringLiteral(
            "No email is saved for this user on this device. Ask the owner or an admin to set a "
            "new password for you (menu > Users)."));
    m_error.clear();
    setBusy(true);
    // The screen may be destroyed during the wait, so no member is touched until this pointer has
    // been checked.
    QPointer<ForgotPasswordState> self(this);
    const auto refusal = co_await Otp::send(*address, Otp::defaultTimeout);
    if (!self) co_return;
    m_error = refusal.value_or(QString());
    if (!refusal) {
        // Setting m_sentTo is what moves the screen to step two. It happens before setBusy(false),
        // whose signal then shows the new step, the error and the idle button together. After a
        // refusal the screen stays in step one.
        m_sentTo = address;
        m_sentFor = m_userId;
    }
    setBusy(false);
}

QCoro::Task<> ForgotPasswordState::setPassword() {
    // Checked here first, so that a typing slip costs no try at the code.
    if (m_password.size() < 6)
        co_return refuse(QStringLiteral("New password must have at least 6 characters"));
    if (m_password != m_passwordAgain)
        co_return refuse(QStringLiteral("The two passwords are not the same"));
    setBusy(true);
    QPointer<ForgotPasswordState> self(this);
    auto refusal = co_await Otp::check(*m_sentTo, m_code, Otp::defaultTimeout);
    if (!self) co_return;
    // The reset runs only after the code is accepted, and for m_sentFor rather than the current
    // field. Its own refusal or exception lands in the same variable, so either failure is shown
    // the same way.
    if (!refusal) {
        try {
            refusal = Auth::resetPassword(m_sentFor, m_password);
        } catch (const std::exception& e) {
            refusal = failureText(e, QStringLiteral("Could not set the password. Try again."));
        }
    }
    m_error = refusal.value_or(QString());
    setBusy(false);
    // After a refusal the page stays open in step two with the typed texts kept.
    if (refusal) co_return;
    ui::toast(QStringLiteral("Password changed. Log in with the new password."));
    Shell::instance().close();
}

void ForgotPasswordState::sendAgain() {
    if (m_busy) return;
    // Clearing the address returns to step one and unlocks the user ID. Nothing is mailed here;
    // the next main() does that.
    m_sentTo.reset();
    m_error.clear();
    setCode(QString());
    emit changed();
}
