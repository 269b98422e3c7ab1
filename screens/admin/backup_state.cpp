// Backup screen: the data folder, the Google Sheet and the backup file through one runner; the
// long steps (reading, parsing and writing a whole shop) run on worker threads.
#include "admin/backup_state.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <string_view>

#include <QClipboard>
#include <QCoroFuture>
#include <QGuiApplication>
#include <QPointer>
#include <QtConcurrent>

#include "backup/backup.h"
#include "backup/backup_sheet.h"
#include "backup/vault.h"
#include "errors.h"
#include "kit/files.h"
#include "kit/files_open.h"
#include "kit/screen_prompts.h"
#include "kit/shell.h"
#include "store/settings.h"
#include "ui_text.h"
#include "users/auth.h"

// Drives the backup screen: it words the folder and backup status, holds the sheet address and
// secret being typed, and starts saves and restores as coroutines. Apart from switching the
// folder, the work goes through run, which marks the screen busy, stores the two sheet fields,
// awaits the action and shows the outcome. Restores ask the user first. Progress arrives through
// m_permille, which a timer reads every 100 ms while busy. The screen may be gone after any wait,
// so the coroutines hold a QPointer to it and test that before touching members.
BackupState::BackupState(QObject* parent)
    : QObject(parent),
      m_sheetUrl(textField(Db::settings(), "sheetUrl")),
      m_sheetSecret(textField(Db::settings(), "sheetSecret")) {
    m_progressTimer.setInterval(100);
    connect(&m_progressTimer, &QTimer::timeout, this, &BackupState::readProgress);
}

// The callback captures m_permille and not this, so it does not reach into the screen object. A
// share is limited to 0 to 1 and cut to thousandths: 0.2567 is stored as 256, 1.2 as 1000.
Db::Progress BackupState::progressSink() {
    return [permille = m_permille](double share) {
        permille->store(static_cast<int>(std::clamp(share, 0.0, 1.0) * 1000));
    };
}

void BackupState::readProgress() {
    const int permille = m_permille->load();
    // A negative value means the size of the work is unknown and is passed on as -1; 256 becomes
    // 0.256.
    const double now = permille < 0 ? -1 : permille / 1000.0;
    if (now == m_progress) return;
    m_progress = now;
    emit progressChanged();
}

bool BackupState::folderOn() const {
    return Vault::on();
}

QString BackupState::folderLine() const {
    if (!Vault::on())
        return QStringLiteral(
            "Off. When on, the data stays in the ZELMAR folder even if the app is removed.");
    // A saving problem takes the place of the folder and time, so an old "Last saved" does not
    // hide it.
    if (const auto error = Vault::lastError()) return QStringLiteral("Problem saving: ") + *error;
    const QString last = Vault::lastSaved();
    return QStringLiteral("Folder: ") + Vault::path() + QStringLiteral("\nLast saved: ") +
           (last.isEmpty() ? QStringLiteral("not yet") : ui::dateText(last));
}

// The restore methods test this too, so hiding the buttons is not all that keeps other users out.
bool BackupState::showRestore() const {
    return Auth::isAdmin();
}

QString BackupState::lastBackupLine() const {
    const QString last = textField(Db::settings(), "lastBackup");
    return last.isEmpty() ? QStringLiteral("No backup yet")
                          : QStringLiteral("Last backup: ") + ui::dateText(last);
}

// The text stays in this object while it is typed; run writes it to the settings when the next
// step starts.
void BackupState::setSheetUrl(const QString& text) {
    if (m_sheetUrl == text) return;
    m_sheetUrl = text;
    emit fieldsChanged();
}

void BackupState::setSheetSecret(const QString& text) {
    if (m_sheetSecret == text) return;
    m_sheetSecret = text;
    emit fieldsChanged();
}

