// The login screen's state over the login flow: the fields, busy, the error, the sections it
// shows, and where each button leads.
#pragma once

#include <QObject>
#include <QQmlEngine>
#include <QString>

#include "users/login_flow.h"

class LoginState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool firstOpen READ firstOpen WRITE setFirstOpen NOTIFY firstOpenChanged)
    Q_PROPERTY(QString shopName READ shopName NOTIFY redrawn)
    Q_PROPERTY(QString logoSource READ logoSource CONSTANT)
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
    QString shopName() const;
    // The shop's logo as an image address, or "" for the shop-front icon.
    QString logoSource() const { return m_logoSource; }
    QString userId() const { return m_flow.userId(); }
    void setUserId(const QString& text);
    QString password() const { return m_flow.password(); }
    void setPassword(const QString& text);
    bool busy() const { return m_flow.busy(); }
    QString error() const { return m_flow.error().value_or(QString()); }
    // "" when the platform offers no fingerprint prompt, as on the desktop.
    QString fingerprintButton() const { return m_flow.fingerprintButton().value_or(QString()); }
    // The "New device?" section: only on a device that never joined a shop's sync.
    bool showNewDevice() const { return m_flow.showNewDevice(); }

    // After the first frame: the data-folder question of the first open, then the fingerprint.
    Q_INVOKABLE void start();
    Q_INVOKABLE void login();
    Q_INVOKABLE void loginWithFingerprint();
    Q_INVOKABLE void forgotPassword();
    Q_INVOKABLE void connectToShop();

signals:
    void firstOpenChanged();
    void userIdChanged();
    void passwordChanged();
    void changed();
    void redrawn();

private:
    QCoro::Task<> runStart();
    QCoro::Task<> runFingerprint();
    void follow(Login::Next next);

    bool m_firstOpen = true;
    bool m_started = false;
    QString m_logoSource;
    Login::LoginFlow m_flow{true};
};
