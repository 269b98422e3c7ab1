// Recovery e-mail and forgot-password steps over Otp and Auth.
#include "users/email_flows.h"

#include <QPointer>

#include "users/auth.h"

namespace EmailFlows {

namespace {

// Runs two screens that mail a code and act once it is accepted. Both flows start from an address,
// typed in one and looked up by user ID in the other, pass it to Otp::send and keep it in m_sentTo
// on success, which turns the screen to step two. Otp::check must then accept the code before Auth
// changes anything. Both Otp calls give a message on failure and none on success, so the result
// can go straight into m_error. While a request runs, m_busy makes further button presses return
// Stay.
QString codeSentText(const QString& shown) {
    return QStringLiteral("We sent a 6-digit code to ") + shown +
           QStringLiteral(". It works for 10 minutes. Look in Spam too.");
}

}  // namespace

// Emptying m_sentTo is what leads back, since stepTwo() looks at nothing else. The typed address,
// user ID and passwords stay for the next try.
void FlowBase::backToStepOne() {
    m_sentTo.reset();
    m_error.reset();
    m_code.clear();
}

// --- recovery e-mail ---

RecoveryEmailFlow::RecoveryEmailFlow(QObject* parent)
    : FlowBase(parent), m_address(Auth::myEmail()) {}

QString RecoveryEmailFlow::heading() const {
    return stepTwo() ? QStringLiteral("Enter the code") : QStringLiteral("Add your email");
}

QString RecoveryEmailFlow::text() const {
    if (stepTwo()) return codeSentText(*m_sentTo);
    return QStringLiteral(
        "If you forget your password, a code is sent to this email so you can set a new one. Use "
        "an email only you can open.");
}

QString RecoveryEmailFlow::mainButton() const {
    return stepTwo() ? QStringLiteral("Confirm") : QStringLiteral("Send code");
}

QCoro::Task<Next> RecoveryEmailFlow::sendCode() {
    if (m_busy) co_return Next::Stay;
    // Cleaned before the check, so the form that passes is also the one mailed.
    const QString address = m_address.trimmed().toLower();
    if (!Otp::looksLikeEmail(address)) {
        m_error = QStringLiteral("Enter a correct email address");
        co_return Next::Stay;
    }
    m_busy = true;
    m_error.reset();
    QPointer<RecoveryEmailFlow> self(this);
    auto message = co_await Otp::send(address, m_otpTimeout);
    // The flow may be destroyed during the wait, and self is then null. No member may be touched
    // before this test.
    if (!self) co_return Next::Stay;
    m_busy = false;
    m_error = std::move(message);
    if (!m_error) m_sentTo = address;
    co_return Next::Stay;
}

QCoro::Task<Next> RecoveryEmailFlow::confirm() {
    if (m_busy || !m_sentTo) co_return Next::Stay;
    m_busy = true;
    QPointer<RecoveryEmailFlow> self(this);
    auto message = co_await Otp::check(*m_sentTo, m_code, m_otpTimeout);
    if (!self) co_return Next::Stay;
    m_busy = false;
    m_error = std::move(message);
    if (m_error) co_return Next::Stay;
    Auth::setMyEmail(*m_sentTo);
    m_notice = QStringLiteral("Email added: ") + *m_sentTo;
    co_return Next::Close;
}

// --- forgot password ---

ForgotPasswordFlow::ForgotPasswordFlow(const QString& userId, QObject* parent)
    : FlowBase(parent), m_userId(userId.trimmed()) {}

void ForgotPasswordFlow::setUserId(const QString& text) {
    if (!stepTwo()) m_userId = text;
}

QString ForgotPasswordFlow::text() const {
    // The person gave only a user ID, so the saved address is masked: a five-character local part
    // shows as its first letter and four stars.
    if (stepTwo()) return codeSentText(Otp::mask(*m_sentTo));
    return QStringLiteral("Enter your user ID. A code will be sent to the email you added.");
}

QString ForgotPasswordFlow::mainButton() const {
    return stepTwo() ? QStringLiteral("Set new password") : QStringLiteral("Send code");
}

QCoro::Task<Next> ForgotPasswordFlow::sendCode() {
    if (m_busy) co_return Next::Stay;
    m_busy = true;
    m_error.reset();
    const auto address = Auth::emailFor(m_userId);
    QPointer<ForgotPasswordFlow> self(this);
    // Tested ahead of the missing address, so a blank ID gets its own message.
    if (m_userId.trimmed().isEmpty()) {
        m_error = QStringLiteral("Enter your user ID");
    } else if (!address) {
        m_error = QStringLiteral(
            "No email is saved for this user on this device. Ask the owner or an admin to set a "
            "new password for you (menu > Users).");
    } else {
        auto message = co_await Otp::send(*address, m_otpTimeout);
        if (!self) co_return Next::Stay;
        m_error = std::move(message);
    }
    m_busy = false;
    if (!m_error) {
        m_sentTo = address;
        m_sentFor = m_userId;
    }
    co_return Next::Stay;
}

QCoro::Task<Next> ForgotPasswordFlow::setPassword() {
    if (m_busy || !m_sentTo) co_return Next::Stay;
    // Both password checks come before the code request, so a typing slip costs no call. Five
    // characters are refused, six pass.
    if (m_password.size() < 6) {
        m_error = QStringLiteral("New password must have at least 6 characters");
        co_return Next::Stay;
    }
    if (m_password != m_passwordAgain) {
        m_error = QStringLiteral("The two passwords are not the same");
        co_return Next::Stay;
    }
    m_busy = true;
    QPointer<ForgotPasswordFlow> self(this);
    auto message = co_await Otp::check(*m_sentTo, m_code, m_otpTimeout);
    if (!self) co_return Next::Stay;
    // Runs only if the code was accepted. A refusal from here lands in the same message and keeps
    // step two open.
    if (!message) message = Auth::resetPassword(m_sentFor, m_password);
    m_busy = false;
    m_error = std::move(message);
    if (m_error) co_return Next::Stay;
    m_notice = QStringLiteral("Password changed. Log in with the new password.");
    co_return Next::Close;
}

}  // namespace EmailFlows
