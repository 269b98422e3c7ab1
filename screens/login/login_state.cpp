// Login screen: the flow's answers turned into pages, and the first-open data-folder step.
#include "login/login_state.h"

#include <memory>

#include <QPointer>

#include "backup/vault.h"
#include "kit/screen_prompts.h"
#include "kit/shell.h"
#include "store/db.h"
#include "store/settings.h"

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
    // A name of blanks shows as no name.
    const QString name = m_flow.shopName().trimmed();
    return name.isEmpty() ? QStringLiteral("Shop") : name;
}

void LoginState::setUserId(const QString& text) {
    if (m_flow.userId() == text) return;
    m_flow.setUserId(text);
    emit userIdChanged();
}

void LoginState::setPassword(const QString& text) {
    if (m_flow.password() == text) return;
    m_flow.setPassword(text);
    emit passwordChanged();
}

void LoginState::start() {
    if (m_started) return;
    m_started = true;
    runStart();
}

QCoro::Task<> LoginState::runStart() {
    QPointer<LoginState> self(this);
    if (m_firstOpen)
        co_await Vault::phoneFolderFirstOpen(std::make_shared<ui::ScreenPrompts>(this));
    if (!self) co_return;
    m_flow.start();
    emit changed();
}

void LoginState::login() {
    const QString before = m_flow.password();
    const Login::Next next = m_flow.login();
    emit changed();
    if (m_flow.password() != before) emit passwordChanged();
    follow(next);
}

void LoginState::loginWithFingerprint() {
    runFingerprint();
}

QCoro::Task<> LoginState::runFingerprint() {
    QPointer<LoginState> self(this);
    const Login::Next next = co_await m_flow.loginWithFingerprint();
    if (!self) co_return;
    emit changed();
    follow(next);
}

void LoginState::follow(Login::Next next) {
    switch (next) {
        case Login::Next::Stay:
            return;
        case Login::Next::Home:
            Shell::instance().replace(QStringLiteral("HomeScreen"), {});
            return;
        case Login::Next::RecoveryEmail: {
            QPointer<LoginState> self(this);
            ui::push(QStringLiteral("RecoveryEmailScreen"), {}, [self](const QVariant&) {
                if (self) Shell::instance().replace(QStringLiteral("HomeScreen"), {});
            });
            return;
        }
    }
}

void LoginState::forgotPassword() {
    if (m_flow.busy()) return;
    QPointer<LoginState> self(this);
    ui::push(QStringLiteral("ForgotPasswordScreen"), {{QStringLiteral("userId"), m_flow.userId()}},
             [self](const QVariant&) {
                 if (self) emit self->redrawn();
             });
}

void LoginState::connectToShop() {
    QPointer<LoginState> self(this);
    ui::push(QStringLiteral("SyncScreen"), {}, [self](const QVariant&) {
        if (self) emit self->redrawn();
    });
}
