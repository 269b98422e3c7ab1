// Login screen: the password and fingerprint logins over Auth, the page each one opens, and the
// first-open data-folder step.
#include "login/login_state.h"

#include <exception>
#include <memory>

#include <QCoroSignal>
#include <QPointer>

#include "app/start.h"
#include "backup/vault.h"
#include "errors.h"
#include "kit/screen_prompts.h"
#include "kit/shell.h"
#include "store/db.h"
#include "store/settings.h"
#include "users/auth.h"
#include "users/bio.h"

namespace {

// A name of blanks shows as no name.
QString storedShopName() {
    return textField(Db::settings(), "shopName").trimmed();
}

const QString loginFailed = QStringLiteral("Could not log in. Try again.");

QString logoAddress(const QByteArray& bytes) {
    return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(bytes.toBase64());
}

}  // namespace

LoginState::LoginState(QObject* parent) : QObject(parent) {
    Start::Opening& opening = Start::opening();
    if (opening.ready()) {
        readShop();
        return;
    }
    // Read before the opening began, so safe now: most shops keep this logo.
    if (!Db::builtinLogo().isEmpty()) m_logoSource = logoAddress(Db::builtinLogo());
    connect(&opening, &Start::Opening::finished, this, [this] {
        readShop();
        emit redrawn();
        m_busy = false;
        emit changed();
        if (auto action = std::exchange(m_waiting, nullptr)) action();
    });
}

void LoginState::readShop() {
    m_ready = true;
    const auto logo = Db::logoBytes();
    m_logoSource = logo ? logoAddress(*logo) : QString();
}

void LoginState::whenReady(std::function<void()> action) {
    if (m_ready) return action();
    // The last press wins; the fields are read when it runs.
    m_waiting = std::move(action);
    if (m_busy) return;
    m_busy = true;
    emit changed();
}

void LoginState::setFirstOpen(bool firstOpen) {
    if (m_firstOpen == firstOpen) return;
    m_firstOpen = firstOpen;
    emit firstOpenChanged();
}

QString LoginState::shopName() const {
    if (!m_ready) return QString();
    const QString name = storedShopName();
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

QString LoginState::fingerprintButton() const {
    if (!m_fingerprintLabel) return QString();
    return QStringLiteral("Login with fingerprint (") + *m_fingerprintLabel + QLatin1Char(')');
}

bool LoginState::showNewDevice() const {
    return m_ready && Db::device() == 0;
}

void LoginState::start() {
    if (m_started) return;
    m_started = true;
    runStart();
}

QCoro::Task<> LoginState::runStart() {
    QPointer<LoginState> self(this);
    // The first-open question needs the data folder, which starts after the open.
    if (!m_ready) {
        co_await qCoro(&Start::opening(), &Start::Opening::finished);
        if (!self) co_return;
    }
    if (m_firstOpen) {
        // Made before the await: GCC 12 destroys a co_await expression's temporaries twice when
        // the awaited task throws.
        auto prompts = std::make_shared<ui::ScreenPrompts>(this);
        co_await Vault::phoneFolderFirstOpen(std::move(prompts));
    }
    if (!self) co_return;
    m_fingerprintLabel = Bio::label();
    emit changed();
}

void LoginState::showError(const QString& text) {
    m_error = text;
    emit changed();
}

void LoginState::login() {
    if (!m_ready) return whenReady([this] { login(); });
    if (m_busy) return;
    m_error.clear();
    std::optional<QString> refusal;
    try {
        refusal = Auth::login(m_userId, m_password);
    } catch (const std::exception& e) {
        refusal = failureText(e, loginFailed);
    }
    if (refusal) return showError(*refusal);
    emit changed();
    enter();
}

void LoginState::loginWithFingerprint() {
    runFingerprint();
}

QCoro::Task<> LoginState::runFingerprint() {
    if (m_busy) co_return;
    const QString name = storedShopName();
    const QString reason =
        QStringLiteral("Log in to ") + (name.isEmpty() ? QStringLiteral("the shop") : name);
    QPointer<LoginState> self(this);
    // Busy while the prompt shows, so that a second tap opens no second prompt.
    m_busy = true;
    emit changed();
    const bool passed = co_await Bio::ask(reason);
    if (!self) co_return;
    m_busy = false;
    emit changed();
    if (!passed) co_return;
    std::optional<QString> refusal;
    try {
        refusal = Auth::loginWithBio();
    } catch (const std::exception& e) {
        refusal = failureText(e, loginFailed);
    }
    if (refusal) {
        // The fingerprint no longer opens an account here: only the password is left.
        m_fingerprintLabel.reset();
        co_return showError(*refusal);
    }
    enter();
}

void LoginState::enter() {
    setPassword(QString());
    if (!Auth::myEmail().isEmpty()) {
        Shell::instance().replace(QStringLiteral("HomeScreen"), {});
        return;
    }
    QPointer<LoginState> self(this);
    ui::push(QStringLiteral("RecoveryEmailScreen"), {}, [self](const QVariant&) {
        // A logout (from a lock over this screen) closes it too: then there is no one to go
        // home for, and the new login screen stays.
        if (self && Auth::user()) Shell::instance().replace(QStringLiteral("HomeScreen"), {});
    });
}

void LoginState::forgotPassword() {
    if (!m_ready) return whenReady([this] { forgotPassword(); });
    if (m_busy) return;
    QPointer<LoginState> self(this);
    ui::push(QStringLiteral("ForgotPasswordScreen"), {{QStringLiteral("userId"), m_userId}},
             [self](const QVariant&) {
                 if (self) emit self->redrawn();
             });
}

void LoginState::connectToShop() {
    if (!m_ready) return whenReady([this] { connectToShop(); });
    QPointer<LoginState> self(this);
    ui::push(QStringLiteral("SyncScreen"), {}, [self](const QVariant&) {
        if (self) emit self->redrawn();
    });
}