// The word to replace is taken from Backup, so the instructions name the same placeholder as the
// code does.
QString BackupState::helpSteps() const {
    return QStringLiteral(
               "1. Open sheets.google.com and create a new blank Sheet.\n"
               "2. Open the menu: Extensions > Apps Script.\n"
               "3. Delete all the code there and paste the code given below.\n"
               "4. In the code, change %1 to a secret word of your own, and type the same word "
               "in \"Secret\" above.\n"
               "5. Deploy > New deployment > choose type \"Web app\".\n"
               "   Execute as: Me,  Who has access: Anyone\n"
               "6. Press Deploy, and choose Allow if Google asks for permission.\n"
               "7. Paste the Web app URL you get (…/exec) into the URL box above.\n"
               "8. Press \"Back up now\". Tabs like Sales, Stock, Expenses will be created in the "
               "Sheet.")
        .arg(QLatin1String(Backup::scriptSecretPlaceholder));
}

void BackupState::setBusy(bool busy) {
    if (m_busy == busy) return;
    m_busy = busy;
    // Each piece of work starts without a known size; a restore sets one once it knows it.
    m_permille->store(-1);
    // Read directly, because the timer is about to stop when work ends and would leave the last
    // share on display.
    readProgress();
    if (busy)
        m_progressTimer.start();
    else
        m_progressTimer.stop();
    emit changed();
}

// Does nothing while another step is running. Both parameters are taken by value because the
// coroutine goes on after its caller has returned.
QCoro::Task<> BackupState::run(Action action, QString success) {
    if (m_busy) co_return;
    setBusy(true);
    QPointer<BackupState> self(this);
    QString said = success;
    // Saving the settings is inside the try as well, so its failure is reported like one of the
    // action and the busy mark is still cleared.
    try {
        Record patch = Record::object();
        patch["sheetUrl"] = utf8(m_sheetUrl.trimmed());
        patch["sheetSecret"] = utf8(m_sheetSecret.trimmed());
        Db::saveSettings(patch);
        co_await action();
    } catch (const std::exception& e) {
        said = QStringLiteral("Problem: ") +
               failureText(e, QStringLiteral("the step could not be finished"));
    }
    // Shown before the screen is tested, so the outcome is told even when the user has left it. An
    // empty success text means no note, but a failure fills it and is still shown.
    if (!said.isEmpty()) ui::toast(said);
    if (!self) co_return;
    setBusy(false);
    emit changed();
}

void BackupState::setFolder(bool on) {
    runSetFolder(on);
}

QCoro::Task<> BackupState::runSetFolder(bool on) {
    // A switch set to the state the folder already has is ignored, which also ends any echo from
    // the screen.
    if (m_busy || on == Vault::on()) co_return;
    setBusy(true);
    QPointer<BackupState> self(this);
    if (on) {
        auto prompts = std::make_shared<ui::ScreenPrompts>(this);  // not a temporary: GCC 12
        co_await Vault::phoneFolderOn(std::move(prompts));
    } else
        Vault::turnOff();
    if (!self) co_return;
    setBusy(false);
    emit changed();
}

void BackupState::saveNow() {
    run(
        []() -> QCoro::Task<> {
            co_await Vault::saveNow();
            // The vault keeps its failure in lastError; throwing it here makes run show the
            // problem instead of the success text.
            if (const auto error = Vault::lastError()) throw UserError(*error);
        },
        QStringLiteral("Saved to the ZELMAR folder"));
}

void BackupState::restoreFolder() {
    runRestoreFolder();
}

QCoro::Task<> BackupState::runRestoreFolder() {
    if (m_busy || !showRestore()) co_return;
    // Busy covers the search for the newest data, which runs in the background, so no second step
    // can start meanwhile.
    setBusy(true);
    QPointer<BackupState> self(this);
    auto doc = co_await Vault::newestInBackground();
    if (!self) co_return;
    // Has to be cleared before the restore: run returns at once while busy is set, and the
    // confirmed restore would silently not happen.
    setBusy(false);
    if (!doc) {
        ui::toast(QStringLiteral("No data found in the ZELMAR folder"));
        co_return;
    }
    const Vault::Info info = Vault::infoOf(*doc);
    const bool yes = co_await ui::ask(
        QStringLiteral("Restore?"),
        QStringLiteral("All current data on this phone will be replaced by the folder data saved "
                       "on %1 (%2 bills, %3 products).")
            .arg(ui::dateText(info.at))
            .arg(info.bills)
            .arg(info.products));
    if (!yes || !self) co_return;
    // The document is held through a pointer, so copying the closure does not copy a whole shop.
    // The import moves the record out, so this action can run just once.
    auto shared = std::make_shared<Record>(std::move(*doc));
    // Made before the await: GCC 12 mishandles closures made inside a co_await expression.
    Action restore = [shared, self]() -> QCoro::Task<> {
        Db::Progress progress = self ? self->progressSink() : Db::Progress();
        co_await Db::importAllInBackground(std::move(*shared), std::move(progress));
    };
    co_await run(std::move(restore), QStringLiteral("Data restored"));
}

