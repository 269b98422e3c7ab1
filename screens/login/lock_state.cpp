// Lock screen: the flag it raises and the way out to another user.
#include "lock_state.h"

#include "app_state.h"
#include "auth.h"
#include "shell.h"

LockState::LockState(QObject* parent) : QObject(parent) {
    AppState::setLockShowing(true);
}

LockState::~LockState() {
    AppState::setLockShowing(false);
}

QString LockState::loggedInAs() const {
    return QStringLiteral("Logged in as ") + Auth::name();
}

void LockState::logOut() {
    Auth::setUser(std::nullopt);
    Shell::instance().resetTo(QStringLiteral("LoginScreen"),
                              {{QStringLiteral("firstOpen"), false}});
}
