// Db: the one gateway to the shop's data — named stores of records in one file, read as deep
// copies with their key as `id`, written in serial all-or-nothing transactions that draw record
// keys and counters and write the change journal that sync sends to the shop's other devices.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QDate>
#include <QObject>
#include <QString>

#include "errors.h"
#include "store/record.h"

class RecordFile;
struct StoredEntry;

namespace Db {

struct Store {
    std::string_view name;
    friend bool operator==(Store a, Store b) { return a.name == b.name; }
};

inline constexpr Store users{"users"};
inline constexpr Store products{"products"};
inline constexpr Store variants{"variants"};
inline constexpr Store suppliers{"suppliers"};
inline constexpr Store sales{"sales"};
inline constexpr Store purchases{"purchases"};
inline constexpr Store expenses{"expenses"};
inline constexpr Store general{"general_purchases"};
inline constexpr Store trash{"trash"};
inline constexpr Store orders{"orders"};
inline constexpr Store creditNotes{"credit_notes"};
inline constexpr Store outbox{"outbox"};
inline constexpr Store meta{"meta"};

// The record stores that backup, sync, restore and the data folder walk, in this order.
// outbox and meta are not among them.
const std::vector<Store>& allStores();

// The store of allStores with this name, if any.
std::optional<Store> storeNamed(std::string_view name);

// The name under which a store of allStores stands; any other store is a programming error.
std::string nameOf(Store store);

// --- reading ---------------------------------------------------------------------------------

// A condition on one field of a record (the field "id" is the record's key).
class Filter {
public:
    static Filter equals(std::string field, Record value);
    static Filter lessThan(std::string field, Record value);
    static Filter lessOrEqual(std::string field, Record value);
    static Filter greaterOrEqual(std::string field, Record value);
    static Filter allOf(std::vector<Filter> parts);

    bool matches(const Key& key, const Record& record) const;

private:
    friend class FilterIndex;
    enum class Op { Equals, LessThan, LessOrEqual, GreaterOrEqual, And };
    Filter(Op op, std::string field, Record value);
    Op m_op;
    std::string m_field;
    Record m_value;
    std::vector<Filter> m_parts;
};

struct SortOrder {
    std::string field;
    bool ascending = true;
};

// Copies of the records of a store that pass the filter, each with `id`; by key unless sorted.
std::vector<Record> all(Store store, const std::optional<Filter>& filter = std::nullopt,
                        const std::vector<SortOrder>& sort = {});
// all(store) without one member of each record, which is then neither copied nor held: the
// catalogue reads products without their photos, and fetches a photo only for a card on screen.
std::vector<Record> allWithout(Store store, std::string_view member);
std::optional<Record> get(Store store, std::int64_t id);
// The records exactly as stored, without `id`, with their keys in ascending order; the first
// `limit` of them when given. Journal entries are read this way: they have an `id` of their own.
std::vector<std::pair<Key, Record>> stored(Store store,
                                           std::optional<std::size_t> limit = std::nullopt);
// The value kept under a text key of the meta store.
std::optional<Record> getMeta(const std::string& key);
// How many records the store holds, maps or not, without reading any of them: 3 for a store of
// three bills, 0 for one that was never written.
std::size_t count(Store store);
// The keys of the store's records, ascending, without reading the records.
std::vector<Key> keys(Store store);

// The JSON text of the store's map records in ascending key order, joined by commas, each as
// all() gives it dumped: its key as `id` after its own members (or in place of an `id` of its
// own). A record whose stored text is already in the written form is copied, not parsed. The
// text goes to sink in pieces of about a megabyte, so the whole never sits in memory.
void writeWithIds(Store store, const std::function<void(std::string_view)>& sink);

// Records dated from `from` to `to`, both days included.
Filter dateRange(QDate from, QDate to);
// 2025-03-05 for 5 March 2025.
std::string dayKey(QDate date);

// Runs work(from, to) over [0, count) in a few slices on as many threads, this one included, when
// there are hundreds of items to share; else all of it on this thread. Reads of many records
// parse and copy them this way.
void inParallel(std::size_t count, const std::function<void(std::size_t, std::size_t)>& work);

// This device's number in the shop's sync, 0 when it has not joined one.
std::int64_t device();
// The in-memory copy of the meta record "sync" (empty when missing or not a map).
const Record& syncConfig();
void setSyncConfig(Record config);

// --- copies ------------------------------------------------------------------------------------

// A deep copy of a map; anything else gives an empty map.
Record cloneMap(const Record& value);
Record withId(const Key& key, const Record& value);
// A copy without `id`.
Record clean(Record record);

// --- transactions ------------------------------------------------------------------------------

// The handle of a running transaction: what it reads includes its own writes; none of them is
// visible to anyone else, or on disk, until the transaction ends without an error.
class Txn {
public:
    // The stored value, without `id`.
    std::optional<Record> get(Store store, const Key& key) const;
    void set(Store store, const Key& key, Record value);
    void erase(Store store, const Key& key);
    // Adds under the store's automatic key: one more than the highest it has held.
    std::int64_t add(Store store, Record value);
    // The store as this transaction sees it, by key.
    std::vector<std::pair<Key, Record>> entries(Store store) const;

