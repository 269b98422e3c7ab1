// Lifecycle changes, as the application and the window report them, drive the auto-lock.
#include "shop_app_state.h"

#include <QGuiApplication>

#include "shell.h"

ShopAppState::ShopAppState(QObject* parent) : QObject(parent) {
    m_lifecycle = lifecycleOf(QGuiApplication::applicationState(), m_visibility);
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this] { follow(); });
}

QUrl ShopAppState::firstScreen() const {
    return Shell::screenUrl(QStringLiteral("LoginScreen"));
}

void ShopAppState::setWindowVisibility(int visibility) {
    if (m_visibility == visibility) return;
    m_visibility = static_cast<QWindow::Visibility>(visibility);
    emit windowVisibilityChanged();
    follow();
}

void ShopAppState::follow() {
    const Lifecycle now = lifecycleOf(QGuiApplication::applicationState(), m_visibility);
    if (now == m_lifecycle) return;
    m_lifecycle = now;
    if (m_autoLock.onLifecycle(now)) Shell::instance().openLock();
}
