// Login and lock screen logic over Auth and the fingerprint prompt.
#include "users/login_flow.h"

#include <QPointer>

#include "app_state.h"
#include "store/db.h"
#include "store/settings.h"
#include "users/auth.h"
#include "users/bio.h"

namespace Login {

namespace {

// Decides what the login and lock screens do next, while Auth checks passwords and Bio asks for
// the fingerprint. Both ways of logging in end in enter(), which picks the next screen. start()
// has to run before fingerprintButton() can offer anything, as the label is empty until then. The
// lock flow keeps the user logged in unless logOut() is called, and its lifetime sets and clears
// the shared lock-showing flag.
QString storedShopName() {
    return textField(Db::settings(), "shopName");
}

}  // namespace

// --- login screen ---

LoginFlow::LoginFlow(bool firstOpen, QObject* parent) : QObject(parent), m_firstOpen(firstOpen) {}

void LoginFlow::start() {
    m_fingerprintLabel = Bio::label();
}

QString LoginFlow::shopName() const {
    const QString name = storedShopName();
    return name.isEmpty() ? QStringLiteral("Shop") : name;
}

bool LoginFlow::showNewDevice() const {
    return Db::device() == 0;
}

std::optional<QString> LoginFlow::fingerprintButton() const {
    if (!m_fingerprintLabel) return std::nullopt;
    return QStringLiteral("Login with fingerprint (") + *m_fingerprintLabel + QLatin1Char(')');
}

Next LoginFlow::login() {
    if (m_busy) return Next::Stay;
    m_busy = true;
    m_error.reset();
    const auto message = Auth::login(m_userId, m_password);
    m_busy = false;
    if (message) {
        m_error = message;
        return Next::Stay;
    }
    return enter();
}

QCoro::Task<Next> LoginFlow::loginWithFingerprint() {
    if (m_busy) co_return Next::Stay;
    const QString name = storedShopName();
    // Uses the stored name instead of shopName(), so an unnamed shop gives "Log in to the shop"
    // and not "Log in to Shop".
    const QString reason =
        QStringLiteral("Log in to ") + (name.isEmpty() ? QStringLiteral("the shop") : name);
    QPointer<LoginFlow> self(this);
    const bool passed = co_await Bio::ask(reason);
    // A refused prompt shows no error, and a flow destroyed meanwhile is not touched.
    if (!self || !passed) co_return Next::Stay;
    if (auto message = Auth::loginWithBio()) {
        m_error = std::move(message);
        // Without a label fingerprintButton() returns none, so the offer is withdrawn until
        // start() runs again.
        m_fingerprintLabel.reset();
        co_return Next::Stay;
    }
    co_return enter();
}

// Call it only once Auth has the user, because myEmail() answers for the current one.
Next LoginFlow::enter() {
    m_password.clear();
    return Auth::myEmail().isEmpty() ? Next::RecoveryEmail : Next::Home;
}

// --- lock screen ---

LockFlow::LockFlow(QObject* parent) : QObject(parent), m_fingerprint(Bio::label().has_value()) {
    AppState::setLockShowing(true);
}

LockFlow::~LockFlow() {
    AppState::setLockShowing(false);
}

QString LockFlow::loggedInAs() const {
    return QStringLiteral("Logged in as ") + Auth::name();
}

LockNext LockFlow::open() {
    if (m_busy) return LockNext::Stay;
    m_busy = true;
    const auto message = Auth::unlock(m_password);
    if (!message) return LockNext::Close;
    m_busy = false;
    m_error = message;
    return LockNext::Stay;
}

QCoro::Task<LockNext> LockFlow::useFingerprint() {
    QPointer<LockFlow> self(this);
    const bool passed =
        co_await Bio::ask(QStringLiteral("Open ") + Auth::name() + QStringLiteral("'s session"));
    // The user is still logged in, so a passed prompt only has to close the screen.
    co_return self&& passed ? LockNext::Close : LockNext::Stay;
}

LockNext LockFlow::logOut() {
    Auth::setUser(std::nullopt);
    return LockNext::Login;
}

}  // namespace Login
