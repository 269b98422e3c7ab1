// Recovery e-mail screen: the address is cleaned and checked here, mailed a code by the shop
// web service, and saved only after the service accepts the code typed back.
#include "login/recovery_email_state.h"

#include <exception>

#include <QPointer>

#include "errors.h"
#include "kit/shell.h"
#include "login/email_code.h"
#include "users/auth.h"

// No code has been mailed yet, so the screen opens in step one even when the user already has a
// saved address.
RecoveryEmailState::RecoveryEmailState(QObject* parent)
    : QObject(parent), m_address(Auth::myEmail()) {}

// Unchanged text returns early, so a field bound both ways to this property does not set off a
// round of signals with each write.
void RecoveryEmailState::setAddress(const QString& text) {
    if (m_address == text) return;
    m_address = text;
    emit addressChanged();
}

void RecoveryEmailState::setCode(const QString& text) {
    if (m_code == text) return;
    m_code = text;
    emit codeChanged();
}

QString RecoveryEmailState::heading() const {
    return stepTwo() ? QStringLiteral("Enter the code") : QStringLiteral("Add your email");
}

QString RecoveryEmailState::text() const {
    if (stepTwo()) return codeSentText(*m_sentTo);
    return QStringLiteral(
        "If you forget your password, a code is sent to this email so you can set a new one. Use "
        "an email only you can open.");
}

QString RecoveryEmailState::mainButton() const {
    return stepTwo() ? QStringLiteral("Confirm") : QStringLiteral("Send code");
}

void RecoveryEmailState::setBusy(bool busy) {
    m_busy = busy;
    emit changed();
}

void RecoveryEmailState::main() {
    runMain();
}

// A press during a running call does nothing, so only one request is out at a time. Which step
// runs depends only on whether m_sentTo holds an address.
QCoro::Task<> RecoveryEmailState::runMain() {
    if (m_busy) co_return;
    if (stepTwo())
        co_await confirm();
    else
        co_await sendCode();
}

QCoro::Task<> RecoveryEmailState::sendCode() {
    // Addresses are kept in lower case, so that the one typed at a reset always matches.
    const QString address = m_address.trimmed().toLower();
    if (!Otp::looksLikeEmail(address)) {
        m_error = QStringLiteral("Enter a correct email address");
        emit changed();
        co_return;
    }
    m_error.clear();
    setBusy(true);
    // The page can be closed during the wait. The guard then turns null, and no member may be
    // touched after the await until it has been checked.
    QPointer<RecoveryEmailState> self(this);
    const auto refusal = co_await Otp::send(address, m_otpTimeout);
    if (!self) co_return;
    m_error = refusal.value_or(QString());
    // Setting this moves the screen to step two; a refusal leaves it empty and the screen in step
    // one. It comes before setBusy(), whose changed() signal makes the heading, button and error
    // be read again.
    if (!refusal) m_sentTo = address;
    setBusy(false);
}

QCoro::Task<> RecoveryEmailState::confirm() {
    setBusy(true);
    QPointer<RecoveryEmailState> self(this);
    // Checks against the address the code went to, not m_address, which can still be edited
    // meanwhile. Only an address that was proved is saved.
    auto refusal = co_await Otp::check(*m_sentTo, m_code, m_otpTimeout);
    if (!self) co_return;
    if (!refusal) {
        try {
            Auth::setMyEmail(*m_sentTo);
        } catch (const std::exception& e) {
            // A failed save takes the same path as a wrong code: the error shows and the page
            // stays in step two.
            refusal = failureText(e, QStringLiteral("Could not save the email. Try again."));
        }
    }
    m_error = refusal.value_or(QString());
    setBusy(false);
    if (refusal) co_return;
    ui::toast(QStringLiteral("Email added: ") + *m_sentTo);
    Shell::instance().close();
}

// Refused while busy because confirm() reads *m_sentTo again after its await, and emptying it here
// would leave nothing to read. The typed address stays for correcting.
void RecoveryEmailState::changeEmail() {
    if (m_busy) return;
    m_sentTo.reset();
    m_error.clear();
    setCode(QString());
    emit changed();
}

void RecoveryEmailState::later() {
    if (m_busy) return;
    Shell::instance().close();
}
