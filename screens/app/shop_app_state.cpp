// Lifecycle changes, as the application and the window report them, drive the auto-lock.
#include "app/shop_app_state.h"

#include <QGuiApplication>

#include "app/start.h"
#include "app_state.h"
#include "kit/shell.h"
#include "users/auth.h"

// Merges two separate reports, the application's state and the window's visibility, into one
// lifecycle value that the auto-lock follows. Both setters store and signal a changed value and
// then call follow(), which opens the lock screen when the auto-lock asks for it. The end of the
// start's opening is passed on as storeOpenChanged, so that storeOpen is read again.
ShopAppState::ShopAppState(QObject* parent) : QObject(parent) {
    m_application = QGuiApplication::applicationState();
    m_lifecycle = lifecycleOf(m_application, m_visibility);
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state) { setApplicationState(state); });
    connect(&Start::opening(), &Start::Opening::finished, this, &ShopAppState::storeOpenChanged);
}

QUrl ShopAppState::firstScreen() const {
    return Shell::screenUrl(QStringLiteral("LoginScreen"));
}

QUrl ShopAppState::homeScreen() const {
    return Shell::screenUrl(QStringLiteral("HomeScreen"));
}

bool ShopAppState::storeOpen() const {
    return Start::opening().ready();
}

void ShopAppState::setApplicationState(int state) {
    if (m_application == state) return;
    m_application = static_cast<Qt::ApplicationState>(state);
    emit applicationStateChanged();
    follow();
}

void ShopAppState::setWindowVisibility(int visibility) {
    if (m_visibility == visibility) return;
    m_visibility = static_cast<QWindow::Visibility>(visibility);
    emit windowVisibilityChanged();
    follow();
}

void ShopAppState::follow() {
    const Lifecycle now = lifecycleOf(m_application, m_visibility);
    // Different reports can give the same lifecycle: a minimised window whose application then
    // turns hidden stays Hidden, and the auto-lock is not told again.
    if (now == m_lifecycle) return;
    m_lifecycle = now;
    if (m_autoLock.onLifecycle(now)) Shell::instance().openLock();
}

void ShopAppState::newBill() {
    if (!Auth::user() || AppState::lockShowing() || !Auth::can(QStringLiteral("sale"))) return;
    ui::push(QStringLiteral("NewSaleScreen"),
             {{QStringLiteral("title"), QStringLiteral("New Bill")}});
}
