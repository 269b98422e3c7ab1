// The "Forgot password" screen's state: a code mailed to the address saved for a user ID, then
// a new password for that account once the code is accepted.
#pragma once

#include <optional>

#include <QCoroTask>
#include <QObject>
#include <QQmlEngine>
#include <QString>

class ForgotPasswordState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString userId READ userId WRITE setUserId NOTIFY userIdChanged)
    Q_PROPERTY(QString code READ code WRITE setCode NOTIFY codeChanged)
    Q_PROPERTY(QString newPassword WRITE setNewPassword READ newPassword NOTIFY changed)
    Q_PROPERTY(
        QString newPasswordAgain WRITE setNewPasswordAgain READ newPasswordAgain NOTIFY changed)
    Q_PROPERTY(bool stepTwo READ stepTwo NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(QString text READ text NOTIFY changed)
    Q_PROPERTY(QString mainButton READ mainButton NOTIFY changed)

public:
    explicit ForgotPasswordState(QObject* parent = nullptr);

    QString userId() const { return m_userId; }
    // Only in step one: the code is bound to the account it was sent for.
    void setUserId(const QString& text);
    QString code() const { return m_code; }
    void setCode(const QString& text);
    QString newPassword() const { return m_password; }
    void setNewPassword(const QString& text);
    QString newPasswordAgain() const { return m_passwordAgain; }
    void setNewPasswordAgain(const QString& text);
    // Step two once a code went out: the code and the new password twice.
    bool stepTwo() const { return m_sentTo.has_value(); }
    bool busy() const { return m_busy; }
    QString error() const { return m_error; }
    QString text() const;
    QString mainButton() const;

    // The user ID handed over by the login screen, trimmed.
    Q_INVOKABLE void begin(const QString& userId);
    // "Send code" in step one, "Set new password" in step two.
    Q_INVOKABLE void main();
    // "Send the code again": back to step one with the code and the error cleared.
    Q_INVOKABLE void sendAgain();

    // main() to its end: the wait for the service, and closing the page with a note when the
    // password is set.
    QCoro::Task<> runMain();

signals:
    void userIdChanged();
    void codeChanged();
    void changed();

private:
    QCoro::Task<> sendCode();
    QCoro::Task<> setPassword();
    void setBusy(bool busy);
    void refuse(const QString& text);

    QString m_userId;
    QString m_code;
    QString m_password;
    QString m_passwordAgain;
    bool m_busy = false;
    QString m_error;
    std::optional<QString> m_sentTo;  // the saved address the code went to
    QString m_sentFor;                // the user ID it was sent for
};
