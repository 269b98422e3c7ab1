// The database file: a JSON-lines log of record states, held in memory as the text of each record.
//
// Line 1 is the header {"version":1,"<format word>":1}; every further line is one record state,
// {"key":K,"store":"S","value":V} or {"key":K,"deleted":true,"store":"S"}, and the last line for a
// store and key wins. A transaction that changes several records is preceded by a marker line in
// the default store, {"key":"~txn","value":N}, that says how many lines belong to it: a cut-off
// tail of the file then drops the whole unfinished transaction instead of half of it. Markers are
// not counted as lines by the rewrite rule, and a rewrite leaves none behind.
//
// Records are kept as the JSON text of their value (pointing into the bytes read at open, or into
// the lines that commits appended) and parsed into a Record only when read, so the memory held is
// about the size of the file. A few fields are indexed so that filters on them need not parse the
// whole store. A rewrite of a large file runs on a worker thread from a copy of the record list;
// the transactions committed meanwhile are appended to the new file before it replaces the old.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <variant>
#include <vector>

#include <QString>

#include "errors.h"
#include "store/record.h"

// The JSON text of one stored value. The bytes belong to the RecordFile and never move.
struct StoredText {
    const char* data = nullptr;
    std::uint32_t size = 0;
    // The text is exactly what Record::dump() writes for its value, so a rewrite may copy it.
    bool canonical = false;
    // Parsed by nlohmann::json itself: the text holds something the fast reader would give back
    // differently (a "-0", which nlohmann reads as a signed whole number).
    bool slowParse = false;
    // The value itself, for a line only nlohmann::json could read; the text is then its dump(),
    // which does not always read back the same (again "-0").
    const Record* exact = nullptr;
    std::string_view view() const { return {data, size}; }
};

struct StoredEntry {
    Key key;
    StoredText text;
};

// The parsed copy of a stored value.
Record parseStored(const StoredText& text);
// The same without one member of a map (the value itself when it is no map), as if it had never
// been there: a big member is then neither copied nor held.
Record parseStoredWithout(const StoredText& text, std::string_view member);
// Whether the text is exactly what Record::dump() writes for the value it holds, so that a
// writer may copy it instead of parsing it and writing it again.
bool inWrittenForm(const StoredText& text);

// The value of an indexed field as the index orders it: numbers (as doubles) before texts.
using IndexValue = std::variant<double, std::string>;

// What a record holds in an indexed field: nothing the index orders (absent), a value, or a value
// the index can't place exactly (a whole number beyond the int64 range), which makes the record a
// candidate for every condition on that field.
struct FieldValue {
    enum class Kind { Absent, Value, Always } kind = Kind::Absent;
    IndexValue value;
};
// By field, in the order of RecordFile::indexedFields(); fixed in size, so that reading a line's
// fields allocates nothing.
inline constexpr std::size_t indexedFieldCount = 4;
using FieldValues = std::array<FieldValue, indexedFieldCount>;

// Records of one store by the value of one field. Records whose field is not a number or a text
// are not in it; those whose value the index can't order exactly are always candidates.
//
// What open reads goes into one sorted list of the records under whole-number keys (a set of a
// node per record would hold twice as much, and cost an allocation each); what later commits
// change is kept beside it, as the items they added and the items of the list they took away.
struct FieldIndex {
    using Item = std::pair<IndexValue, Key>;
    // An item of the list: a whole-number key.
    struct Listed {
        IndexValue value;
        std::int64_t key = 0;
    };
    std::vector<Listed> sorted;
    std::set<Item> added;
    std::set<Item> removed;
    std::set<Key> always;

    void insert(Item item);
    void erase(const Item& item);
    // Calls `visit` with the key of every item from `lowest` (none: the first) while its value
    // is at most `highest` (none: to the end), in no particular order.
    template <typename Visit>
    void visitRange(const std::optional<IndexValue>& lowest,
                    const std::optional<IndexValue>& highest, Visit visit) const;

    // While open reads the file: items go to the end of the list unsorted, and those of records
    // replaced meanwhile to `dropped`; finishLoad() then sorts the list and takes them out.
    void loadItem(IndexValue value, const Key& key);
    void dropAtLoad(const IndexValue& value, const Key& key);
    void finishLoad();
    std::vector<Listed> dropped;
};

// The keys whose indexed field may satisfy a condition: a range of values, both ends optional
// and inclusive. The caller still checks each record.
struct IndexRange {
    std::optional<IndexValue> lowest;
    std::optional<IndexValue> highest;
};

struct StoreData;