    void markDataChanged() { m_dataChanged = true; }
    void markJournalWritten() { m_journalWritten = true; }

private:
    friend void runTransaction(const std::function<void(Txn&)>& body);
    explicit Txn(const RecordFile& file) : m_file(file) {}

    const RecordFile& m_file;
    std::map<std::pair<std::string, Key>, std::optional<Record>> m_staged;
    std::vector<std::pair<std::string, Key>> m_order;
    std::map<std::string, std::int64_t> m_highest;
    bool m_dataChanged = false;
    bool m_journalWritten = false;
};

// Runs body as one transaction: all of its writes are committed together, or, if it throws,
// none of them, and the error reaches the caller. Transactions never nest.
void runTransaction(const std::function<void(Txn&)>& body);

template <typename F>
auto transaction(F&& body) -> decltype(body(std::declval<Txn&>())) {
    using Result = decltype(body(std::declval<Txn&>()));
    if constexpr (std::is_void_v<Result>) {
        runTransaction([&](Txn& txn) { body(txn); });
    } else {
        std::optional<Result> result;
        runTransaction([&](Txn& txn) { result.emplace(body(txn)); });
        return std::move(*result);
    }
}

// --- writing -----------------------------------------------------------------------------------

// Stores the record under its `id` when that is a whole number, else under a new key.
std::int64_t save(Store store, const Record& record);
// Moves the record to the recycle bin and deletes it.
void deleteRecord(Store store, std::int64_t id);

std::int64_t put(Txn& txn, Store store, std::optional<std::int64_t> key, Record data);
void del(Txn& txn, Store store, std::int64_t id);
void remove(Txn& txn, Store store, std::int64_t id);
std::int64_t nextCounter(Txn& txn, std::string_view name);
void putMeta(Txn& txn, const std::string& key, Record value);
// Records one change in the journal (on a device that has joined sync) and tells the data
// folder that data changed.
void enqueue(Txn& txn, Record op);

// Told after every committed transaction that changed shop data (the data folder's autosave),
// and after one that wrote journal entries (the sync client's kick). Empty until they start.
void setDataChangedHook(std::function<void()> hook);
void setJournalHook(std::function<void()> hook);

// --- file --------------------------------------------------------------------------------------

// "tillora.db" in the application-support folder.
QString defaultPath();

// Opens (or creates) the database file and makes it the process's database, resetting all
// state kept in memory: settings, sync copy, hooks and the change counter. Throws OpenError.
void open(const QString& path);
bool isOpen();
// A number that changes whenever the store's records may have changed (a commit that changed
// them, or an open), and only then: what was read at one version holds while it stands.
std::uint64_t version(Store store);
RecordFile& file();

// Program start: the built-in logo, the database at its default place, the sync copy and the
// settings, in that order.
void init();
void init(const QString& path);
// init() in two parts: the logo, and then the rest, which touches nothing but the store and may
// run on another thread while the store is used nowhere else.
void readBuiltinLogo();
void openForStart(const QString& path);

// Bytes of the logo image that ships with the program; empty when it can't be read.
const QByteArray& builtinLogo();

// --- snapshots ---------------------------------------------------------------------------------

// The record stores as they stood when the snapshot was taken, readable from another thread
// while this one goes on writing. Taking one costs next to nothing; while it lives, each commit
// first keeps the old values of the records it changes, so a reader sees the moment of the
// snapshot and the writer is held up only while a reader copies out a small batch.
class Snapshot {
public:
    struct Shared;
    explicit Snapshot(std::shared_ptr<Shared> shared);
    ~Snapshot();
    Snapshot(const Snapshot&) = delete;
    Snapshot& operator=(const Snapshot&) = delete;

