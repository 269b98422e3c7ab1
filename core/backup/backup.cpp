// Export and import of the whole shop, and the backup file's name, encoding and parsing.
#include "backup/backup.h"

#include <string>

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

// The text of a record with its key as `id` after its own members, without copying it.
void appendWithId(std::string& out, const Key& key, const Record& value) {
    std::string text = value.dump();
    text.pop_back();
    out += text;
    if (text.size() > 1) out += ',';
    out += "\"id\":";
    out += keyToJson(key).dump();
    out += '}';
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

void importAll(const Record& document) {
    const auto app = document.is_object() ? document.find("app") : document.end();
    if (!document.is_object() || app == document.end() || *app != appMark)
        throw UserError(QStringLiteral("This is not a backup file of this app"));
    if (device() != 0)
        throw UserError(QStringLiteral("Turn off Sync on this device before restoring a backup"));

    transaction([&](Txn& txn) {
        for (const Store& store : allStores()) {
            // Nothing of this store is staged yet, so the stored keys are all there are; only
            // the keys are needed, so the records are not read.
            for (const Key& key : keys(store))
                txn.erase(store, key);
            const auto list = document.find(nameOf(store));
            if (list == document.end() || !list->is_array()) continue;
            for (const Record& item : *list) {
                const auto id = item.is_object() ? item.find("id") : item.end();
                if (!item.is_object() || id == item.end() || !id->is_number_integer() ||
                    !wholeNumber(*id))
                    throw UserError(QStringLiteral("A record in %1 has no whole-number id")
                                        .arg(qstr(nameOf(store))));
                txn.set(store, Key{*wholeNumber(*id)}, clean(item));
            }
        }
        if (const auto found = document.find("counters");
            found != document.end() && found->is_object())
            for (auto it = found->begin(); it != found->end(); ++it)
                // Only counters: a file must not be able to point this device at another sync
                // service or rewrite its login and data-folder records.
                if (it.key().rfind("counter_", 0) == 0) putMeta(txn, it.key(), it.value());
        if (const auto found = document.find("settings");
            found != document.end() && found->is_object())
            putMeta(txn, "settings", *found);
        // Tells the data folder, through the after-write hook, to save the restored data soon.
        txn.markDataChanged();
    });
    loadSettings();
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

DocumentSnapshot DocumentSnapshot::take() {
    DocumentSnapshot snap;
    snap.m_head = head();
    snap.m_counters = counters();
    snap.m_stores = Db::snapshot();
    return snap;
}

void DocumentSnapshot::write(const std::function<void(std::string_view)>& sink,
                             const Record& extra) const {
    // Pieces of about this size go to the sink, so a large document never sits in memory whole.
    constexpr std::size_t piece = 1 << 20;
    std::string out = m_head.dump();
    out.pop_back();
    for (const Db::Store& store : Db::allStores()) {
        out += ',';
        out += Record(Db::nameOf(store)).dump();
        out += ":[";
        bool first = true;
        m_stores->forEach(store, [&](const Key& key, const Record& value) {
            if (!first) out += ',';
            first = false;
            appendWithId(out, key, value);
            if (out.size() >= piece) {
                sink(out);
                out.clear();
            }
        });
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
