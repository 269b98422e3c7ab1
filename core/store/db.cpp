// The record store facade: stores, reading with filters and sort orders, transactions, record
// keys, counters and the change journal.
#include "store/db.h"

#include <algorithm>
#include <cstdio>
#include <future>
#include <limits>
#include <mutex>
#include <thread>

#include <QFile>
#include <QStandardPaths>

#include "build_settings.h"
#include "store/bin.h"
#include "store/db_file.h"
#include "store/settings.h"

namespace Db {

// The open file and what its live snapshots need to see it as it was. Snapshots share it, so a
// reader that outlives a reopen still reads the file it started on.
struct Snapshot::Shared {
    std::unique_ptr<RecordFile> file;
    // Held by a commit while it applies its changes and by a reader while it copies a batch.
    std::mutex mutex;
    // Per live snapshot, by store: the texts records had before a later commit changed them
    // (none: the record did not exist yet). Stored texts stay where they are for as long as the
    // file is open, so keeping the old text costs no copy and no parse.
    std::map<std::size_t, std::map<std::string, std::map<Key, std::optional<StoredText>>>> kept;
    std::size_t nextSlot = 0;
};

namespace {

struct State {
    std::shared_ptr<Snapshot::Shared> live;
    Record syncConfig = Record::object();
    std::function<void()> dataChangedHook;
    std::function<void()> journalHook;
    bool inTransaction = false;
    // The restore whose new data is being made; transactions wait for no one and are refused.
    const Replacement* replacing = nullptr;
    QByteArray builtinLogo;
    // Raised by every open and every commit; a store's stamp is the raise of the last commit
    // that changed it.
    std::uint64_t clock = 0;
    std::uint64_t opened = 0;
    std::map<std::string, std::uint64_t, std::less<>> stamps;
};

State& state() {
    static State s;
    return s;
}

std::string storeKey(Store store) {
    return std::string(store.name);
}

// --- comparing field values ---

const Record* fieldOf(const Key& key, const Record& record, const std::string& field,
                      Record& scratch) {
    if (field == "id") {
        scratch = keyToJson(key);
        return &scratch;
    }
    if (!record.is_object()) return nullptr;
    const auto it = record.find(field);
    return it == record.end() ? nullptr : &*it;
}

int typeRank(const Record* v) {
    if (!v || v->is_null()) return 0;
    if (v->is_boolean()) return 1;
    if (v->is_number()) return 2;
    if (v->is_string()) return 3;
    if (v->is_array()) return 4;
    return 5;
}

int compareNumbers(const Record& a, const Record& b) {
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

// Runs work(from, to) over [0, count) in a few slices on as many threads, this one included, when
// there is enough to share; else all of it here.
void inParallel(std::size_t count, const std::function<void(std::size_t, std::size_t)>& work) {
    constexpr std::size_t perThread = 256;
    // Most reads are too small to share, and asking for the core count reads a file of the
    // system each time (every commit reads a few records): the count first, the cores once.
    if (count < 2 * perThread) {
        work(0, count);
        return;
    }
    static const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
    const std::size_t threads = std::min<std::size_t>({count / perThread, cores, 8});
    if (threads <= 1) {
        work(0, count);
        return;
    }
    std::vector<std::future<void>> others;
    const std::size_t slice = (count + threads - 1) / threads;
    for (std::size_t t = 1; t < threads; ++t)
        others.push_back(
            std::async(std::launch::async, work, t * slice, std::min(count, (t + 1) * slice)));
    work(0, slice);
    for (auto& other : others)
        other.get();
}

// --- stores ---

const std::vector<Store>& allStores() {
    static const std::vector<Store> stores{users, products,  variants,   suppliers,
                                           sales, purchases, expenses,   general,
                                           trash, orders,    creditNotes};
    return stores;
}

std::optional<Store> storeNamed(std::string_view name) {
    for (const Store& s : allStores())
        if (s.name == name) return s;
    return std::nullopt;
}

std::string nameOf(Store store) {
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
        if (m_value.is_null()) return !v || v->is_null();
        return v && *v == m_value;
    }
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

// Turns the conditions of a filter on one indexed field into the range of values the index
// looks up. Every record that passes the filter lies in the range; the range may hold more.
class FilterIndex {
public:
    static std::optional<std::pair<std::string, IndexRange>> range(const Filter& filter) {
        std::vector<const Filter*> leaves;
        collect(filter, leaves);
        const auto& indexed = RecordFile::indexedFields();
        std::optional<std::pair<std::string, IndexRange>> result;
        for (const Filter* leaf : leaves) {
            if (std::find(indexed.begin(), indexed.end(), leaf->m_field) == indexed.end()) continue;
            const auto bounds = boundsOf(*leaf);
            if (!bounds) continue;
            if (!result) {
                result.emplace(leaf->m_field, *bounds);
                continue;
            }
            if (result->first != leaf->m_field) continue;
            IndexRange& r = result->second;
            if (bounds->lowest && (!r.lowest || *r.lowest < *bounds->lowest))
                r.lowest = bounds->lowest;
            if (bounds->highest && (!r.highest || *bounds->highest < *r.highest))
                r.highest = bounds->highest;
        }
        return result;
    }

private:
    static void collect(const Filter& filter, std::vector<const Filter*>& leaves) {
        if (filter.m_op != Filter::Op::And) {
            leaves.push_back(&filter);
            return;
        }
        for (const Filter& part : filter.m_parts)
            collect(part, leaves);
    }

    // The values of the field that can pass one condition. Numbers compare with numbers and
    // texts with texts only, so a number's range stops short of the texts.
    static std::optional<IndexRange> boundsOf(const Filter& leaf) {
        const Record& v = leaf.m_value;
        if (v.is_string()) {
            const IndexValue text = v.get<std::string>();
            switch (leaf.m_op) {
                case Filter::Op::Equals:
                    return IndexRange{text, text};
                case Filter::Op::LessThan:
                case Filter::Op::LessOrEqual:
                    return IndexRange{IndexValue(std::string()), text};
                case Filter::Op::GreaterOrEqual:
                    return IndexRange{text, std::nullopt};
                default:
                    return std::nullopt;
            }
        }
        if (!v.is_number()) return std::nullopt;
        // nlohmann compares an unsigned number past the int64 range with a signed one by casting
        // it; leave such conditions to the full scan.
        if (v.is_number_unsigned() &&
            v.get<std::uint64_t>() >
                static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            return std::nullopt;
        const IndexValue number = v.get<double>();
        const IndexValue lowest = -std::numeric_limits<double>::infinity();
        const IndexValue highest = std::numeric_limits<double>::infinity();
        switch (leaf.m_op) {
            case Filter::Op::Equals:
                return IndexRange{number, number};
            case Filter::Op::LessThan:
            case Filter::Op::LessOrEqual:
                return IndexRange{lowest, number};
            case Filter::Op::GreaterOrEqual:
                return IndexRange{number, highest};
            default:
                return std::nullopt;
        }
    }
};

// --- reading ---

namespace {

// The chosen entries parsed (on a few threads: parsing is most of the work), those that pass the
// filter sorted, each with its key as `id`.
// A member named `omit` is left out of every record.
std::vector<Record> readEntries(const std::vector<StoredEntry>& todo,
                                const std::optional<Filter>& filter,
                                const std::vector<SortOrder>& sort, std::string_view omit = {}) {
    std::vector<std::optional<Record>> parsed(todo.size());
    inParallel(todo.size(), [&](std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i) {
            Record value =
                omit.empty() ? parseStored(todo[i].text) : parseStoredWithout(todo[i].text, omit);
            if (value.is_object() && (!filter || filter->matches(todo[i].key, value)))
                parsed[i] = std::move(value);
        }
    });
    std::vector<std::pair<Key, Record>> hits;
    for (std::size_t i = 0; i < todo.size(); ++i)
        if (parsed[i]) hits.emplace_back(todo[i].key, std::move(*parsed[i]));
    if (!sort.empty()) {
        std::stable_sort(hits.begin(), hits.end(), [&](const auto& a, const auto& b) {
            for (const SortOrder& order : sort) {
                Record sa, sb;
                const int c = compareValues(fieldOf(a.first, a.second, order.field, sa),
                                            fieldOf(b.first, b.second, order.field, sb));
                if (c != 0) return order.ascending ? c < 0 : c > 0;
            }
            return false;
        });
    }
    std::vector<Record> result;
    result.reserve(hits.size());
    for (auto& [key, value] : hits) {
        value["id"] = keyToJson(key);
        result.push_back(std::move(value));
    }
    return result;
}

// The entries of the store that may pass the filter, ascending by key: the index's candidates
// when the filter names an indexed field, else every entry.
std::vector<StoredEntry> candidateEntries(const RecordFile& file, const std::string& name,
                                          const std::optional<Filter>& filter) {
    const StoreData* data = file.store(name);
    if (!data) return {};
    std::vector<StoredEntry> todo;
    std::optional<std::vector<Key>> keys;
    if (filter)
        if (const auto range = FilterIndex::range(*filter))
            keys = file.candidates(name, range->first, range->second);
    if (keys) {
        todo.reserve(keys->size());
        for (const Key& key : *keys)
            if (const StoredEntry* entry = data->find(key)) todo.push_back(*entry);
    } else {
        todo = data->entries;
    }
    return todo;
}

}  // namespace

std::vector<Record> all(Store store, const std::optional<Filter>& filter,
                        const std::vector<SortOrder>& sort) {
    return readEntries(candidateEntries(file(), storeKey(store), filter), filter, sort);
}

std::vector<Record> allWithout(Store store, std::string_view member) {
    return readEntries(candidateEntries(file(), storeKey(store), std::nullopt), std::nullopt, {},
                       member);
}

std::optional<Record> get(Store store, std::int64_t id) {
    auto value = file().find(storeKey(store), Key{id});
    if (!value || !value->is_object()) return std::nullopt;
    (*value)["id"] = id;
    return value;
}

std::vector<std::pair<Key, Record>> stored(Store store, std::optional<std::size_t> limit) {
    std::vector<std::pair<Key, Record>> result;
    const StoreData* data = file().store(storeKey(store));
    if (!data) return result;
    for (const StoredEntry& entry : data->entries) {
        if (limit && result.size() >= *limit) break;
        result.emplace_back(entry.key, parseStored(entry.text));
    }
    return result;
}

namespace {

// Feeds the records of the entries, as writeWithIds() writes them, to sink in pieces.
class WithIdsWriter {
public:
    explicit WithIdsWriter(const std::function<void(std::string_view)>& sink) : m_sink(sink) {
        m_out.reserve(piece + (64 << 10));
    }
    ~WithIdsWriter() {
        if (!m_out.empty()) m_sink(m_out);
    }

    void add(const StoredEntry& entry) {
        const std::string_view text = entry.text.view();
        // Copied as it stands when it is a map in the written form without an `id` of its own
        // (an "id" anywhere in it sends it the slow way, which is rare and always right).
        if (!text.empty() && text.front() == '{' && text.find("\"id\"") == std::string_view::npos &&
            inWrittenForm(entry.text)) {
            if (!m_first) m_out += ',';
            m_first = false;
            m_out.append(text.data(), text.size() - 1);
            if (text.size() > 2) m_out += ',';
            m_out += "\"id\":";
            m_out += keyToJson(entry.key).dump();
            m_out += '}';
        } else {
            Record value = parseStored(entry.text);
            if (!value.is_object()) return;
            value["id"] = keyToJson(entry.key);
            if (!m_first) m_out += ',';
            m_first = false;
            m_out += value.dump();
        }
        if (m_out.size() >= piece) {
            m_sink(m_out);
            m_out.clear();
        }
    }

private:
    static constexpr std::size_t piece = 1 << 20;
    const std::function<void(std::string_view)>& m_sink;
    std::string m_out;
    bool m_first = true;
};

}  // namespace

void writeWithIds(Store store, const std::function<void(std::string_view)>& sink) {
    const StoreData* data = file().store(storeKey(store));
    if (!data) return;
    WithIdsWriter writer(sink);
    for (const StoredEntry& entry : data->entries)
        writer.add(entry);
}

std::size_t count(Store store) {
    const StoreData* data = file().store(storeKey(store));
    return data ? data->entries.size() : 0;
}

std::vector<Key> keys(Store store) {
    std::vector<Key> result;
    const StoreData* data = file().store(storeKey(store));
    if (!data) return result;
    result.reserve(data->entries.size());
    for (const StoredEntry& entry : data->entries)
        result.push_back(entry.key);
    return result;
}

std::optional<Record> getMeta(const std::string& key) {
    return file().find(storeKey(meta), Key{key});
}

Filter dateRange(QDate from, QDate to) {
    return Filter::allOf({Filter::greaterOrEqual("date", dayKey(from)),
                          Filter::lessThan("date", dayKey(to.addDays(1)))});
}

std::string dayKey(QDate date) {
    char text[24];
    const int n =
        std::snprintf(text, sizeof text, "%04d-%02d-%02d", date.year(), date.month(), date.day());
    return std::string(text, static_cast<std::size_t>(std::max(n, 0)));
}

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
    if (staged != m_staged.end()) return staged->second;
    return m_file.find(storeKey(store), key);
}

void Txn::set(Store store, const Key& key, Record value) {
    const auto id = std::make_pair(storeKey(store), key);
    const auto [it, fresh] = m_staged.insert_or_assign(id, std::move(value));
    if (fresh) m_order.push_back(id);
    if (const auto* n = std::get_if<std::int64_t>(&key)) {
        auto& highest = m_highest[id.first];
        highest = std::max(highest, *n);
    }
    (void)it;
}

void Txn::erase(Store store, const Key& key) {
    const auto id = std::make_pair(storeKey(store), key);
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
    const std::int64_t key = highest + 1;
    set(store, Key{key}, std::move(value));
    return key;
}

std::vector<std::pair<Key, Record>> Txn::entries(Store store) const {
    const std::string name = storeKey(store);
    std::map<Key, Record> view;
    if (const StoreData* data = m_file.store(name)) {
        std::vector<Record> parsed(data->entries.size());
        inParallel(parsed.size(), [&](std::size_t from, std::size_t to) {
            for (std::size_t i = from; i < to; ++i)
                parsed[i] = parseStored(data->entries[i].text);
        });
        for (std::size_t i = 0; i < parsed.size(); ++i)
            view.emplace_hint(view.end(), data->entries[i].key, std::move(parsed[i]));
    }
    for (const auto& [id, value] : m_staged) {
        if (id.first != name) continue;
        if (value)
            view.insert_or_assign(id.second, *value);
        else
            view.erase(id.second);
    }
    return {std::make_move_iterator(view.begin()), std::make_move_iterator(view.end())};
}

void runTransaction(const std::function<void(Txn&)>& body) {
    State& s = state();
    if (s.inTransaction) throw std::logic_error("Db transactions do not nest");
    if (s.replacing)
        throw UserError(QStringLiteral("The data is being restored. Try again in a moment."));
    s.inTransaction = true;
    struct Leave {
        bool& flag;
        ~Leave() { flag = false; }
    } leave{s.inTransaction};

    Txn txn(file());
    body(txn);

    std::vector<Change> changes;
    changes.reserve(txn.m_order.size());
    // The staged values are not read again: they move into the changes instead of a copy.
    for (const auto& id : txn.m_order)
        changes.push_back(Change{id.first, id.second, std::move(txn.m_staged.at(id))});
    {
        Snapshot::Shared& live = *s.live;
        std::lock_guard lock(live.mutex);
        for (auto& [slot, stores] : live.kept) {
            for (const Change& change : changes) {
                if (!storeNamed(change.store)) continue;
                auto& kept = stores[change.store];
                if (kept.count(change.key)) continue;
                const StoreData* data = live.file->store(change.store);
                const StoredEntry* old = data ? data->find(change.key) : nullptr;
                kept.emplace(change.key, old ? std::optional<StoredText>(old->text) : std::nullopt);
            }
        }
        live.file->commit(changes);
    }
    ++s.clock;
    for (const Change& change : changes)
        s.stamps[change.store] = s.clock;

    s.inTransaction = false;
    if (txn.m_dataChanged && s.dataChangedHook) s.dataChangedHook();
    if (txn.m_journalWritten && s.journalHook) s.journalHook();
}

// --- writing ---

std::int64_t save(Store store, const Record& record) {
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
    if (!key && dev == 0) {
        const std::int64_t added = txn.add(store, std::move(data));
        txn.markDataChanged();
        return added;
    }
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

void remove(Txn& txn, Store store, std::int64_t id) {
    _toBin(txn, {{store, id}});
    del(txn, store, id);
}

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

void open(const QString& path) {
    State& s = state();
    if (s.inTransaction) throw std::logic_error("Db::open inside a transaction");
    // A snapshot may keep the old file alive: it stays readable, but its lock goes now, since
    // the same file may be opened again.
    if (s.live) s.live->file->release();
    s.live.reset();
    auto fresh = std::make_shared<Snapshot::Shared>();
    fresh->file = RecordFile::open(path);
    s.live = std::move(fresh);
    s.opened = ++s.clock;
    s.replacing = nullptr;
    s.syncConfig = Record::object();
    s.dataChangedHook = nullptr;
    s.journalHook = nullptr;
    tick().reset();
    resetSettings();
}

std::uint64_t version(Store store) {
    const State& s = state();
    const auto it = s.stamps.find(store.name);
    return std::max(s.opened, it == s.stamps.end() ? 0 : it->second);
}

bool isOpen() {
    return state().live != nullptr;
}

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
    readBuiltinLogo();
    openForStart(path);
}

void readBuiltinLogo() {
    QFile logo(QStringLiteral(":/assets/logo.png"));
    state().builtinLogo = logo.open(QIODevice::ReadOnly) ? logo.readAll() : QByteArray();
}

void openForStart(const QString& path) {
    open(path);
    const auto sync = getMeta("sync");
    setSyncConfig(sync && sync->is_object() ? *sync : Record::object());
    loadSettings();
}

// --- snapshots ---

Snapshot::Snapshot(std::shared_ptr<Shared> shared) : m_shared(std::move(shared)) {
    std::lock_guard lock(m_shared->mutex);
    m_slot = m_shared->nextSlot++;
    m_shared->kept.emplace(m_slot, decltype(m_shared->kept)::mapped_type{});
}

Snapshot::~Snapshot() {
    std::lock_guard lock(m_shared->mutex);
    m_shared->kept.erase(m_slot);
}

void Snapshot::forEach(Store store,
                       const std::function<void(const Key&, const Record&)>& visit) const {
    forEachEntry(store, [&](const StoredEntry& entry) {
        const Record value = parseStored(entry.text);
        if (value.is_object()) visit(entry.key, value);
    });
}

void Snapshot::writeWithIds(Store store, const std::function<void(std::string_view)>& sink) const {
    WithIdsWriter writer(sink);
    forEachEntry(store, [&](const StoredEntry& entry) { writer.add(entry); });
}

void Snapshot::forEachEntry(Store store,
                            const std::function<void(const StoredEntry&)>& visit) const {
    // Batches of texts are picked out under the lock and parsed and visited after it, so a
    // commit on the other thread waits at most for one small copy, never for the parsing or
    // for what the visitor does. The texts themselves stay put while the file is open, and the
    // snapshot holds the file open.
    constexpr std::size_t batch = 64;
    static const std::map<Key, std::optional<StoredText>> noneKept;
    const std::string name(store.name);
    const auto byKey = [](const Key& key, const StoredEntry& entry) { return key < entry.key; };
    std::optional<Key> after;
    std::vector<StoredEntry> picked;
    bool done = false;
    while (!done) {
        picked.clear();
        {
            std::lock_guard lock(m_shared->mutex);
            const StoreData* data = m_shared->file->store(name);
            const StoredEntry* first = data ? data->entries.data() : nullptr;
            const StoredEntry* last = data ? first + data->entries.size() : nullptr;
            const auto& byStore = m_shared->kept.at(m_slot);
            const auto keptIt = byStore.find(name);
            const auto& kept = keptIt == byStore.end() ? noneKept : keptIt->second;
            const StoredEntry* live = after ? std::upper_bound(first, last, *after, byKey) : first;
            auto old = after ? kept.upper_bound(*after) : kept.begin();
            while (picked.size() < batch) {
                if (live == last && old == kept.end()) {
                    done = true;
                    break;
                }
                // A kept text is what the snapshot saw under its key, whatever is there now.
                if (old != kept.end() && (live == last || !(live->key < old->first))) {
                    if (live != last && live->key == old->first) ++live;
                    after = old->first;
                    if (old->second) picked.push_back(StoredEntry{old->first, *old->second});
                    ++old;
                } else {
                    after = live->key;
                    picked.push_back(*live);
                    ++live;
                }
            }
        }
        for (const StoredEntry& entry : picked)
            visit(entry);
    }
}

namespace {

// The entries that may pass the filter as the snapshot in `slot` sees them, ascending by key.
// The candidates are picked under the lock from the live index, then the texts the snapshot
// kept stand in for the records changed since it was taken: each kept key is a candidate, with
// the text it had (or none, for a record added later). Parsing comes after the lock, so a
// commit waits only for the picking.
std::vector<StoredEntry> pickEntries(Snapshot::Shared& shared, std::size_t slot,
                                     const std::string& name, const std::optional<Filter>& filter) {
    std::lock_guard lock(shared.mutex);
    std::vector<StoredEntry> todo = candidateEntries(*shared.file, name, filter);
    const auto& byStore = shared.kept.at(slot);
    const auto kept = byStore.find(name);
    if (kept == byStore.end()) return todo;
    std::vector<StoredEntry> merged;
    merged.reserve(todo.size() + kept->second.size());
    auto live = todo.begin();
    for (const auto& [key, text] : kept->second) {
        while (live != todo.end() && live->key < key)
            merged.push_back(*live++);
        if (live != todo.end() && live->key == key) ++live;
        if (text) merged.push_back(StoredEntry{key, *text});
    }
    merged.insert(merged.end(), live, todo.end());
    return merged;
}

}  // namespace

std::vector<Record> Snapshot::all(Store store, const std::optional<Filter>& filter,
                                  const std::vector<SortOrder>& sort) const {
    return readEntries(pickEntries(*m_shared, m_slot, std::string(store.name), filter), filter,
                       sort);
}

std::vector<std::pair<Key, std::string_view>> Snapshot::texts(
    Store store, const std::optional<Filter>& filter) const {
    std::vector<std::pair<Key, std::string_view>> out;
    for (const StoredEntry& entry : pickEntries(*m_shared, m_slot, std::string(store.name), filter))
        out.emplace_back(entry.key, entry.text.view());
    return out;
}

std::unique_ptr<Snapshot> snapshot() {
    if (!state().live) throw std::logic_error("the database is not open");
    return std::make_unique<Snapshot>(state().live);
}

// --- replacing all data ---

struct Replacement::Parts {
    std::shared_ptr<Snapshot::Shared> old;
    // The records of the stores outside allStores (meta, the journal), which carry over.
    std::vector<std::pair<std::string, std::vector<StoredEntry>>> carried;
    std::map<std::string, Record> meta;
    std::string text = RecordFile::replacementStart();
    std::unique_ptr<RecordFile> file;
    bool written = false;
    bool placed = false;
};

Replacement::Replacement() : m(std::make_unique<Parts>()) {
    State& s = state();
    if (!s.live) throw std::logic_error("the database is not open");
    if (s.inTransaction) throw std::logic_error("Db::Replacement inside a transaction");
    if (s.replacing) throw UserError(QStringLiteral("A restore is running already."));
    m->old = s.live;
    m->old->file->stopRewrite();
    for (const auto& [name, data] : m->old->file->stores())
        if (!storeNamed(name) && !data.entries.empty()) m->carried.emplace_back(name, data.entries);
    s.replacing = this;
}

Replacement::~Replacement() {
    if (m->written && !m->placed) {
        putInPlace();
        return;
    }
    State& s = state();
    if (s.replacing == this) s.replacing = nullptr;
}

void Replacement::line(std::string& out, Store store, std::int64_t key,
                       std::string_view valueText) {
    RecordFile::appendRecordLine(out, storeKey(store), Key{key}, valueText);
}

void Replacement::addLines(std::string_view lines) {
    m->text += lines;
}

void Replacement::reserve(std::size_t bytes) {
    m->text.reserve(bytes);
}

void Replacement::putMeta(const std::string& key, const Record& value) {
    m->meta.insert_or_assign(key, value);
}

void Replacement::write(const std::function<void(double)>& progress) {
    const std::string metaName = storeKey(meta);
    for (const auto& [name, entries] : m->carried)
        for (const StoredEntry& entry : entries) {
            if (name == metaName)
                if (const auto* text = std::get_if<std::string>(&entry.key);
                    text && m->meta.count(*text))
                    continue;
            const std::string value = inWrittenForm(entry.text) ? std::string(entry.text.view())
                                                                : parseStored(entry.text).dump();
            RecordFile::appendRecordLine(m->text, name, entry.key, value);
        }
    for (const auto& [key, value] : m->meta)
        RecordFile::appendRecordLine(m->text, metaName, Key{key}, value.dump());
    // Reading the lines back takes about a third of the time of writing them out.
    m->file = m->old->file->replacementFrom(std::move(m->text));
    if (progress) progress(0.3);
    m->old->file->replaceWith(*m->file, [&](double share) {
        if (progress) progress(0.3 + 0.7 * share);
    });
    m->written = true;
}

void Replacement::putInPlace() {
    if (!m->written || m->placed) throw std::logic_error("Db::Replacement put in place twice");
    m->placed = true;
    State& s = state();
    if (s.replacing == this) s.replacing = nullptr;
    // Snapshots taken before go on reading the old file, which they hold.
    auto fresh = std::make_shared<Snapshot::Shared>();
    fresh->file = std::move(m->file);
    s.live = std::move(fresh);
    s.opened = ++s.clock;
    // The old file's bytes and index are a whole shop's worth of memory to give back: that is
    // done on a thread of its own (nothing else uses them but snapshots, which hold their own).
    std::thread([old = std::move(m->old)]() mutable { old.reset(); }).detach();
    loadSettings();
    if (s.dataChangedHook) s.dataChangedHook();
}

// --- the change counter ---

void Tick::raise() {
    ++m_value;
    emit changed(m_value);
}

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