void BackupState::backUpNow() {
    run([]() -> QCoro::Task<> { co_await Backup::toSheet(); },
        QStringLiteral("Backed up to Google Sheet"));
}

void BackupState::restoreSheet() {
    runRestoreSheet();
}

QCoro::Task<> BackupState::runRestoreSheet() {
    // The screen is not marked busy while the question is open. run tests again after the answer
    // and drops the restore if another step has started by then.
    if (m_busy || !showRestore()) co_return;
    QPointer<BackupState> self(this);
    const bool yes = co_await ui::ask(
        QStringLiteral("Restore?"),
        QStringLiteral("All current data on this phone will be replaced by the data from the "
                       "Sheet."));
    if (!yes || !self) co_return;
    Action restore = [self]() -> QCoro::Task<> {
        // With the screen gone, the restore still goes ahead, with an empty progress callback.
        Db::Progress progress = self ? self->progressSink() : Db::Progress();
        co_await Backup::restoreFromSheet(std::move(progress));
    };
    co_await run(std::move(restore), QStringLiteral("Data restored"));
}

void BackupState::copyScript() {
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setText(Backup::scriptText());
    ui::toast(QStringLiteral("Code copied"));
}

void BackupState::saveToFile() {
    QPointer<BackupState> self(this);
    // The Save As dialog says "Saved: " and the name itself; the runner adds no second note.
    run(
        [self]() -> QCoro::Task<> {
            // Taken at once; its text is written on a worker, so a large shop never stops the
            // window.
            auto snapshot =
                std::make_shared<Backup::DocumentSnapshot>(Backup::DocumentSnapshot::take());
            // The worker holds its own share of the snapshot, which therefore lives until the text
            // is complete. The pieces are joined in the order they are written.
            QFuture<QByteArray> text = QtConcurrent::run([snapshot] {
                QByteArray out;
                snapshot->write([&out](std::string_view piece) {
                    out.append(piece.data(), static_cast<qsizetype>(piece.size()));
                });
                return out;
            });
            // The wait leaves the window responsive; the code after it needs the bytes and the
            // screen, and without the screen no file is saved.
            const QByteArray bytes = co_await text;
            if (self) files::saveBytes(self, Backup::fileName(), bytes);
        },
        QString());
}

void BackupState::restoreFile() {
    if (m_busy || !showRestore()) return;
    // The file dialog answers through a callback, by which time the screen may have been closed.
    QPointer<BackupState> self(this);
    files::openFile(this, {QStringLiteral("Backup files (*.json)")}, [self](const QString& path) {
        if (self) self->runRestoreFile(path);
    });
}

// The path is taken by value because the callback's reference may not outlast the first wait. The
// admin check was made in restoreFile before the dialog, so any new caller must make it too.
QCoro::Task<> BackupState::runRestoreFile(QString path) {
    QPointer<BackupState> self(this);
    const bool yes = co_await ui::ask(
        QStringLiteral("Restore?"),
        QStringLiteral("All current data on this phone will be replaced by the backup data."));
    if (!yes || !self) co_return;
    Action restore = [path, self]() -> QCoro::Task<> {
        Db::Progress progress = self ? self->progressSink() : Db::Progress();
        co_await Backup::restoreFromFileInBackground(path, std::move(progress));
    };
    co_await run(std::move(restore), QStringLiteral("Data restored"));
}
