// The decisions of the login and lock screens, without widgets: what each button does, what
// comes next, and the texts they show. The screens draw these and follow the returned step.
#pragma once

#include <optional>

#include <QCoroTask>
#include <QObject>
#include <QString>

namespace Login {

// Where the login screen goes after a button.
enum class Next {
    Stay,           // still here (an error may be showing)
    RecoveryEmail,  // logged in without a recovery address: open that screen, then go home
    Home,           // logged in: replace the login screen by the home screen
};

class LoginFlow : public QObject {
    Q_OBJECT
public:
    explicit LoginFlow(bool firstOpen, QObject* parent = nullptr);

    bool firstOpen() const { return m_firstOpen; }
    // After the first-open prompts: learns which fingerprint kind the platform offers.
    void start();

    QString shopName() const;  // the name under the logo
    // The "New device?" section: only on a device that never joined a shop's sync.
    bool showNewDevice() const;

    const QString& userId() const { return m_userId; }
    void setUserId(const QString& text) { m_userId = text; }
    const QString& password() const { return m_password; }
    void setPassword(const QString& text) { m_password = text; }
    bool busy() const { return m_busy; }
    const std::optional<QString>& error() const { return m_error; }
    const std::optional<QString>& fingerprintLabel() const { return m_fingerprintLabel; }
    std::optional<QString> fingerprintButton() const;

    Next login();
    // Ignored while busy. Resumes only while this flow still exists (nullptr-safe for screens).
    QCoro::Task<Next> loginWithFingerprint();
    // After a successful login: clears the password and says where to go.
    Next enter();

private:
    bool m_firstOpen;
    QString m_userId;
    QString m_password;
    bool m_busy = false;
    std::optional<QString> m_error;
    std::optional<QString> m_fingerprintLabel;
};

// Where the lock screen goes after a button.
enum class LockNext {
    Stay,   // still locked
    Close,  // back to where the program was left
    Login,  // logged out: every screen goes, a new login screen (not the first-open one) shows
};

// Exists exactly as long as the lock screen: raises the lock-showing flag while it lives.
class LockFlow : public QObject {
    Q_OBJECT
public:
    explicit LockFlow(QObject* parent = nullptr);
    ~LockFlow() override;

    QString loggedInAs() const;
    bool fingerprintAvailable() const { return m_fingerprint; }

    const QString& password() const { return m_password; }
    void setPassword(const QString& text) { m_password = text; }
    bool busy() const { return m_busy; }
    const std::optional<QString>& error() const { return m_error; }

    LockNext open();
    QCoro::Task<LockNext> useFingerprint();
    LockNext logOut();
    // The system back action never leaves the lock screen.
    static bool backLeaves() { return false; }

private:
    QString m_password;
    bool m_busy = false;
    bool m_fingerprint = false;
    std::optional<QString> m_error;
};

}  // namespace Login
