// The backup document: the whole shop as one JSON object, written out for the backup file, the
// data folder and the Google Sheet, and read back so that it replaces everything on the device.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <QCoroTask>

#include <QByteArray>
#include <QString>

#include "errors.h"
#include "store/db.h"
#include "store/record.h"

namespace Db {

// app, version, exportedAt, settings, every store of allStores (records in ascending key order,
// each with `id` after its own members), then the counters.
Record exportAll();

// The same document written as UTF-8 JSON text to the file at `path`, store by store as it goes,
// so it never sits in memory whole; the file takes its place (and is on disk) only when all of
// it is written. Returns its size in bytes. Throws UserError when it can't be written.
std::int64_t exportAll(const QString& path);

// Replaces every record, the named counters and the settings with those of the document, in one
// transaction, then reloads the settings. Nothing is journalled. Throws UserError on refusal.
void importAll(const Record& document);

// A document taken apart for importing: each store's records without `id`, the counters and
// the settings, checked. Making it touches no store, so a worker thread can do it.
struct ImportPlan {
    std::vector<std::vector<std::pair<std::int64_t, Record>>> stores;  // in allStores order
    std::vector<std::pair<std::string, Record>> counters;
    std::optional<Record> settings;
};
// Throws UserError as importAll does for a document that is not a backup or has a record
// without a whole-number id. Takes the document's records over instead of copying them.
ImportPlan planImport(Record document);
// The transaction of importAll over a plan; refused while sync is on.
void importPlan(ImportPlan plan);
// importAll with the plan made on a worker thread; the one transaction stays on this thread.
QCoro::Task<> importAllInBackground(Record document);

}  // namespace Db

namespace Backup {

// shop_backup_2025-03-05.json on 5 March 2025.
QString fileName();

// The document as UTF-8 JSON text without indentation.
QByteArray encode(const Record& document);

// The bytes of a backup file as a JSON object; throws UserError with the parser's or the type
// check's text.
Record parseDocument(const QByteArray& bytes);

// The steps of "Save to file" and "Restore from file" that come after and before the dialogs.
QByteArray fileBytes();
void restoreFromBytes(const QByteArray& bytes);
// restoreFromBytes with the parsing and the plan on a worker thread, so the window goes on
// drawing while a large backup is read.
QCoro::Task<> restoreFromBytesInBackground(QByteArray bytes);
// Reads the file on a worker thread too; a file that can't be read throws UserError.
QCoro::Task<> restoreFromFileInBackground(QString path);

// A backup document frozen at the moment it was taken, whose text can be written on another
// thread while this one goes on changing data. Taking it is quick whatever the data size.
class DocumentSnapshot {
public:
    // On the thread that writes to the database, like every other use of it.
    static DocumentSnapshot take();

    // Feeds the document's JSON text to sink in pieces, with the members of extra placed after
    // all others. The text is exactly that of exportAll() at the same moment.
    void write(const std::function<void(std::string_view)>& sink,
               const Record& extra = Record::object()) const;

private:
    Record m_head;
    Record m_counters;
    std::shared_ptr<const Db::Snapshot> m_stores;
};

}  // namespace Backup
