// Export and import of the whole shop, and the backup file's name, encoding and parsing.
#include "backup/backup.h"

#include <algorithm>
#include <atomic>
#include <iterator>
#include <map>
#include <mutex>
#include <string>
#include <variant>

#include <QCoroFuture>
#include <QFile>
#include <QtConcurrent>

#include <QSaveFile>

#include "clock.h"
#include "errors.h"
#include "store/db.h"
#include "store/settings.h"

namespace {

constexpr const char* appMark = "tillora";
constexpr const char* counterPrefix = "counter_";

Record head() {
    Record doc = Record::object();
    doc["app"] = appMark;
    doc["version"] = 1;
    doc["exportedAt"] = utf8(Clock::isoNow());
    doc["settings"] = Db::settings();
    return doc;
}

Record counters() {
    Record result = Record::object();
    for (const auto& [key, value] : Db::stored(Db::meta)) {
        const auto* name = std::get_if<std::string>(&key);
        if (name && name->rfind(counterPrefix, 0) == 0) result[*name] = value;
    }
    return result;
}

}  // namespace

namespace Db {

Record exportAll() {
    Record doc = head();
    for (const Store& store : allStores())
        doc[nameOf(store)] = Record(all(store));
    doc["counters"] = counters();
    return doc;
}

std::int64_t exportAll(const QString& path) {
    QSaveFile target(path);
    bool ok = target.open(QIODevice::WriteOnly);
    const auto write = [&](std::string_view text) {
        ok = ok && target.write(text.data(), static_cast<qint64>(text.size())) ==
                       static_cast<qint64>(text.size());
    };
    std::string text = head().dump();
    text.pop_back();
    write(text);
    for (const Store& store : allStores()) {
        write(",");
        write(Record(nameOf(store)).dump());
        write(":[");
        writeWithIds(store, write);
        write("]");
    }
    write(",\"counters\":");
    write(counters().dump());
    write("}");
    const qint64 size = target.pos();
    // Written out and synced before it replaces any file of that name.
    if (!ok || !target.commit())
        throw UserError(QStringLiteral("Could not write %1: %2").arg(path, target.errorString()));
    return size;
}

namespace {

// The document as importAll takes it: refused when it is not a backup of this program, or
// while this device is in sync (before anything is deleted either way).
void checkDocument(const Record& document) {
    const auto app = document.is_object() ? document.find("app") : document.end();
    if (!document.is_object() || app == document.end() || *app != appMark)
        throw UserError(QStringLiteral("This is not a backup file of this app"));
    if (device() != 0)
        throw UserError(QStringLiteral("Turn off Sync on this device before restoring a backup"));
}

// The JSON text of a record of the document without its `id`. The backup writes `id` after the
// record's own members, so mostly only its text comes off the end of the record's.
std::string withoutId(const Record& item) {
    std::string text = item.dump();
    if (!item.empty()) {
        const auto last = std::prev(item.end());
        if (last.key() == "id") {
            const std::string tail = "\"id\":" + last.value().dump() + "}";
            if (text.size() > tail.size() &&
                text.compare(text.size() - tail.size(), tail.size(), tail) == 0) {
                text.resize(text.size() - tail.size());
                if (text.back() == ',')
                    text.back() = '}';
                else
                    text += '}';
                return text;
            }
        }
    }
    Record copy = item;
    copy.erase("id");
    return copy.dump();
}

// The lines of one store's records, made on a few threads; false when a record is not a map
// with a whole-number id.
bool linesOf(const Record& list, Store store, std::vector<std::string>& out,
             std::atomic<std::size_t>& done, std::size_t total, const Progress& progress) {
    std::mutex lock;
    std::map<std::size_t, std::string> pieces;
    std::atomic<bool> bad{false};
    inParallel(list.size(), [&](std::size_t from, std::size_t to) {
        std::string lines;
        for (std::size_t i = from; i < to && !bad; ++i) {
            const Record& item = list[i];
            const auto id = item.is_object() ? item.find("id") : item.end();
            if (!item.is_object() || id == item.end() || !id->is_number_integer() ||
                !wholeNumber(*id)) {
                bad = true;
                break;
            }
            Replacement::line(lines, store, *wholeNumber(*id), withoutId(item));
            if ((i - from) % 1024 == 1023) {
                const std::size_t now = done += 1024;
                if (progress) progress(static_cast<double>(now) / static_cast<double>(total));
            }
        }
        std::lock_guard hold(lock);
        pieces.emplace(from, std::move(lines));
    });
    for (auto& [from, lines] : pieces)
        out.push_back(std::move(lines));
    return !bad;
}

// Fills the replacement from a checked document: every store's records (a missing list counts
// as empty), the counters it names and its settings. The first half of the progress.
void fill(const Record& document, Replacement& replacement, const Progress& progress) {
    std::size_t total = 1;
    for (const Store& store : allStores())
        if (const auto list = document.find(nameOf(store)); list != document.end())
            total += list->is_array() ? list->size() : 0;
    std::atomic<std::size_t> done{0};
    const Progress half = [&progress](double share) {
        if (progress) progress(0.5 * std::min(share, 1.0));
    };
    std::vector<std::string> pieces;
    for (const Store& store : allStores()) {
        const auto list = document.find(nameOf(store));
        if (list == document.end() || !list->is_array()) continue;
        if (!linesOf(*list, store, pieces, done, total, half))
            throw UserError(
                QStringLiteral("A record in %1 has no whole-number id").arg(qstr(nameOf(store))));
    }
    std::size_t bytes = 1 << 20;
    for (const std::string& piece : pieces)
        bytes += piece.size();
    replacement.reserve(bytes);
    for (std::string& piece : pieces) {
        replacement.addLines(piece);
        piece = std::string();
    }
    if (const auto found = document.find("counters"); found != document.end() && found->is_object())
        for (auto it = found->begin(); it != found->end(); ++it)
            // Only counters: a file must not be able to point this device at another sync
            // service or rewrite its login and data-folder records.
            if (it.key().rfind(counterPrefix, 0) == 0) replacement.putMeta(it.key(), it.value());
    if (const auto found = document.find("settings"); found != document.end() && found->is_object())
        replacement.putMeta("settings", *found);
    half(1.0);
}

}  // namespace

void importAll(const Record& document) {
    checkDocument(document);
    Replacement replacement;
    fill(document, replacement, {});
    replacement.write();
    replacement.putInPlace();
}

namespace {

std::function<void()>& importPause() {
    static std::function<void()> pause;
    return pause;
}

}  // namespace

void setImportPauseForTests(std::function<void()> pause) {
    importPause() = std::move(pause);
}

QCoro::Task<> importAllInBackground(Record document, Progress progress) {
    checkDocument(document);
    auto replacement = std::make_shared<Replacement>();
    auto doc = std::make_shared<Record>(std::move(document));
    // The worker holds the only reference to the document, so it is freed there as well.
    QFuture<QString> work =
        QtConcurrent::run([replacement, doc = std::move(doc), progress, pause = importPause()] {
            try {
                fill(*doc, *replacement, progress);
                if (pause) pause();
                replacement->write([&progress](double share) {
                    if (progress) progress(0.5 + 0.5 * share);
                });
                return QString();
            } catch (const UserError& e) {
                return e.message();
            } catch (const OpenError& e) {
                return e.message();
            } catch (const std::exception&) {
                return QStringLiteral("The backup could not be restored");
            }
        });
    const QString error = co_await work;
    if (!error.isEmpty()) throw UserError(error);
    replacement->putInPlace();
}
}  // namespace Db

