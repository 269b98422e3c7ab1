// The login screen's state. Until the account rules land, it shows the screen and its texts and
// refuses every login with a plain message.
#pragma once

#include <QObject>
#include <QQmlEngine>
#include <QString>

class LoginState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool firstOpen READ firstOpen WRITE setFirstOpen NOTIFY firstOpenChanged)
    Q_PROPERTY(QString shopName READ shopName CONSTANT)
    Q_PROPERTY(QString logoSource READ logoSource CONSTANT)
    Q_PROPERTY(QString userId READ userId WRITE setUserId NOTIFY userIdChanged)
    Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY passwordChanged)
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)
    Q_PROPERTY(bool showNewDevice READ showNewDevice CONSTANT)

public:
    explicit LoginState(QObject* parent = nullptr);

    bool firstOpen() const { return m_firstOpen; }
    void setFirstOpen(bool firstOpen);
    QString shopName() const;
    // The shop's logo as an image address, or "" for the shop-front icon.
    QString logoSource() const { return m_logoSource; }
    QString userId() const { return m_userId; }
    void setUserId(const QString& text);
    QString password() const { return m_password; }
    void setPassword(const QString& text);
    QString error() const { return m_error; }
    // The "New device?" section: only on a device that never joined a shop's sync.
    bool showNewDevice() const;

    Q_INVOKABLE void login();
    Q_INVOKABLE void forgotPassword();
    Q_INVOKABLE void connectToShop();

signals:
    void firstOpenChanged();
    void userIdChanged();
    void passwordChanged();
    void errorChanged();

private:
    bool m_firstOpen = true;
    QString m_logoSource;
    QString m_userId;
    QString m_password;
    QString m_error;
};