// The records of a store in key order, parsed as they are visited.
class StoredRecords {
public:
    class iterator {
    public:
        using value_type = std::pair<const Key, Record>;
        using difference_type = std::ptrdiff_t;
        explicit iterator(const StoredEntry* at) : m_at(at) {}
        value_type operator*() const { return {m_at->key, parseStored(m_at->text)}; }
        iterator& operator++() {
            ++m_at;
            return *this;
        }
        bool operator==(const iterator& other) const { return m_at == other.m_at; }

    private:
        const StoredEntry* m_at;
    };

    explicit StoredRecords(const StoreData& data) : m_data(data) {}
    iterator begin() const;
    iterator end() const;
    std::size_t size() const;
    bool empty() const { return size() == 0; }
    // Every record parsed, for comparisons.
    operator std::map<Key, Record>() const;

private:
    const StoreData& m_data;
};

struct StoreData {
    StoreData() = default;
    StoreData(const StoreData&) = delete;
    StoreData& operator=(const StoreData&) = delete;

    // The live records, ascending by key.
    std::vector<StoredEntry> entries;
    // Highest whole-number key this store has held since the file was last rewritten; automatic
    // keys continue after it.
    std::int64_t highestKey = 0;
    // Keys whose latest line is a deletion: a later line for them is obsolete too.
    std::set<Key> deleted;
    // By indexed field name.
    std::map<std::string, FieldIndex, std::less<>> indexes;
    StoredRecords records{*this};

    const StoredEntry* find(const Key& key) const;
};

// One change of a transaction: a new value, or none for a deletion.
struct Change {
    std::string store;
    Key key;
    std::optional<Record> value;
};

// Something open found wrong with the file, by line number (1 is the header).
struct FileProblem {
    std::int64_t line = 0;
    QString text;
};

class RecordFile {
public:
    enum class Mode { ReadWrite, ReadOnly };

    // The word this program writes into the header; any single word with the value 1 is read.
    static constexpr const char* formatWord = "zelmar";
    // Name of the default store, whose lines carry no "store".
    static constexpr const char* defaultStore = "";
    // Fields indexed in every store: the day of bills, purchases and expenses, the product and
    // barcode by which variants are looked up, and the bill number that is never given twice.
    static const std::array<std::string, indexedFieldCount>& indexedFields();

    // Opens the file, creating it (and its folder) in ReadWrite mode when it is missing. In
    // ReadWrite mode an open that found unreadable lines, a bad header or a cut-off tail repairs
    // the file at once; unreadable lines are first copied to the file name + ".unreadable".
    // ReadWrite takes the lock of the file (the file name + ".lock") for as long as this object
    // writes it, so a file has one writer at a time, in this process or any other: a second
    // ReadWrite open is refused. ReadOnly takes no lock and never writes. Throws OpenError.
    static std::unique_ptr<RecordFile> open(const QString& path, Mode mode = Mode::ReadWrite);
    ~RecordFile();
    // Stops writing for good and lets the lock go, so the file can be opened for writing again,
    // while what was read stays readable (a snapshot taken before a reopen still reads it).
    void release();
    RecordFile(const RecordFile&) = delete;
    RecordFile& operator=(const RecordFile&) = delete;

    const std::map<std::string, StoreData>& stores() const { return m_stores; }
    const StoreData* store(const std::string& name) const;
    // A parsed copy of the stored value.
    std::optional<Record> find(const std::string& store, const Key& key) const;
    // The keys, ascending, of the records whose indexed field may lie in the range; none when
    // the field is not indexed.
    std::optional<std::vector<Key>> candidates(const std::string& store, const std::string& field,
                                               const IndexRange& range) const;

    // Appends the changes as one transaction, on disk before it returns, then applies them.
    // Throws std::runtime_error when the file can't be written; then nothing is applied and the
    // file is as before.
    void commit(const std::vector<Change>& changes);

    // Rewrites the file with one line per live record (crash-safe: temp file, rename), now.
    void compact();

