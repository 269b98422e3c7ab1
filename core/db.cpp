// The record store facade: stores, reading with filters and sort orders, transactions, record
// keys, counters and the change journal.
#include "db.h"

#include <algorithm>
#include <mutex>

#include <QFile>
#include <QStandardPaths>

#include "bin.h"
#include "build_settings.h"
#include "db_file.h"
#include "settings.h"

namespace Db {

// The open file and what its live snapshots need to see it as it was. Snapshots share it, so a
// reader that outlives a reopen still reads the file it started on.
struct Snapshot::Shared {
    // Set by open before the object is shared and not replaced afterwards; opening again builds a
    // new Shared instead.
    std::unique_ptr<RecordFile> file;
    // Held by a commit while it applies its changes and by a reader while it copies a batch.
    std::mutex mutex;
    // Per live snapshot, by store: the values records had before a later commit changed them
    // (none: the record did not exist yet).
    std::map<std::size_t, std::map<std::string, std::map<Key, std::optional<Record>>>> kept;
    // Only ever goes up, so a slot freed by one snapshot is not handed to a later one.
    std::size_t nextSlot = 0;
};

namespace {

// None of these fields has a lock of its own; the mutex in Shared covers only the file and the
// kept values.
struct State {
    std::shared_ptr<Snapshot::Shared> live;
    Record syncConfig = Record::object();
    std::function<void()> dataChangedHook;
    std::function<void()> journalHook;
    bool inTransaction = false;
    QByteArray builtinLogo;
};

// Built on first use, so it doesn't depend on the order in which other files' statics are set up.
State& state() {
    static State s;
    return s;
}

// Unlike nameOf this does not check the name, so it also serves meta and outbox, which allStores
// leaves out.
std::string storeKey(Store store) {
    return std::string(store.name);
}

// --- comparing field values ---

const Record* fieldOf(const Key& key, const Record& record, const std::string& field,
                      Record& scratch) {
    // The id is taken from the key, since put strips it from the stored value. The answer then
    // points into scratch, which the caller must keep alive while using it.
    if (field == "id") {
        scratch = keyToJson(key);
        return &scratch;
    }
    if (!record.is_object()) return nullptr;
    const auto it = record.find(field);
    return it == record.end() ? nullptr : &*it;
}

int typeRank(const Record* v) {
    // A missing field and a null one share a rank, so they tie with each other and come first in
    // ascending order.
    if (!v || v->is_null()) return 0;
    if (v->is_boolean()) return 1;
    if (v->is_number()) return 2;
    if (v->is_string()) return 3;
    if (v->is_array()) return 4;
    return 5;
}

int compareNumbers(const Record& a, const Record& b) {
    // Whole numbers are compared as 64-bit integers because a double can't tell large ones apart:
    // 9007199254740993 and 9007199254740992 would come out equal.
    const auto wa = a.is_number_integer() ? wholeNumber(a) : std::nullopt;
    const auto wb = b.is_number_integer() ? wholeNumber(b) : std::nullopt;
    if (wa && wb) return *wa < *wb ? -1 : (*wa > *wb ? 1 : 0);
    const double da = a.get<double>();
    const double db = b.get<double>();
    return da < db ? -1 : (da > db ? 1 : 0);
}

// Order of two values for sorting: nothing, then true/false, numbers, texts, lists, maps.
int compareValues(const Record* a, const Record* b) {
    const int ra = typeRank(a);
    const int rb = typeRank(b);
    if (ra != rb) return ra < rb ? -1 : 1;
    switch (ra) {
        case 1:
            return a->get<bool>() == b->get<bool>() ? 0 : (a->get<bool>() ? 1 : -1);
        case 2:
            return compareNumbers(*a, *b);
        case 3:
            // Compares bytes, not language rules: "10" sorts before "9" and "Z" before "a". ISO
            // dates still come out in time order.
            return a->get_ref<const std::string&>().compare(b->get_ref<const std::string&>());
        case 4:
        case 5:
            return *a < *b ? -1 : (*b < *a ? 1 : 0);
        default:
            return 0;
    }
}

// Filters compare numbers with numbers and texts with texts; anything else does not match.
std::optional<int> compareForFilter(const Record* v, const Record& wanted) {
    if (!v) return std::nullopt;
    if (v->is_number() && wanted.is_number()) return compareNumbers(*v, wanted);
    if (v->is_string() && wanted.is_string())
        return v->get_ref<const std::string&>().compare(wanted.get_ref<const std::string&>());
    return std::nullopt;
}

}  // namespace

// --- stores ---

const std::vector<Store>& allStores() {
    // Besides lookups, this list decides which stores nameOf accepts for the journal and which
    // ones runTransaction preserves for live snapshots.
    static const std::vector<Store> stores{users,     products, variants, suppliers, sales,
                                           purchases, expenses, general,  trash,     orders};
    return stores;
}

std::optional<Store> storeNamed(std::string_view name) {
    for (const Store& s : allStores())
        if (s.name == name) return s;
    return std::nullopt;
}

std::string nameOf(Store store) {
    // Throwing here from put or del ends the transaction body before the commit, so nothing staged
    // is written unless the body catches it.
    if (!storeNamed(store.name))
        throw std::logic_error("Db::nameOf: " + std::string(store.name) + " is not a record store");
    return std::string(store.name);
}

// --- filters ---

Filter::Filter(Op op, std::string field, Record value)
    : m_op(op), m_field(std::move(field)), m_value(std::move(value)) {}

Filter Filter::equals(std::string field, Record value) {
    return Filter(Op::Equals, std::move(field), std::move(value));
}
Filter Filter::lessThan(std::string field, Record value) {
    return Filter(Op::LessThan, std::move(field), std::move(value));
}
Filter Filter::lessOrEqual(std::string field, Record value) {
    return Filter(Op::LessOrEqual, std::move(field), std::move(value));
}
Filter Filter::greaterOrEqual(std::string field, Record value) {
    return Filter(Op::GreaterOrEqual, std::move(field), std::move(value));
}
// An empty list of parts matches every record.
Filter Filter::allOf(std::vector<Filter> parts) {
    Filter f(Op::And, {}, nullptr);
    f.m_parts = std::move(parts);
    return f;
}

bool Filter::matches(const Key& key, const Record& record) const {
    if (m_op == Op::And)
        return std::all_of(m_parts.begin(), m_parts.end(),
                           [&](const Filter& part) { return part.matches(key, record); });
    Record scratch;
    const Record* v = fieldOf(key, record, m_field, scratch);
    if (m_op == Op::Equals) {
        // Looking for null also finds records that lack the field altogether.
        if (m_value.is_null()) return !v || v->is_null();
        return v && *v == m_value;
    }
    // Values of different kinds have no order here, so such a record fails lessThan and
    // greaterOrEqual alike; one is not the opposite of the other.
    const auto order = compareForFilter(v, m_value);
    if (!order) return false;
    switch (m_op) {
        case Op::LessThan:
            return *order < 0;
        case Op::LessOrEqual:
            return *order <= 0;
        case Op::GreaterOrEqual:
            return *order >= 0;
        default:
            return false;
    }
}

// --- reading ---

std::vector<Record> all(Store store, const std::optional<Filter>& filter,
                        const std::vector<SortOrder>& sort) {
    const StoreData* data = file().store(storeKey(store));
    if (!data) return {};
    // Pointers into the file's own map, so filtering and sorting copy no records; only the final
    // hits are copied, each with its id added.
    std::vector<std::pair<const Key*, const Record*>> hits;
    for (const auto& [key, value] : data->records) {
        if (!value.is_object()) continue;
        if (!filter || filter->matches(key, value)) hits.emplace_back(&key, &value);
    }
    if (!sort.empty()) {
        // Hits arrive in key order and the sort is stable, so records that tie on every sort field
        // stay in ascending key order, even under a descending sort.
        std::stable_sort(hits.begin(), hits.end(), [&](const auto& a, const auto& b) {
            for (const SortOrder& order : sort) {
                // Two scratch values are needed because sorting by "id" builds a value for both
                // sides at once.
                Record sa, sb;
                const int c = compareValues(fieldOf(*a.first, *a.second, order.field, sa),
                                            fieldOf(*b.first, *b.second, order.field, sb));
                if (c != 0) return order.ascending ? c < 0 : c > 0;
            }
            return false;
        });
    }
    std::vector<Record> result;
    result.reserve(hits.size());
    for (const auto& [key, value] : hits)
        result.push_back(withId(*key, *value));
    return result;
}

std::optional<Record> get(Store store, std::int64_t id) {
    const Record* value = file().find(storeKey(store), Key{id});
    if (!value || !value->is_object()) return std::nullopt;
    return withId(Key{id}, *value);
}

// The raw contents in key order: no id is added and values that are not maps are included, unlike
// all(). A limit of 0 gives an empty list.
std::vector<std::pair<Key, Record>> stored(Store store, std::optional<std::size_t> limit) {
    std::vector<std::pair<Key, Record>> result;
    const StoreData* data = file().store(storeKey(store));
    if (!data) return result;
    for (const auto& [key, value] : data->records) {
        if (limit && result.size() >= *limit) break;
        result.emplace_back(key, value);
    }
    return result;
}

std::optional<Record> getMeta(const std::string& key) {
    const Record* value = file().find(storeKey(meta), Key{key});
    if (!value) return std::nullopt;
    return *value;
}

// Both days are included. From 2025-03-01 to 2025-03-31 becomes at least "2025-03-01" and below
// "2025-04-01", so "2025-03-31T23:59:59.999" is still inside although it sorts after "2025-03-31".
Filter dateRange(QDate from, QDate to) {
    return Filter::allOf({Filter::greaterOrEqual("date", dayKey(from)),
                          Filter::lessThan("date", dayKey(to.addDays(1)))});
}

std::string dayKey(QDate date) {
    return QString::asprintf("%04d-%02d-%02d", date.year(), date.month(), date.day()).toStdString();
}

// 0 means no device number is set. put then numbers new records locally and enqueue writes no
// journal entry.
std::int64_t device() {
    const Record& config = state().syncConfig;
    if (!config.is_object()) return 0;
    const auto it = config.find("device");
    if (it == config.end()) return 0;
    return wholeNumber(*it).value_or(0);
}

const Record& syncConfig() {
    return state().syncConfig;
}

void setSyncConfig(Record config) {
    state().syncConfig = config.is_object() ? std::move(config) : Record::object();
}

// --- copies ---

Record cloneMap(const Record& value) {
    return value.is_object() ? value : Record::object();
}

Record withId(const Key& key, const Record& value) {
    Record copy = value;
    // Overwrites any "id" already in the value, so the key always wins.
    if (copy.is_object()) copy["id"] = keyToJson(key);
    return copy;
}

Record clean(Record record) {
    if (record.is_object()) record.erase("id");
    return record;
}

// --- transactions ---

std::optional<Record> Txn::get(Store store, const Key& key) const {
    const auto staged = m_staged.find({storeKey(store), key});
    // A staged entry without a value is a deletion, so it must answer none here instead of falling
    // through to the record still in the file.
    if (staged != m_staged.end()) return staged->second;
    const Record* value = m_file.find(storeKey(store), key);
    if (!value) return std::nullopt;
    return *value;
}

void Txn::set(Store store, const Key& key, Record value) {
    const auto id = std::make_pair(storeKey(store), key);
    // Writing the same key again replaces the staged value but keeps its first place in m_order,
    // so each record is committed once, with its last value.
    const auto [it, fresh] = m_staged.insert_or_assign(id, std::move(value));
    if (fresh) m_order.push_back(id);
    // add() reads this to stay above numeric keys staged earlier in the same transaction, which
    // the file doesn't know about yet.
    if (const auto* n = std::get_if<std::int64_t>(&key)) {
        auto& highest = m_highest[id.first];
        highest = std::max(highest, *n);
    }
    (void)it;
}

void Txn::erase(Store store, const Key& key) {
    const auto id = std::make_pair(storeKey(store), key);
    // Staged as an entry with no value. m_highest is not lowered, so a number added and erased in
    // one transaction isn't given out again by it.
    const auto [it, fresh] = m_staged.insert_or_assign(id, std::nullopt);
    if (fresh) m_order.push_back(id);
    (void)it;
}

std::int64_t Txn::add(Store store, Record value) {
    const std::string name = storeKey(store);
    const StoreData* data = m_file.store(name);
    std::int64_t highest = data ? data->highestKey : 0;
    if (const auto it = m_highest.find(name); it != m_highest.end())
        highest = std::max(highest, it->second);
    // With 7 the highest key in the file and 9 already staged, the new key is 10; in an empty
    // store it is 1.
    const std::int64_t key = highest + 1;
    set(store, Key{key}, std::move(value));
    return key;
}

// The store as it would look after the commit: a copy of the file's records with staged values
// laid over it and staged deletions taken out.
std::vector<std::pair<Key, Record>> Txn::entries(Store store) const {
    const std::string name = storeKey(store);
    std::map<Key, Record> view;
    if (const StoreData* data = m_file.store(name)) view = data->records;
    for (const auto& [id, value] : m_staged) {
        if (id.first != name) continue;
        if (value)
            view.insert_or_assign(id.second, *value);
        else
            view.erase(id.second);
    }
    return {std::make_move_iterator(view.begin()), std::make_move_iterator(view.end())};
}

// The body only stages changes in txn. They reach the file in one commit after it returns, and the
// hooks run after that; if the body throws, the staged changes are dropped and no hook runs.
void runTransaction(const std::function<void(Txn&)>& body) {
    State& s = state();
    if (s.inTransaction) throw std::logic_error("Db transactions do not nest");
    s.inTransaction = true;
    // Clears the flag when the body or the commit throws as well; otherwise every later
    // transaction would be refused as nested.
    struct Leave {
        bool& flag;
        ~Leave() { flag = false; }
    } leave{s.inTransaction};

    Txn txn(file());
    body(txn);

    std::vector<Change> changes;
    changes.reserve(txn.m_order.size());
    for (const auto& id : txn.m_order)
        changes.push_back(Change{id.first, id.second, txn.m_staged.at(id)});
    {
        Snapshot::Shared& live = *s.live;
        // Held over both keeping the old values and committing, so a snapshot reader can't get in
        // between and see new records without their old values.
        std::lock_guard lock(live.mutex);
        for (auto& [slot, stores] : live.kept) {
            for (const Change& change : changes) {
                if (!storeNamed(change.store)) continue;
                auto& kept = stores[change.store];
                // Only the first old value counts. If a record goes from 5 to 6 to 7 during a
                // snapshot's life, the snapshot must go on seeing 5, not 6.
                if (kept.count(change.key)) continue;
                const Record* old = live.file->find(change.store, change.key);
                kept.emplace(change.key, old ? std::optional<Record>(*old) : std::nullopt);
            }
        }
        live.file->commit(changes);
    }

    // Cleared before the hooks, so a hook may run a transaction of its own.
    s.inTransaction = false;
    if (txn.m_dataChanged && s.dataChangedHook) s.dataChangedHook();
    if (txn.m_journalWritten && s.journalHook) s.journalHook();
}

// --- writing ---

std::int64_t save(Store store, const Record& record) {
    // Without a whole-number id the record counts as new and put chooses its key.
    std::optional<std::int64_t> key;
    if (record.is_object())
        if (const auto it = record.find("id"); it != record.end()) key = wholeNumber(*it);
    return transaction([&](Txn& txn) { return put(txn, store, key, clean(record)); });
}

void deleteRecord(Store store, std::int64_t id) {
    transaction([&](Txn& txn) { remove(txn, store, id); });
}

std::int64_t put(Txn& txn, Store store, std::optional<std::int64_t> key, Record data) {
    data = clean(std::move(data));
    const std::int64_t dev = device();
    // With no device number a new record takes the next free key in the store, and no journal
    // entry is made.
    if (!key && dev == 0) {
        const std::int64_t added = txn.add(store, std::move(data));
        txn.markDataChanged();
        return added;
    }
    // Device 3 with counter 42 gives 3000000042. Each device has its own range, so keys made on
    // different devices don't meet as long as the counter stays below a billion.
    if (!key) key = dev * 1'000'000'000 + nextCounter(txn, "id");
    txn.set(store, Key{*key}, data);
    Record op = Record::object();
    op["t"] = "put";
    op["s"] = nameOf(store);
    op["id"] = *key;
    op["d"] = std::move(data);
    enqueue(txn, std::move(op));
    return *key;
}

void del(Txn& txn, Store store, std::int64_t id) {
    txn.erase(store, Key{id});
    Record op = Record::object();
    op["t"] = "del";
    op["s"] = nameOf(store);
    op["id"] = id;
    enqueue(txn, std::move(op));
}

// The bin step comes first: once del has staged the deletion, txn.get answers none for this
// record.
void remove(Txn& txn, Store store, std::int64_t id) {
    _toBin(txn, {{store, id}});
    del(txn, store, id);
}

// The counter is staged like any other record, so a transaction that fails doesn't use up its
// number. A missing or non-numeric counter starts at 1.
std::int64_t nextCounter(Txn& txn, std::string_view name) {
    const std::string key = "counter_" + std::string(name);
    const auto current = txn.get(meta, Key{key});
    const std::int64_t next = (current ? wholeNumber(*current).value_or(0) : 0) + 1;
    txn.set(meta, Key{key}, next);
    return next;
}

void putMeta(Txn& txn, const std::string& key, Record value) {
    txn.set(meta, Key{key}, std::move(value));
}

void enqueue(Txn& txn, Record op) {
    // Marked before the device check, so the data-changed hook runs even when there is no journal
    // to write.
    txn.markDataChanged();
    if (device() == 0) return;
    op["n"] = nextCounter(txn, "op");
    txn.add(outbox, std::move(op));
    txn.markJournalWritten();
}

void setDataChangedHook(std::function<void()> hook) {
    state().dataChangedHook = std::move(hook);
}
void setJournalHook(std::function<void()> hook) {
    state().journalHook = std::move(hook);
}

// --- file ---

QString defaultPath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/" ZELMAR_DATA_FOLDER "/tillora.db");
}

