// The login screen's state: the fields, busy, the error, the sections it shows, the first-open
// data-folder step, and where each button leads.
#pragma once

#include <functional>
#include <optional>

#include <QCoroTask>
#include <QObject>
#include <QQmlEngine>
#include <QString>

class LoginState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool firstOpen READ firstOpen WRITE setFirstOpen NOTIFY firstOpenChanged)
    Q_PROPERTY(QString shopName READ shopName NOTIFY redrawn)
    Q_PROPERTY(QString logoSource READ logoSource NOTIFY redrawn)
    Q_PROPERTY(QString userId READ userId WRITE setUserId NOTIFY userIdChanged)
    Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY passwordChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(QString fingerprintButton READ fingerprintButton NOTIFY changed)
    Q_PROPERTY(bool showNewDevice READ showNewDevice NOTIFY redrawn)

public:
    explicit LoginState(QObject* parent = nullptr);

    bool firstOpen() const { return m_firstOpen; }
    void setFirstOpen(bool firstOpen);
    // The shop's name under the logo, trimmed; "Shop" while it has none, and "" while the
    // database is still opening.
    QString shopName() const;
    // The shop's logo as an image address, or "" for the shop-front icon.
    QString logoSource() const { return m_logoSource; }
    QString userId() const { return m_userId; }
    void setUserId(const QString& text);
    QString password() const { return m_password; }
    void setPassword(const QString& text);
    bool busy() const { return m_busy; }
    QString error() const { return m_error; }
    // "Login with fingerprint (Face)"; "" when the platform offers no fingerprint prompt, as on
    // the desktop, and after a fingerprint login was refused.
    QString fingerprintButton() const;
    // The "New device?" section: only on a device that never joined a shop's sync, once that is
    // known.
    bool showNewDevice() const;

    // After the first frame: the data-folder question of the first open, then the fingerprint.
    Q_INVOKABLE void start();
    Q_INVOKABLE void login();
    Q_INVOKABLE void loginWithFingerprint();
    Q_INVOKABLE void forgotPassword();
    Q_INVOKABLE void connectToShop();

    // loginWithFingerprint() to its end: the prompt, the check, and the page it opens.
    QCoro::Task<> runFingerprint();

signals:
    void firstOpenChanged();
    void userIdChanged();
    void passwordChanged();
    void changed();
    void redrawn();

private:
    QCoro::Task<> runStart();
    // Runs the action at once when the database is open, else once it is, busy meanwhile: the
    // login screen draws before the store has opened, and a press then waits for it.
    void whenReady(std::function<void()> action);
    void readShop();
    void showError(const QString& text);
    // After a successful login: the password field empties, and the recovery e-mail screen
    // comes first while this user has no address to reset a password with.
    void enter();

    bool m_firstOpen = true;
    bool m_started = false;
    QString m_logoSource;
    QString m_userId;
    QString m_password;
    bool m_busy = false;
    QString m_error;
    std::optional<QString> m_fingerprintLabel;
    bool m_ready = false;
    std::function<void()> m_waiting;
};
