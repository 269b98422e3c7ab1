// The data folder: its state record, the debounced autosave and the save itself, which takes a
// snapshot on the UI thread and does every file step on a worker so the counter never waits.
#include "backup/vault.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include <QCoreApplication>
#include <QCoroFuture>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTimer>
#include <QtConcurrent>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include "backup/backup.h"
#include "clock.h"
#include "errors.h"
#include "store/db.h"
#include "ui_text.h"

namespace Vault {

namespace {

namespace fs = std::filesystem;

// Keeps a current copy of the shop's data in a folder, plus up to seven copies of earlier days and
// files set aside from other installations. start connects data changes to _touch, which restarts
// a one-shot timer; the timer, or the app losing focus, calls _flush and so saveNow. saveNow takes
// a snapshot on the UI thread, has runSave write it on a worker, and notes the outcome in the
// shared State. The worker gets copies in a Job and never reads State. For a restore, newestIn
// picks a document from the folder and Db imports it. start must run first, as it sets the folder.
constexpr const char* currentName = "zelmar-data.json";
// Counted from the latest change, because each _touch restarts the timer: changes at 0 and 5
// seconds are saved at 13 seconds.
constexpr int saveDelayMs = 8000;
constexpr int dailyKept = 7;

// Shared by the functions of this namespace on the UI thread and replaced whole by start, so
// whatever must survive a restart belongs in record.
struct State {
    Record record = Record::object();  // meta "vault": on, asked, install, last, day
    QString folder;
    std::unique_ptr<QTimer> timer;
    // Both connections are kept so that start can cut them; otherwise a second start would leave
    // the earlier handlers running too.
    QMetaObject::Connection tickConnection;
    QMetaObject::Connection appConnection;
    // Changes since the last snapshot. Cleared before a snapshot is taken, so a change made during
    // the writing raises it again.
    bool dirty = false;
    bool saving = false;
    // False until a save has got past the comparison of install ids, so the existing file is read
    // and parsed for it only at the start of a run.
    bool installChecked = false;
    std::optional<QString> lastError;
    // Raised by every start, so a save that began before it does not report into the new run.
    std::uint64_t run = 0;
    std::function<void()> writePause;
};

State& st() {
    static State s;
    return s;
}

// Only a JSON true counts; a missing member or any other value reads as false.
bool flag(const char* name) {
    const auto it = st().record.find(name);
    return it != st().record.end() && *it == true;
}

// Callers change the record in memory first; this is what makes the change last beyond the run.
void storeState() {
    Db::transaction([](Db::Txn& txn) { Db::putMeta(txn, "vault", st().record); });
}

// Goes through UTF-16 so that folder names outside the local code page survive on Windows.
fs::path fsPath(const QString& path) {
    return fs::path(path.toStdU16String());
}

// Replaces the target when it exists, in one step where the platform allows.
void moveFile(const QString& from, const QString& to) {
    std::error_code error;
    fs::rename(fsPath(from), fsPath(to), error);
    if (error)
        throw UserError(QStringLiteral("Could not move %1 to %2: %3")
                            .arg(from, to, QString::fromLocal8Bit(error.message().c_str())));
}

// flush only hands Qt's buffer to the system; the second call waits for the disk. Without it a
// power cut after the rename could leave the new name on an incomplete file.
bool syncToDisk(QFile& file) {
    if (!file.flush()) return false;
#ifdef _WIN32
    return _commit(file.handle()) == 0;
#else
    return ::fsync(file.handle()) == 0;
#endif
}

// Everything the worker needs, copied on the UI thread.
struct Job {
    QString folder;
    QString today;
    QString day;  // of the last save, empty when none
    QString install;
    bool checkInstall = false;
    QString stamp;
    Backup::DocumentSnapshot document;
    std::function<void()> pause;
};

struct Outcome {
    std::optional<QString> error;
    // True once the install check is passed or was not needed, even if the writing fails
    // afterwards, so the next save does not repeat it.
    bool compared = false;
};

// Files the current copy under the day it was last saved: Monday's last save becomes Monday's copy
// when Tuesday's first save runs. Until writeDocument finishes there is no current file, and
// newestIn then finds this copy through its search of the subfolders.
void keepDailyCopy(const QString& folder, const QString& current, const QString& day) {
    const QString daily = folder + QStringLiteral("/daily");
    if (!QDir().mkpath(daily))
        throw UserError(QStringLiteral("Could not make the folder ") + daily);
    moveFile(current, daily + QStringLiteral("/zelmar-") + day + QStringLiteral(".json"));
    QStringList files;
    for (const QString& name : QDir(daily).entryList({QStringLiteral("zelmar-*")}, QDir::Files))
        files << daily + QLatin1Char('/') + name;
    std::sort(files.begin(), files.end());
    // The names differ only in the day, so sorting puts the lowest day first. With nine files, i +
    // 7 < 9 holds for 0 and 1 and those two are removed; with seven or fewer none is.
    for (qsizetype i = 0; i + dailyKept < files.size(); ++i)
        QFile::remove(files[i]);
}

// Writes beside the target and renames only after the sync, so a failed write leaves the earlier
// copy whole.
void writeDocument(const Job& job, const QString& current) {
    const QString temp = current + QStringLiteral(".tmp");
    QFile file(temp);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw UserError(QStringLiteral("Could not write %1: %2").arg(temp, file.errorString()));
    if (job.pause) job.pause();
    Record extra = Record::object();
    // The mark by which runSave later tells this installation's own file from another's.
    extra["install"] = utf8(job.install);
    bool written = true;
    job.document.write(
        [&](std::string_view piece) {
            // The sink can't stop the feed, so after the first short write the remaining pieces
            // are skipped and the failure is reported at the end.
            written = written && file.write(piece.data(), static_cast<qint64>(piece.size())) ==
                                     static_cast<qint64>(piece.size());
        },
        extra);
    if (!written || !syncToDisk(file)) {
        // Taken before close, which can reset the error text.
        const QString why = file.errorString();
        file.close();
        QFile::remove(temp);
        throw UserError(QStringLiteral("Could not write %1: %2").arg(temp, why));
    }
    // Closed before the move, since Windows does not rename a file that is still open this way.
    file.close();
    moveFile(temp, current);
}

// Runs on the worker thread; touches no shared state but the snapshot.
Outcome runSave(const Job& job) {
    Outcome outcome;
    try {
        if (!QDir().mkpath(job.folder))
            throw UserError(QStringLiteral("Could not make the folder ") + job.folder);
        const QString current = job.folder + QLatin1Char('/') + QLatin1String(currentName);
        if (QFile::exists(current)) {
            bool setAside = false;
            if (job.checkInstall) {
                const auto copy = _read(current);
                // A file that can't be read as a shop document is set aside as well, not just one
                // with a different install id.
                if (!copy || textField(*copy, "install") != job.install) {
                    // Another installation's copy is never overwritten: it may be all that is
                    // left of that shop's data.
                    moveFile(current, job.folder + QStringLiteral("/old-") + job.stamp +
                                          QStringLiteral(".json"));
                    setAside = true;
                }
            }
            // A file set aside is already gone from this place, so there is nothing left to move.
            // On the same day the current file is simply replaced.
            if (!setAside && !job.day.isEmpty() && job.day != job.today)
                keepDailyCopy(job.folder, current, job.day);
        }
        outcome.compared = true;
        writeDocument(job, current);
    } catch (const std::exception& e) {
        // Failures travel as text in the Outcome, so saveNow always gets a result and can clear
        // its saving mark.
        outcome.error = failureText(e, QStringLiteral("Could not write the shop data there"));
    }
    return outcome;
}

// Takes the snapshot here, on the UI thread, and leaves the files to a worker. Kept out of the
// coroutine so that the job's copies live in an ordinary frame.
QFuture<Outcome> startSave(const QString& today);

// 2025-03-05-16-07-00 for 2025-03-05T16:07:00.
QString stampOf(const QString& iso) {
    // The first 19 characters reach to the seconds and drop what follows. Colons are replaced
    // because Windows does not allow them in file names.
    QString stamp = iso.left(19);
    stamp.replace(QLatin1Char(':'), QLatin1Char('-')).replace(QLatin1Char('T'), QLatin1Char('-'));
    return stamp;
}

// The random part keeps two devices apart even when both are turned on in the same millisecond.
QString makeInstallId() {
    return QString::number(Clock::now().toMSecsSinceEpoch()) + QLatin1Char('-') +
           QString::number(QRandomGenerator::system()->generate());
}

std::int64_t listSize(const Record& doc, const char* name) {
    const auto it = doc.find(name);
    return it != doc.end() && it->is_array() ? static_cast<std::int64_t>(it->size()) : 0;
}

}  // namespace

namespace {

QFuture<Outcome> startSave(const QString& today) {
    const State& s = st();
    try {
        // The values must stand in the order of Job's members, as they are matched by position.
        Job job{s.folder,
                today,
                textField(s.record, "day"),
                textField(s.record, "install"),
                !s.installChecked,
                stampOf(Clock::isoNow()),
                Backup::DocumentSnapshot::take(),
                s.writePause};
        // The worker owns its copy of the job, so a start that replaces State in the meantime does
        // not affect it.
        return QtConcurrent::run([job = std::move(job)] { return runSave(job); });
    } catch (const std::exception& e) {
        Outcome failed;
        failed.error = failureText(e, QStringLiteral("Could not read the shop data to save it"));
        // A snapshot that can't be taken comes back as a finished future, so saveNow handles it
        // like a failed write and does not stay marked as saving.
        return QtFuture::makeReadyFuture(failed);
    }
}

}  // namespace

QString defaultFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) +
           QStringLiteral("/ZELMAR");
}

