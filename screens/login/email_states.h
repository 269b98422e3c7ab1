// The states of the recovery e-mail screen and the forgot-password screen over their core
// flows: the fields, the step, busy, the error, and closing with the flow's note.
#pragma once

#include <QObject>
#include <QQmlEngine>
#include <QString>

#include "users/email_flows.h"

// Exposes two core e-mail flows to QML as properties and buttons. Most getters read straight from
// the flow, so the flow holds the step, busy flag and error, and the state adds change signals. A
// main button picks the flow's task by step and passes it to run(), which signals around the wait
// and closes the page when the flow says so. Buttons do nothing while the flow is busy.
class RecoveryEmailState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString address READ address WRITE setAddress NOTIFY addressChanged)
    Q_PROPERTY(QString code READ code WRITE setCode NOTIFY codeChanged)
    Q_PROPERTY(bool stepTwo READ stepTwo NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(QString heading READ heading NOTIFY changed)
    Q_PROPERTY(QString text READ text NOTIFY changed)
    Q_PROPERTY(QString mainButton READ mainButton NOTIFY changed)

public:
    explicit RecoveryEmailState(QObject* parent = nullptr);

    EmailFlows::RecoveryEmailFlow& flow() { return m_flow; }
    QString address() const { return m_flow.address(); }
    void setAddress(const QString& text);
    QString code() const { return m_flow.code(); }
    void setCode(const QString& text);
    bool stepTwo() const { return m_flow.stepTwo(); }
    bool busy() const { return m_flow.busy(); }
    // No error is shown to QML as an empty string.
    QString error() const { return m_flow.error().value_or(QString()); }
    QString heading() const { return m_flow.heading(); }
    QString text() const { return m_flow.text(); }
    QString mainButton() const { return m_flow.mainButton(); }

    // "Send code" in step one, "Confirm" in step two.
    Q_INVOKABLE void main();
    // Signals the code as well as the step, because the code has its own signal and a bound field
    // would otherwise keep its old text.
    Q_INVOKABLE void changeEmail();
    // Closes the page only when the flow's own later() answers Close.
    Q_INVOKABLE void later();

signals:
    void addressChanged();
    void codeChanged();
    void changed();

private:
    // The state may be destroyed while the step waits, so the shared helper checks that it still
    // exists before signalling or closing.
    QCoro::Task<> run(QCoro::Task<EmailFlows::Next> step);

    EmailFlows::RecoveryEmailFlow m_flow;
};

// Works like the recovery state, but also keeps both typed passwords here, because its getters
// read them from the state. Each setter compares with this copy, then passes a changed text on to
// the flow.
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

    EmailFlows::ForgotPasswordFlow& flow() { return m_flow; }
    QString userId() const { return m_flow.userId(); }
    void setUserId(const QString& text);
    QString code() const { return m_flow.code(); }
    void setCode(const QString& text);
    QString newPassword() const { return m_password; }
    void setNewPassword(const QString& text);
    QString newPasswordAgain() const { return m_passwordAgain; }
    void setNewPasswordAgain(const QString& text);
    bool stepTwo() const { return m_flow.stepTwo(); }
    bool busy() const { return m_flow.busy(); }
    QString error() const { return m_flow.error().value_or(QString()); }
    QString text() const { return m_flow.text(); }
    QString mainButton() const { return m_flow.mainButton(); }

    // The user ID handed over by the login screen, trimmed.
    Q_INVOKABLE void begin(const QString& userId);
    // "Send code" in step one, "Set new password" in step two.
    Q_INVOKABLE void main();
    // Does not go through run(): the flow call is made directly, then the code and the step are
    // signalled.
    Q_INVOKABLE void sendAgain();

signals:
    void userIdChanged();
    void codeChanged();
    void changed();

private:
    QCoro::Task<> run(QCoro::Task<EmailFlows::Next> step);

    // The user ID is filled in later through setUserId() or begin().
    EmailFlows::ForgotPasswordFlow m_flow{QString()};
    QString m_password;
    QString m_passwordAgain;
};
