// Recovery e-mail and forgot-password screens: each button runs a flow step, the screen
// redraws while it waits, and a finished flow closes the page with its note.
#include "login/email_states.h"

#include <QPointer>

#include "kit/shell.h"

namespace {

// Runs one flow step: the flow sets busy before its first wait, so the screen redraws right
// after the step starts and again when it ends.
template <typename State, typename Flow>
QCoro::Task<> runStep(State* state, Flow& flow, QCoro::Task<EmailFlows::Next> step) {
    QPointer<State> self(state);
    emit state->changed();
    const EmailFlows::Next next = co_await std::move(step);
    if (!self) co_return;
    emit state->changed();
    if (next != EmailFlows::Next::Close) co_return;
    if (!flow.notice().isEmpty()) ui::toast(flow.notice());
    Shell::instance().close();
}

}  // namespace

// --- recovery e-mail ---

RecoveryEmailState::RecoveryEmailState(QObject* parent) : QObject(parent) {}

void RecoveryEmailState::setAddress(const QString& text) {
    if (m_flow.address() == text) return;
    m_flow.setAddress(text);
    emit addressChanged();
}

void RecoveryEmailState::setCode(const QString& text) {
    if (m_flow.code() == text) return;
    m_flow.setCode(text);
    emit codeChanged();
}

void RecoveryEmailState::main() {
    if (m_flow.busy()) return;
    run(m_flow.stepTwo() ? m_flow.confirm() : m_flow.sendCode());
}

QCoro::Task<> RecoveryEmailState::run(QCoro::Task<EmailFlows::Next> step) {
    co_await runStep(this, m_flow, std::move(step));
}

void RecoveryEmailState::changeEmail() {
    if (m_flow.busy()) return;
    m_flow.changeEmail();
    emit codeChanged();
    emit changed();
}

void RecoveryEmailState::later() {
    if (m_flow.busy()) return;
    if (EmailFlows::RecoveryEmailFlow::later() == EmailFlows::Next::Close)
        Shell::instance().close();
}

// --- forgot password ---

ForgotPasswordState::ForgotPasswordState(QObject* parent) : QObject(parent) {}

void ForgotPasswordState::setUserId(const QString& text) {
    if (m_flow.userId() == text) return;
    m_flow.setUserId(text);
    emit userIdChanged();
}

void ForgotPasswordState::begin(const QString& userId) {
    setUserId(userId.trimmed());
}

void ForgotPasswordState::setCode(const QString& text) {
    if (m_flow.code() == text) return;
    m_flow.setCode(text);
    emit codeChanged();
}

void ForgotPasswordState::setNewPassword(const QString& text) {
    if (m_password == text) return;
    m_password = text;
    m_flow.setNewPassword(text);
    emit changed();
}

void ForgotPasswordState::setNewPasswordAgain(const QString& text) {
    if (m_passwordAgain == text) return;
    m_passwordAgain = text;
    m_flow.setNewPasswordAgain(text);
    emit changed();
}

void ForgotPasswordState::main() {
    if (m_flow.busy()) return;
    run(m_flow.stepTwo() ? m_flow.setPassword() : m_flow.sendCode());
}

QCoro::Task<> ForgotPasswordState::run(QCoro::Task<EmailFlows::Next> step) {
    co_await runStep(this, m_flow, std::move(step));
}

void ForgotPasswordState::sendAgain() {
    if (m_flow.busy()) return;
    m_flow.sendAgain();
    emit codeChanged();
    emit changed();
}