void start() {
    start(defaultFolder());
}

void start(const QString& folder) {
    State& s = st();
    // Read before State is reset and put back after it; a save still running compares its own
    // number with this one.
    const std::uint64_t run = s.run + 1;
    QObject::disconnect(s.tickConnection);
    QObject::disconnect(s.appConnection);
    s = State{};
    s.run = run;
    const auto stored = Db::getMeta("vault");
    s.record = stored && stored->is_object() ? *stored : Record::object();
    s.folder = folder;
    s.timer = std::make_unique<QTimer>();
    s.timer->setSingleShot(true);
    s.timer->setInterval(saveDelayMs);
    QObject::connect(s.timer.get(), &QTimer::timeout, [] { _flush(); });
    // The hook and the tick may both report one change; the second call merely restarts the timer.
    Db::setDataChangedHook([] { _touch(); });
    s.tickConnection = QObject::connect(&Db::tick(), &Db::Tick::changed, [](int) { _touch(); });
    // Null without a GUI application, and then only the timer starts a save.
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        s.appConnection = QObject::connect(app, &QGuiApplication::applicationStateChanged,
                                           [](Qt::ApplicationState state) {
                                               // A desktop window only reports becoming inactive;
                                               // phones report hiding.
                                               if (state != Qt::ApplicationActive) _flush();
                                           });
}