    // A whole new file to take this one's place (a restore that replaces every record): its
    // text, replacementStart() followed by record lines as appendRecordLine() writes them, read
    // as open() reads a file. Nothing is written yet and this file is not touched, so any thread
    // may make it. Throws OpenError when the lines do not read back whole.
    std::unique_ptr<RecordFile> replacementFrom(std::string text) const;
    // The header line that such a text starts with.
    static std::string replacementStart();
    // One record line of such a file: the key, the store and the value's JSON text.
    static void appendRecordLine(std::string& out, const std::string& store, const Key& key,
                                 std::string_view valueText);
    // Writes the replacement beside this file, synced, and renames it over this one, handing it
    // this file's write lock: from then on the replacement is the file, and this one writes
    // nothing (what it read stays readable). Any thread, while nothing else uses this file;
    // `progress` hears the share written so far. Throws OpenError, leaving this file as it was,
    // when the new file can't be written.
    void replaceWith(RecordFile& fresh, const std::function<void(double)>& progress);
    // Stops a rewrite running in the background and forgets it.
    void stopRewrite() { cancelRewrite(); }
    // A file at least this big is rewritten on a worker thread when the rewrite rule calls for
    // it; a smaller one at once, inside the commit.
    void setBackgroundRewriteFrom(std::int64_t bytes) { m_backgroundFrom = bytes; }
    bool rewriteRunning() const { return m_rewrite != nullptr; }
    // Whether a background rewrite has written all it will: the next commit puts it in place.
    bool rewriteReady() const;
    // For tests: called on a background rewrite's thread before each piece it writes, with
    // whether it still gives way to every other writer of the disk. A test that holds it there
    // while it commits makes a busy disk that serves such a writer only now and then.
    void setRewritePieceHook(std::function<void(bool givingWay)> hook) {
        m_rewritePieceHook = std::move(hook);
    }
    // Waits for a rewrite running in the background and puts its file in place. Commits do the
    // same, without waiting, once it has finished.
    void finishRewrite();

    const QString& path() const { return m_path; }
    const std::vector<FileProblem>& problems() const { return m_problems; }
    // Record lines in the file (markers and header not counted) and those of them replaced later.
    std::int64_t lineCount() const { return m_lines; }
    std::int64_t obsoleteCount() const { return m_obsolete; }
    std::int64_t byteCount() const { return m_bytes; }
    // How many times a rewritten file has taken this one's place since it was opened.
    std::int64_t rewriteCount() const { return m_rewrites; }
    // Lines and bytes of a cut-off tail that open left out (an unfinished transaction).
    std::int64_t droppedTailBytes() const { return m_droppedTailBytes; }
    // Unreadable lines that open found (and, in ReadWrite mode, set aside).
    std::size_t unreadableCount() const { return m_unreadable.size(); }

private:
    struct Rewrite;
    struct Staged;

    RecordFile();
    void load(const char* content, std::size_t size);
    void readLines(const char* content, std::size_t size);
    void apply(const std::string& store, const Key& key, const StoredText* text,
               const FieldValues& fields);
    bool rewriteDue() const;
    void maybeRewrite();
    void startRewrite();
    // What finishing a rewrite did: nothing yet, put the new file in place, or that and wrote
    // the commit's lines into it.
    enum class Swap { None, Swapped, SwappedWithLines };
    // A commit that finds the rewrite done hands its lines over: they follow the tail in the
    // new file, so that one sync makes both durable.
    Swap finishRewrite(bool wait, std::string_view commitLines = {});
    void cancelRewrite();
    // The rewrite; `replaced` tells, also when it throws, whether the new file took the old one's
    // place.
    void compact(bool& replaced);
    void takeLock();
    void openForAppend();
    void writeFresh();
    void repairAfterLoad();
    StoredText keep(std::string text);

    QString m_path;
    Mode m_mode = Mode::ReadWrite;
    int m_fd = -1;
    int m_lockFd = -1;
    std::map<std::string, StoreData> m_stores;
    // The store apply() last changed (map nodes never move).
    StoreData* m_lastStore = nullptr;
    std::string m_lastStoreName;
    std::vector<FileProblem> m_problems;
    std::vector<std::string> m_unreadable;
    bool m_headerSound = true;
    // While load() reads the file: the indexes are built in one go at its end.
    bool m_loading = false;
    bool m_compactFailed = false;
    std::int64_t m_lines = 0;
    std::int64_t m_obsolete = 0;
    std::int64_t m_bytes = 0;
    std::int64_t m_goodEnd = 0;
    std::int64_t m_droppedTailBytes = 0;
    std::int64_t m_rewrites = 0;
    std::int64_t m_backgroundFrom = 8 << 20;
    // The bytes read at open and the texts of later commits; stored texts point into them.
    std::unique_ptr<char[]> m_content;
    std::vector<std::unique_ptr<std::string>> m_kept;
    std::vector<std::unique_ptr<Record>> m_exact;
    // The file's committed size, as the rewrite worker may read it.
    std::atomic<std::int64_t> m_published{0};
    // Raised while a commit writes and syncs, which a background rewrite lets go first.
    std::atomic<int> m_committing{0};
    std::unique_ptr<Rewrite> m_rewrite;
    std::function<void(bool)> m_rewritePieceHook;
    std::thread m_closer;
};
