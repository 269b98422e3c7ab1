// Login screen texts over the shop settings.
#include "login_state.h"

#include "db.h"
#include "settings.h"
#include "shell.h"

LoginState::LoginState(QObject* parent) : QObject(parent) {
    if (const auto logo = Db::logoBytes())
        m_logoSource =
            QStringLiteral("data:image/png;base64,") + QString::fromLatin1(logo->toBase64());
}

void LoginState::setFirstOpen(bool firstOpen) {
    if (m_firstOpen == firstOpen) return;
    m_firstOpen = firstOpen;
    emit firstOpenChanged();
}

QString LoginState::shopName() const {
    const QString name = textField(Db::settings(), "shopName").trimmed();
    return name.isEmpty() ? QStringLiteral("Shop") : name;
}

void LoginState::setUserId(const QString& text) {
    if (m_userId == text) return;
    m_userId = text;
    emit userIdChanged();
}

void LoginState::setPassword(const QString& text) {
    if (m_password == text) return;
    m_password = text;
    emit passwordChanged();
}

void LoginState::login() {
    const QString message = QStringLiteral("Logging in is not ready in this build yet.");
    if (m_error == message) return;
    m_error = message;
    emit errorChanged();
}

bool LoginState::showNewDevice() const {
    return Db::device() == 0;
}

void LoginState::forgotPassword() {
    ui::push(QStringLiteral("Forgot password"));
}

void LoginState::connectToShop() {
    ui::push(QStringLiteral("Sync"));
}