void _touch() {
    State& s = st();
    if (!flag("on")) return;
    s.dirty = true;
    if (s.timer) s.timer->start();
}

// During a running save nothing is started here; dirty stays set and saveNow schedules the next
// one when it ends.
QCoro::Task<> _flush() {
    const State& s = st();
    if (flag("on") && s.dirty && !s.saving) co_await saveNow();
}

QCoro::Task<> saveNow() {
    State& s = st();
    if (!flag("on") || s.folder.isEmpty()) co_return;
    if (s.saving) {
        // The running save has its snapshot already, so this request is left to the _touch at its
        // end.
        s.dirty = true;
        co_return;
    }
    s.saving = true;
    s.dirty = false;
    const std::uint64_t run = s.run;
    const QString today = qstr(Db::dayKey(Clock::today()));

    Outcome outcome = co_await startSave(today);
    // A start during the wait has made State new, with its own saving mark, so nothing of this
    // save may be written into it.
    if (run != st().run) co_return;

    if (outcome.compared) s.installChecked = true;
    if (!outcome.error) {
        try {
            s.record["last"] = utf8(Clock::isoNow());
            s.record["day"] = utf8(today);
            storeState();
            s.lastError.reset();
        } catch (const std::exception& e) {
            // The file is written by now, but the note of it failed; that too is shown as the last
            // error.
            outcome.error =
                failureText(e, QStringLiteral("Could not note the save in the database"));
        }
    }
    if (outcome.error) s.lastError = outcome.error;
    s.saving = false;
    if (s.dirty) _touch();
}

