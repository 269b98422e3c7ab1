// Sync: keeps the shop's devices on the same data through the shop web service. Sends the
// change journal in batches and applies the other devices' changes under rules that keep
// unsent local work and stock counts right.
#pragma once

#include <functional>
#include <stdexcept>

#include <QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QString>

#include "errors.h"
#include "store/record.h"

namespace Sync {

// The observable state: "off", "ok", "offline" or "error:" + message.
class Status : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString text READ text NOTIFY changed)
public:
    QString text() const { return m_text; }
    void set(const QString& text);
signals:
    void changed(const QString& text);

private:
    QString m_text = QStringLiteral("off");
};

Status& status();
// The time of the last completed run; invalid until one completed.
QDateTime lastSynced();

// True when this device has joined a shop's sync.
bool on();

// Program start: runs after each journalled write (400 ms later), every 10 seconds, and at once
// when sync is on.
void start();
// One run 400 ms after the last of a burst of calls.
void kick();

// Sends the journal and applies the replies. Never throws unless rethrowErrors is set; then
// throws SyncError with the message for the user.
QCoro::Task<> run(bool rethrowErrors = false);

// Whether the shop's sync exists on the service. Errors are not caught.
QCoro::Task<bool> isSetup();
// Creates the shop's sync on the service with the password. A shared service may take new
// shops only with the setup token its operator gave out; empty sends none. Throws SyncError.
QCoro::Task<Record> setup(QString password, QString setupToken = {});

// Asked before a device that holds data takes over the shop's data; true replaces it.
using ConfirmReplace = std::function<QCoro::Task<bool>()>;
// Joins the shop's sync with the password. False when the user declined to replace this
// device's data (then nothing changed). Throws SyncError.
QCoro::Task<bool> join(QString password, ConfirmReplace confirmReplace);
// Leaves sync; the data stays.
QCoro::Task<> disconnect();
// The number of journal operations not yet acknowledged by the service.
QCoro::Task<int> pendingCount();

// The sentence for the user that describes a status.
QString statusText(const QString& status);

// Where setup and join find the service: the build setting serviceRoot unless set here (tests
// and tools that point a device at a service of their own).
void setServiceRoot(const QString& root);

// Back to the state of a fresh process: timers stopped, status "off", flags cleared.
void reset();

}  // namespace Sync
