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

// Told how far a restore has come, 0 to 1, from the worker threads that do it.
using Progress = std::function<void(double)>;

// Replaces every record, the named counters and the settings with those of the document, all
// of it or none, then reloads the settings. Nothing is journalled. Throws UserError on refusal.
void importAll(const Record& document);
// importAll with the checked document turned into the new database file on worker threads; this
// thread only starts it and puts it in place, and goes on drawing meanwhile (transactions are
// refused until it is done). The document is freed on the worker too.
QCoro::Task<> importAllInBackground(Record document, Progress progress = {});
// Tests: called on the worker thread of importAllInBackground before the new file is written.
void setImportPauseForTests(std::function<void()> pause);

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
// restoreFromBytes with the parsing and the import on worker threads, so the window goes on
// drawing while a large backup is read.
QCoro::Task<> restoreFromBytesInBackground(QByteArray bytes, Db::Progress progress = {});
// Reads the file on a worker thread too; a file that can't be read throws UserError.
QCoro::Task<> restoreFromFileInBackground(QString path, Db::Progress progress = {});
// The document of a backup made on a worker thread (read, parsed, checked), or the refusal met
// there; a restore then goes on with importAllInBackground.
QCoro::Task<Record> documentFromWorker(std::function<Record()> make);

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