std::optional<Record> _read(const QString& file) {
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray bytes = in.readAll();
    const Record doc = parseShallow(bytes);
    // Other JSON files may lie in the folder; only documents with this app mark are accepted.
    if (!doc.is_object() || textField(doc, "app") != QStringLiteral("tillora")) return std::nullopt;
    return doc;
}

namespace {

// The newest readable copy in the folder; touches nothing but the folder, so a worker runs it.
std::optional<Record> newestIn(const QString& folder) {
    if (folder.isEmpty()) return std::nullopt;
    // The current file wins without a comparison of dates; the search below runs only when it is
    // missing or unreadable.
    if (auto current = _read(folder + QLatin1Char('/') + QLatin1String(currentName)))
        return current;
    std::optional<Record> best;
    QDirIterator files(folder, {QStringLiteral("*.json")}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        auto doc = _read(files.next());
        // Compared as text. On a tie the first one found stays, and only the best document so far
        // is kept in memory.
        if (doc && (!best || textField(*doc, "exportedAt") > textField(*best, "exportedAt")))
            best = std::move(doc);
    }
    return best;
}

}  // namespace

std::optional<Record> _newest() {
    return newestIn(st().folder);
}

// The folder is copied on the calling thread, so the worker does not touch State.
QCoro::Task<std::optional<Record>> newestInBackground() {
    // Through a pointer: the future hands out copies of its result, and copying a whole shop
    // would hold the UI thread.
    QFuture<std::shared_ptr<std::optional<Record>>> found =
        QtConcurrent::run([folder = st().folder] {
            return std::make_shared<std::optional<Record>>(newestIn(folder));
        });
    const std::shared_ptr<std::optional<Record>> doc = co_await found;
    co_return std::move(*doc);
}

Info infoOf(const Record& doc) {
    return Info{textField(doc, "exportedAt"), listSize(doc, "sales"), listSize(doc, "products")};
}

std::optional<Info> backupInfo() {
    const auto doc = _newest();
    if (!doc) return std::nullopt;
    return infoOf(*doc);
}

// The search comes first, so an empty folder throws before anything in the database is replaced.
void restore() {
    const auto doc = _newest();
    if (!doc) throw UserError(QStringLiteral("No data found in the phone folder"));
    Db::importAll(*doc);
}

QCoro::Task<> restoreInBackground() {
    auto doc = co_await newestInBackground();
    if (!doc) throw UserError(QStringLiteral("No data found in the phone folder"));
    co_await Db::importAllInBackground(std::move(*doc));
}

bool dbEmpty() {
    const auto& stores = Db::allStores();
    return std::all_of(stores.begin(), stores.end(),
                       [](Db::Store store) { return Db::stored(store, 1).empty(); });
}