// Clears the hooks, the sync configuration, the change counter and the settings, so whoever needs
// a hook must set it again after every open.
void open(const QString& path) {
    State& s = state();
    if (s.inTransaction) throw std::logic_error("Db::open inside a transaction");
    // Let go before the new file is opened; unless a snapshot still holds it, the old file is
    // closed by then. If opening throws, isOpen() answers false.
    s.live.reset();
    auto fresh = std::make_shared<Snapshot::Shared>();
    fresh->file = RecordFile::open(path);
    s.live = std::move(fresh);
    s.syncConfig = Record::object();
    s.dataChangedHook = nullptr;
    s.journalHook = nullptr;
    tick().reset();
    resetSettings();
}

bool isOpen() {
    return state().live != nullptr;
}

// The reference holds only until the next open, so it should not be stored.
RecordFile& file() {
    if (!state().live) throw std::logic_error("the database is not open");
    return *state().live->file;
}

const QByteArray& builtinLogo() {
    return state().builtinLogo;
}

void init() {
    init(defaultPath());
}

void init(const QString& path) {
    QFile logo(QStringLiteral(":/assets/logo.png"));
    state().builtinLogo = logo.open(QIODevice::ReadOnly) ? logo.readAll() : QByteArray();
    open(path);
    // Must follow open, which empties the sync configuration and provides the file that getMeta
    // reads.
    const auto sync = getMeta("sync");
    setSyncConfig(sync && sync->is_object() ? *sync : Record::object());
    loadSettings();
}

