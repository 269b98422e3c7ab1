// The sync screen's state: whether this device has joined the shop's sync, how sync is doing
// and how many changes wait, and the three actions: connect (with its questions), sync now and
// turn off.
#pragma once

#include <QCoroTask>
#include <QObject>
#include <QQmlEngine>
#include <QString>

class SyncState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool on READ on NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(bool statusOk READ statusOk NOTIFY changed)
    Q_PROPERTY(QString statusTitle READ statusTitle NOTIFY changed)
    Q_PROPERTY(QString details READ details NOTIFY changed)
    Q_PROPERTY(int pending READ pending NOTIFY changed)

public:
    // Reads the waiting count and follows every change of the sync status while it lives.
    explicit SyncState(QObject* parent = nullptr);

    bool on() const;
    bool busy() const { return m_busy; }
    bool statusOk() const;
    QString statusTitle() const;
    // "Device number 2", "Last synced …" when known, "3 changes waiting to be sent" when any.
    QString details() const;
    int pending() const { return m_pending; }

    // The question before turning off, with the count of changes not sent yet.
    QString turnOffQuestion() const;

    // "Connect this device": the password checks, the service's questions, the join. Each
    // failure is a toast; nothing changes on this device unless it joined.
    // The setup token goes with a new shop's setup only: a shared sync service takes new shops
    // only with the token its operator gave out; empty sends none.
    Q_INVOKABLE void connectDevice(const QString& password, const QString& setupToken = {});
    QCoro::Task<bool> runConnect(QString password, QString setupToken = {});
    Q_INVOKABLE void syncNow();
    QCoro::Task<> runSyncNow();
    Q_INVOKABLE void turnOff();
    QCoro::Task<> runTurnOff();

signals:
    void changed();
    // The device joined: the screen empties the password field.
    void connected();

private:
    QCoro::Task<> readPending();
    void setBusy(bool busy);

    bool m_busy = false;
    int m_pending = 0;
};