std::optional<QString> turnOn() {
    State& s = st();
    // Set whatever the outcome, so phoneFolderFirstOpen does not ask again after a failure.
    s.record["asked"] = true;
    const QString check = s.folder + QStringLiteral("/.check");
    QFile probe(check);
    // The order matters: the folder must exist before the probe opens, and a real write shows what
    // the mere existence of the folder does not.
    const bool writable = !s.folder.isEmpty() && QDir().mkpath(s.folder) &&
                          probe.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
                          probe.write("ok") == 2 && probe.flush();
    probe.close();
    QFile::remove(check);
    s.record["on"] = writable;
    // Made once and then kept; a new id would make the next run set aside this installation's own
    // file as foreign.
    if (writable && textField(s.record, "install").isEmpty())
        s.record["install"] = utf8(makeInstallId());
    storeState();
    if (!writable) return QStringLiteral("Could not make the folder ") + path();
    return std::nullopt;
}

// The files and the install id stay, so turning it on again recognises the copy in the folder as
// its own.
void turnOff() {
    State& s = st();
    s.record["on"] = false;
    if (s.timer) s.timer->stop();
    storeState();
}

bool on() {
    return flag("on");
}

bool asked() {
    return flag("asked");
}

QString path() {
    return st().folder.isEmpty() ? QStringLiteral("ZELMAR") : st().folder;
}

// For /data/Documents/ZELMAR this gives "Documents › ZELMAR"; a relative path gives its last name
// only.
QString placeName() {
    const QFileInfo folder(path());
    const QString parent = folder.dir().dirName();
    if (!folder.isAbsolute() || parent.isEmpty()) return folder.fileName();
    return parent + QStringLiteral(" \u203A ") + folder.fileName();
}

QString lastSaved() {
    return textField(st().record, "last");
}

std::optional<QString> lastError() {
    return st().lastError;
}

bool saveScheduled() {
    return st().timer && st().timer->isActive();
}

QCoro::Task<bool> phoneFolderOn(std::shared_ptr<Prompts> prompts) {
    const auto message = turnOn();
    if (!prompts->alive()) co_return !message;
    if (message) {
        prompts->show(*message + QStringLiteral(". You can turn it on later in Backup."));
        co_return false;
    }
    // Must come before saveNow: after that the current file holds this database, and newestIn
    // would return it ahead of the older data.
    const auto info = backupInfo();
    // Offered only while no store has a record, because the restore replaces everything on the
    // device.
    if (info && Db::device() == 0 && dbEmpty()) {
        const bool bringBack = co_await prompts->ask(
            QStringLiteral("Old data found"),
            QStringLiteral("The ZELMAR folder has shop data saved on %1: %2 bills, %3 products."
                           "\n\nBring it back into the app?")
                .arg(ui::dateText(info->at))
                .arg(info->bills)
                .arg(info->products));
        if (bringBack) {
            try {
                co_await restoreInBackground();
                prompts->show(QStringLiteral("Data restored from the ZELMAR folder"));
            } catch (const std::exception& e) {
                prompts->show(QStringLiteral("Could not restore: ") +
                              failureText(e, QStringLiteral("the data could not be written")));
            }
        }
    }
    // Also runs when the offer was declined or the restore failed, so the folder ends up with what
    // the app holds now.
    co_await saveNow();
    const auto error = lastError();
    prompts->show(error ? QStringLiteral("Could not save to the folder: ") + *error
                        : QStringLiteral("Data is now kept in ") + placeName());
    // True even when the first save failed, since the folder is turned on; the failure was shown
    // just above.
    co_return true;
}

QCoro::Task<> phoneFolderFirstOpen(std::shared_ptr<Prompts> prompts) {
    if (!asked()) co_await phoneFolderOn(std::move(prompts));
}

// Must be called after start, which clears it together with the rest of State.
void setWritePauseForTests(std::function<void()> pause) {
    st().writePause = std::move(pause);
}

}  // namespace Vault
