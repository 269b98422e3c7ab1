// Export and import of the whole shop, and the backup file's name, encoding and parsing.
#include "backup/backup.h"

#include <string>
#include <unordered_set>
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

ImportPlan planImport(Record document) {
    const auto app = document.is_object() ? document.find("app") : document.end();
    if (!document.is_object() || app == document.end() || *app != appMark)
        throw UserError(QStringLiteral("This is not a backup file of this app"));
    ImportPlan plan;
    for (const Store& store : allStores()) {
        auto& records = plan.stores.emplace_back();
        const auto list = document.find(nameOf(store));
        if (list == document.end() || !list->is_array()) continue;
        records.reserve(list->size());
        for (Record& item : *list) {
            const auto id = item.is_object() ? item.find("id") : item.end();
            if (!item.is_object() || id == item.end() || !id->is_number_integer() ||
                !wholeNumber(*id))
                throw UserError(QStringLiteral("A record in %1 has no whole-number id")
                                    .arg(qstr(nameOf(store))));
            const std::int64_t key = *wholeNumber(*id);
            item.erase(id);
            records.emplace_back(key, std::move(item));
        }
    }
    if (const auto found = document.find("counters"); found != document.end() && found->is_object())
        for (auto it = found->begin(); it != found->end(); ++it)
            // Only counters: a file must not be able to point this device at another sync
            // service or rewrite its login and data-folder records.
            if (it.key().rfind(counterPrefix, 0) == 0)
                plan.counters.emplace_back(it.key(), std::move(it.value()));
    if (const auto found = document.find("settings"); found != document.end() && found->is_object())
        plan.settings = std::move(*found);
    return plan;
}

void importPlan(ImportPlan plan) {
    if (device() != 0)
        throw UserError(QStringLiteral("Turn off Sync on this device before restoring a backup"));

    transaction([&](Txn& txn) {
        const auto& stores = allStores();
        for (std::size_t s = 0; s < stores.size(); ++s) {
            auto& records = plan.stores[s];
            std::unordered_set<std::int64_t> coming;
            coming.reserve(records.size());
            for (const auto& [key, record] : records)
                coming.insert(key);
            // Nothing of this store is staged yet, so the stored keys are all there are; only
            // the keys are needed, so the records are not read. A key that the document fills
            // again is only overwritten: staging its deletion first would cost a second entry.
            for (const Key& key : keys(stores[s])) {
                const auto* number = std::get_if<std::int64_t>(&key);
                if (!number || !coming.count(*number)) txn.erase(stores[s], key);
            }
            for (auto& [key, record] : records)
                txn.set(stores[s], Key{key}, std::move(record));
        }
        for (auto& [name, value] : plan.counters)
            putMeta(txn, name, std::move(value));
        if (plan.settings) putMeta(txn, "settings", std::move(*plan.settings));
        // Tells the data folder, through the after-write hook, to save the restored data soon.
        txn.markDataChanged();
    });
    loadSettings();
}

void importAll(const Record& document) {
    // Refused before the document is copied, and before anything is deleted.
    if (device() != 0 && document.is_object() && document.value("app", Record()) == appMark)
        throw UserError(QStringLiteral("Turn off Sync on this device before restoring a backup"));
    importPlan(planImport(document));
}

namespace {

// A plan made on a worker thread, or the refusal it met there.
struct Planned {
    std::optional<ImportPlan> plan;
    QString error;
};

// Runs on the worker: the document made and taken apart, or the refusal met on the way.
Planned planned(const std::function<Record()>& make) {
    Planned out;
    try {
        out.plan = planImport(make());
    } catch (const UserError& e) {
        out.error = e.message();
    } catch (const std::exception&) {
        out.error = QStringLiteral("The backup could not be read");
    }
    return out;
}

QCoro::Task<ImportPlan> planOnWorker(std::function<Record()> make) {
    QFuture<Planned> future = QtConcurrent::run(planned, std::move(make));
    Planned result = co_await future;
    if (!result.plan) throw UserError(result.error);
    co_return std::move(*result.plan);
}

}  // namespace

QCoro::Task<> importAllInBackground(Record document) {
    if (device() != 0)
        throw UserError(QStringLiteral("Turn off Sync on this device before restoring a backup"));
    std::function<Record()> make = [document = std::move(document)]() mutable {
        return std::move(document);
    };
    ImportPlan plan = co_await planOnWorker(std::move(make));
    importPlan(std::move(plan));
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

QCoro::Task<> restoreFromBytesInBackground(QByteArray bytes) {
    if (Db::device() != 0)
        throw UserError(QStringLiteral("Turn off Sync on this device before restoring a backup"));
    std::function<Record()> make = [bytes = std::move(bytes)] { return parseDocument(bytes); };
    Db::ImportPlan plan = co_await Db::planOnWorker(std::move(make));
    Db::importPlan(std::move(plan));
}

QCoro::Task<> restoreFromFileInBackground(QString path) {
    if (Db::device() != 0)
        throw UserError(QStringLiteral("Turn off Sync on this device before restoring a backup"));
    std::function<Record()> make = [path] {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            throw UserError(QStringLiteral("Could not read the file: ") + file.errorString());
        return parseDocument(file.readAll());
    };
    Db::ImportPlan plan = co_await Db::planOnWorker(std::move(make));
    Db::importPlan(std::move(plan));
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