// --- snapshots ---

Snapshot::Snapshot(std::shared_ptr<Shared> shared) : m_shared(std::move(shared)) {
    std::lock_guard lock(m_shared->mutex);
    // Registering the slot under the lock fixes the moment of the snapshot: commits from now on
    // save the old values for it. Nothing is copied here.
    m_slot = m_shared->nextSlot++;
    m_shared->kept.emplace(m_slot, decltype(m_shared->kept)::mapped_type{});
}

// Removing the slot frees its kept values and spares later commits the work of saving more for it.
Snapshot::~Snapshot() {
    std::lock_guard lock(m_shared->mutex);
    m_shared->kept.erase(m_slot);
}

void Snapshot::forEach(Store store,
                       const std::function<void(const Key&, const Record&)>& visit) const {
    // Batches are copied out under the lock and visited after it, so a commit on the other
    // thread waits at most for one small copy, never for what the visitor does with it.
    constexpr std::size_t batch = 64;
    // Empty maps to merge with when the store has no records or nothing was kept for it, so the
    // loop below needs no special cases.
    static const std::map<Key, Record> noRecords;
    static const std::map<Key, std::optional<Record>> noneKept;
    const std::string name(store.name);
    // The place is remembered as a key, not an iterator, because a commit between two batches may
    // remove the record an iterator points at.
    std::optional<Key> after;
    std::vector<std::pair<Key, Record>> copied;
    bool done = false;
    while (!done) {
        copied.clear();
        {
            std::lock_guard lock(m_shared->mutex);
            const StoreData* data = m_shared->file->store(name);
            const auto& records = data ? data->records : noRecords;
            const auto& byStore = m_shared->kept.at(m_slot);
            const auto keptIt = byStore.find(name);
            const auto& kept = keptIt == byStore.end() ? noneKept : keptIt->second;
            auto live = after ? records.upper_bound(*after) : records.begin();
            auto old = after ? kept.upper_bound(*after) : kept.begin();
            // Merges two maps sorted by key. With live keys 1, 2, 3, 4 and kept values for 2 (an
            // old record) and 4 (none), the visitor gets 1, the old 2, then 3; 4 was added after
            // the snapshot and is left out.
            while (copied.size() < batch) {
                if (live == records.end() && old == kept.end()) {
                    done = true;
                    break;
                }
                // A kept value is what the snapshot saw under its key, whatever is there now.
                if (old != kept.end() && (live == records.end() || !(live->first < old->first))) {
                    // Steps past the current record under the same key, or it would be visited as
                    // well as the old one.
                    if (live != records.end() && live->first == old->first) ++live;
                    after = old->first;
                    if (old->second && old->second->is_object())
                        copied.emplace_back(old->first, *old->second);
                    ++old;
                } else {
                    after = live->first;
                    if (live->second.is_object()) copied.emplace_back(live->first, live->second);
                    ++live;
                }
            }
        }
        for (const auto& [key, value] : copied)
            visit(key, value);
    }
}

std::unique_ptr<Snapshot> snapshot() {
    if (!state().live) throw std::logic_error("the database is not open");
    return std::make_unique<Snapshot>(state().live);
}

// --- the change counter ---

void Tick::raise() {
    ++m_value;
    emit changed(m_value);
}

// Emits only if the value really changes, so opening a file with the counter already at 0 stays
// silent.
void Tick::reset() {
    if (m_value == 0) return;
    m_value = 0;
    emit changed(m_value);
}

Tick& tick() {
    static Tick t;
    return t;
}

}  // namespace Db
