// Sync screen: Sync's calls, its questions through the confirm dialog, its failures as toasts.
#include "admin/sync_state.h"

#include <exception>

#include <QPointer>

#include "clock.h"
#include "errors.h"
#include "kit/screen_prompts.h"
#include "kit/shell.h"
#include "online/sync.h"
#include "store/db.h"
#include "ui_text.h"

// Shows the device's sync standing as text and runs the connect, sync-now and turn-off actions as
// coroutines. The plain starters drop the returned task, and the coroutine carries on by itself
// while the screen stays responsive. Because the screen may be deleted during a wait, the
// coroutines hold a QPointer to this object and check it before touching members again. A change
// of Sync's status redraws the properties and starts a new count of waiting changes.
SyncState::SyncState(QObject* parent) : QObject(parent) {
    connect(&Sync::status(), &Sync::Status::changed, this, [this] {
        emit changed();
        readPending();
    });
    readPending();
}

bool SyncState::on() const {
    return Db::device() != 0;
}

bool SyncState::statusOk() const {
    return Sync::status().text() == QLatin1String("ok");
}

QString SyncState::statusTitle() const {
    return Sync::statusText(Sync::status().text());
}

QString SyncState::details() const {
    QStringList lines{QStringLiteral("Device number ") + QString::number(Db::device())};
    const QDateTime last = Sync::lastSynced();
    if (last.isValid()) lines << QStringLiteral("Last synced ") + ui::dateText(Clock::iso(last));
    if (m_pending > 0)
        lines << QString::number(m_pending) + QStringLiteral(" changes waiting to be sent");
    return lines.join(QLatin1Char('\n'));
}

QString SyncState::turnOffQuestion() const {
    QString text = QStringLiteral(
        "The data stays on this device, but it will stop updating from other devices.");
    if (m_pending > 0)
        text += QLatin1Char(' ') + QString::number(m_pending) +
                QStringLiteral(" changes not sent yet will not reach the other devices.");
    return text;
}

void SyncState::setBusy(bool busy) {
    if (m_busy == busy) return;
    m_busy = busy;
    emit changed();
}

// The old count stays on show until the new one arrives, then changed() redraws the details and
// the turn-off question's number.
QCoro::Task<> SyncState::readPending() {
    QPointer<SyncState> self(this);
    const int count = co_await Sync::pendingCount();
    if (!self) co_return;
    m_pending = count;
    emit changed();
}

void SyncState::connectDevice(const QString& password, const QString& setupToken) {
    runConnect(password, setupToken);
}

// The texts are taken by value because the coroutine outlives the call that started it; references
// to the caller's strings could dangle after the first wait.
QCoro::Task<bool> SyncState::runConnect(QString typed, QString setupToken) {
    if (m_busy) co_return false;
    // Outer spaces are dropped before the length check, so " abc1234 " counts as 7 characters and
    // is refused. The trimmed form is also what setup and join receive.
    const QString password = typed.trimmed();
    if (password.size() < 8) {
        ui::toast(QStringLiteral("The sync password must be at least 8 characters"));
        co_return false;
    }
    setBusy(true);
    QPointer<SyncState> self(this);
    // Declared outside the try so that a failure leaves it false and still reaches the common
    // ending, which clears the busy mark.
    bool joined = false;
    try {
        const bool exists = co_await Sync::isSetup();
        if (!self) co_return false;
        // Stays true when the shop already has sync; only a "No" to the setup question clears it,
        // and that skips both setup and join.
        bool go = true;
        if (!exists) {
            go = co_await ui::ask(
                QStringLiteral("Start sync for this shop?"),
                QStringLiteral("Sync is not set up yet. This creates it with the password you "
                               "typed. Keep the password safe: every other phone and computer "
                               "needs it to connect."));
            const QString token = setupToken.trimmed();
            if (go && self) co_await Sync::setup(password, token);
        }
        if (go && self) {
            // Made before the await: GCC 12 mishandles closures made inside a co_await
            // expression.
            Sync::ConfirmReplace replace = []() -> QCoro::Task<bool> {
                // The closure captures nothing, so it does not depend on this object still
                // existing when join calls it.
                co_return co_await ui::ask(
                    QStringLiteral("Replace the data on this device?"),
                    QStringLiteral("The shop already has synced data. The data saved on this "
                                   "device will be removed and replaced with the shop data."));
            };
            joined = co_await Sync::join(password, std::move(replace));
        }
    } catch (const SyncError& e) {
        ui::toast(e.message());
    } catch (const std::exception&) {
        ui::toast(
            QStringLiteral("Could not reach the sync server. Check the internet connection."));
    }
    // With the screen gone there is no busy mark to clear and nobody to signal, but the caller
    // still gets the result.
    if (!self) co_return joined;
    if (joined) {
        emit connected();
        ui::toast(QStringLiteral("This device is connected"));
    }
    setBusy(false);
    co_await readPending();
    co_return joined;
}

void SyncState::syncNow() {
    runSyncNow();
}

QCoro::Task<> SyncState::runSyncNow() {
    if (m_busy) co_return;
    setBusy(true);
    QPointer<SyncState> self(this);
    co_await Sync::run();
    if (!self) co_return;
    setBusy(false);
    co_await readPending();
}

void SyncState::turnOff() {
    runTurnOff();
}

QCoro::Task<> SyncState::runTurnOff() {
    if (m_busy) co_return;
    QPointer<SyncState> self(this);
    // Counted afresh before asking, since the question quotes the number of unsent changes. Busy
    // is set only after a "Yes", so a "No" has nothing to undo.
    co_await readPending();
    if (!self) co_return;
    const bool yes =
        co_await ui::ask(QStringLiteral("Turn off sync on this device?"), turnOffQuestion());
    if (!yes || !self) co_return;
    setBusy(true);
    co_await Sync::disconnect();
    if (!self) co_return;
    setBusy(false);
    co_await readPending();
}