namespace Backup {

QString fileName() {
    return QStringLiteral("shop_backup_") + qstr(Db::dayKey(Clock::today())) +
           QStringLiteral(".json");
}

QByteArray encode(const Record& document) {
    return QByteArray::fromStdString(document.dump());
}

Record parseDocument(const QByteArray& bytes) {
    // Checked first: a backup nested deeper than records go would overflow the stack later, when
    // its records are copied or written.
    if (nestedTooDeep(bytes))
        throw UserError(
            QStringLiteral("The file nests lists and maps more deeply than a backup "
                           "of this program does"));
    Record parsed;
    try {
        parsed = Record::parse(bytes.begin(), bytes.end());
    } catch (const Record::parse_error& e) {
        throw UserError(QStringLiteral("The file is not readable JSON (at byte %1)").arg(e.byte));
    }
    if (!parsed.is_object())
        throw UserError(QStringLiteral("The file holds JSON %1, not an object")
                            .arg(QString::fromUtf8(parsed.type_name())));
    return parsed;
}

QByteArray fileBytes() {
    return encode(Db::exportAll());
}

void restoreFromBytes(const QByteArray& bytes) {
    Db::importAll(parseDocument(bytes));
}

namespace {

// A document made on a worker thread, or the refusal met there. Held by pointer: the future
// hands out copies of its result, and a copy of a whole shop would take the UI thread long.
struct Made {
    std::shared_ptr<Record> document;
    QString error;
};

Made made(const std::function<Record()>& make) {
    Made out;
    try {
        out.document = std::make_shared<Record>(make());
    } catch (const UserError& e) {
        out.error = e.message();
    } catch (const std::exception&) {
        out.error = QStringLiteral("The backup could not be read");
    }
    return out;
}

void refuseWhileInSync() {
    if (Db::device() != 0)
        throw UserError(QStringLiteral("Turn off Sync on this device before restoring a backup"));
}

}  // namespace

QCoro::Task<Record> documentFromWorker(std::function<Record()> make) {
    QFuture<Made> future = QtConcurrent::run(made, std::move(make));
    Made result = co_await future;
    if (!result.document) throw UserError(result.error);
    co_return std::move(*result.document);
}

QCoro::Task<> restoreFromBytesInBackground(QByteArray bytes, Db::Progress progress) {
    refuseWhileInSync();
    std::function<Record()> make = [bytes = std::move(bytes)] { return parseDocument(bytes); };
    Record document = co_await documentFromWorker(std::move(make));
    co_await Db::importAllInBackground(std::move(document), std::move(progress));
}

QCoro::Task<> restoreFromFileInBackground(QString path, Db::Progress progress) {
    refuseWhileInSync();
    std::function<Record()> make = [path] {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            throw UserError(QStringLiteral("Could not read the file: ") + file.errorString());
        return parseDocument(file.readAll());
    };
    Record document = co_await documentFromWorker(std::move(make));
    co_await Db::importAllInBackground(std::move(document), std::move(progress));
}

DocumentSnapshot DocumentSnapshot::take() {
    DocumentSnapshot snap;
    snap.m_head = head();
    snap.m_counters = counters();
    snap.m_stores = Db::snapshot();
    return snap;
}

void DocumentSnapshot::write(const std::function<void(std::string_view)>& sink,
                             const Record& extra) const {
    // The records go to the sink in pieces of about a megabyte, so a large document never sits
    // in memory whole.
    std::string out = m_head.dump();
    out.pop_back();
    for (const Db::Store& store : Db::allStores()) {
        out += ',';
        out += Record(Db::nameOf(store)).dump();
        out += ":[";
        sink(out);
        out.clear();
        // Record texts already in the written form are copied, not parsed and written again.
        m_stores->writeWithIds(store, sink);
        out += ']';
    }
    out += ",\"counters\":";
    out += m_counters.dump();
    for (auto it = extra.begin(); it != extra.end(); ++it) {
        out += ',';
        out += Record(it.key()).dump();
        out += ':';
        out += it.value().dump();
    }
    out += '}';
    sink(out);
}

}  // namespace Backup
