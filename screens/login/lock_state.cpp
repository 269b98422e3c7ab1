// Lock screen: the current user's password or fingerprint closes the lock; logging out goes
// back to a fresh login screen.
#include "login/lock_state.h"

#include <exception>
#include <optional>

#include <QPointer>

#include "app_state.h"
#include "errors.h"
#include "kit/shell.h"
#include "users/auth.h"
#include "users/bio.h"

LockState::LockState(QObject* parent) : QObject(parent), m_fingerprint(Bio::label().has_value()) {
    AppState::setLockShowing(true);
}

LockState::~LockState() {
    AppState::setLockShowing(false);
}

QString LockState::loggedInAs() const {
    return QStringLiteral("Logged in as ") + Auth::name();
}

void LockState::setPassword(const QString& text) {
    if (m_password == text) return;
    m_password = text;
    emit passwordChanged();
}

void LockState::open() {
    if (m_busy) return;
    std::optional<QString> refusal;
    try {
        refusal = Auth::unlock(m_password);
    } catch (const std::exception& e) {
        refusal = failureText(e, QStringLiteral("Could not open. Try again."));
    }
    if (!refusal) {
        // Stays busy: the lock is going, and a second Enter must not try again.
        m_busy = true;
        emit changed();
        Shell::instance().closeLock();
        return;
    }
    m_error = *refusal;
    emit changed();
}

void LockState::useFingerprint() {
    runFingerprint();
}

QCoro::Task<> LockState::runFingerprint() {
    QPointer<LockState> self(this);
    // Made before the await: GCC 12 destroys a co_await expression's temporaries twice when the
    // awaited task throws.
    QString reason = QStringLiteral("Open ") + Auth::name() + QStringLiteral("'s session");
    const bool passed = co_await Bio::ask(std::move(reason));
    if (self && passed) Shell::instance().closeLock();
}

void LockState::logOut() {
    Auth::setUser(std::nullopt);
    Shell::instance().resetTo(QStringLiteral("LoginScreen"),
                              {{QStringLiteral("firstOpen"), false}});
}
