// Lock screen: the flow's answers turned into closing the lock or going back to the login.
#include "login/lock_state.h"

#include <QPointer>

#include "kit/shell.h"

LockState::LockState(QObject* parent) : QObject(parent) {}

void LockState::setPassword(const QString& text) {
    if (m_flow.password() == text) return;
    m_flow.setPassword(text);
    emit passwordChanged();
}

void LockState::open() {
    const Login::LockNext next = m_flow.open();
    emit changed();
    follow(next);
}

void LockState::useFingerprint() {
    runFingerprint();
}

QCoro::Task<> LockState::runFingerprint() {
    QPointer<LockState> self(this);
    const Login::LockNext next = co_await m_flow.useFingerprint();
    if (self) follow(next);
}

void LockState::logOut() {
    follow(m_flow.logOut());
}

void LockState::follow(Login::LockNext next) {
    switch (next) {
        case Login::LockNext::Stay:
            return;
        case Login::LockNext::Close:
            Shell::instance().closeLock();
            return;
        case Login::LockNext::Login:
            Shell::instance().resetTo(QStringLiteral("LoginScreen"),
                                      {{QStringLiteral("firstOpen"), false}});
            return;
    }
}