    // Calls visit for every map record of the store in ascending key order, as it was.
    void forEach(Store store, const std::function<void(const Key&, const Record&)>& visit) const;
    // Db::writeWithIds as it stood when the snapshot was taken.
    void writeWithIds(Store store, const std::function<void(std::string_view)>& sink) const;
    // Db::all as it stood when the snapshot was taken; the index narrows the records to parse
    // as it does there.
    std::vector<Record> all(Store store, const std::optional<Filter>& filter = std::nullopt,
                            const std::vector<SortOrder>& sort = {}) const;
    // The JSON texts of the records that may pass the filter, ascending by key, as they stood
    // when the snapshot was taken; the caller checks the filter itself. The texts stay valid
    // while the snapshot lives. For readers that take a few fields straight from the text.
    std::vector<std::pair<Key, std::string_view>> texts(
        Store store, const std::optional<Filter>& filter = std::nullopt) const;

private:
    // Every entry of the store as it was, in ascending key order, maps or not.
    void forEachEntry(Store store, const std::function<void(const StoredEntry&)>& visit) const;

    std::shared_ptr<Shared> m_shared;
    std::size_t m_slot;
};

std::unique_ptr<Snapshot> snapshot();

// --- replacing all data ------------------------------------------------------------------------

// A whole new content for the database, made on a worker thread while this one goes on reading
// the old (a restore of a backup): the records and meta records it is given take the place of
// every record of allStores; the other meta records and the journal carry over. From its making
// until it is put in place or dropped, every transaction is refused with a note that a restore
// is running, so nothing written meanwhile can be lost under the new data.
class Replacement {
public:
    // On the thread that writes to the database; stops a rewrite running in the background.
    Replacement();
    // Dropped before write() finished: the old data stays and transactions run again. Dropped
    // after it: put in place, since the file on disk already holds the new data.
    ~Replacement();
    Replacement(const Replacement&) = delete;
    Replacement& operator=(const Replacement&) = delete;

    // The line of one record of a store of allStores, its value's JSON text a map without `id`,
    // appended to `out`; threads may each make their own run of lines for addLines.
    static void line(std::string& out, Store store, std::int64_t key, std::string_view valueText);
    // The lines go into the new content in the order given; a key given twice keeps the last.
    void addLines(std::string_view lines);
    void reserve(std::size_t bytes);
    // A meta record that takes the place of the one of that key.
    void putMeta(const std::string& key, const Record& value);

    // On any thread, once, after the lines: the new file read back, written beside the old one,
    // synced and renamed over it; `progress` hears the share done, 0 to 1. Throws OpenError
    // when it can't be made, the old data left whole.
    void write(const std::function<void(double)>& progress = {});
    // On the writer thread, after write(): every read now sees the new data, the settings are
    // loaded again, and the data folder hears of the change.
    void putInPlace();

private:
    struct Parts;
    std::unique_ptr<Parts> m;
};

// --- the change counter ---------------------------------------------------------------------

// Raised by sync after remote changes were applied; screens that show shop data reload on it.
class Tick : public QObject {
    Q_OBJECT
    Q_PROPERTY(int value READ value NOTIFY changed)
public:
    int value() const { return m_value; }
    void raise();
    void reset();
signals:
    void changed(int value);

private:
    int m_value = 0;
};

Tick& tick();

}  // namespace Db
