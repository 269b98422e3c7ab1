// The database file: a JSON-lines log of record states, held whole in memory.
//
// Line 1 is the header {"version":1,"<format word>":1}; every further line is one record state,
// {"key":K,"store":"S","value":V} or {"key":K,"deleted":true,"store":"S"}, and the last line for a
// store and key wins. A transaction that changes several records is preceded by a marker line in
// the default store, {"key":"~txn","value":N}, that says how many lines belong to it: a cut-off
// tail of the file then drops the whole unfinished transaction instead of half of it. Markers are
// not counted as lines by the rewrite rule, and a rewrite leaves none behind.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include <QString>

#include "record.h"

// The file could not be opened; the message says why.
class OpenError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct StoreData {
    std::map<Key, Record> records;
    // Highest whole-number key this store has held since the file was last rewritten; automatic
    // keys continue after it.
    std::int64_t highestKey = 0;
    // Keys whose latest line is a deletion: a later line for them is obsolete too.
    std::set<Key> deleted;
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

    // Opens the file, creating it (and its folder) in ReadWrite mode when it is missing. In
    // ReadWrite mode an open that found unreadable lines, a bad header or a cut-off tail repairs
    // the file at once; unreadable lines are first copied to the file name + ".unreadable".
    // ReadOnly never writes. Throws OpenError.
    static std::unique_ptr<RecordFile> open(const QString& path, Mode mode = Mode::ReadWrite);
    ~RecordFile();
    RecordFile(const RecordFile&) = delete;
    RecordFile& operator=(const RecordFile&) = delete;

    const std::map<std::string, StoreData>& stores() const { return m_stores; }
    const StoreData* store(const std::string& name) const;
    const Record* find(const std::string& store, const Key& key) const;

    // Appends the changes as one transaction, on disk before it returns, then applies them.
    // Throws std::runtime_error when the file can't be written; then nothing is applied and the
    // file is as before.
    void commit(const std::vector<Change>& changes);

    // Rewrites the file with one line per live record (crash-safe: temp file, rename).
    void compact();

    const QString& path() const { return m_path; }
    const std::vector<FileProblem>& problems() const { return m_problems; }
    // Record lines in the file (markers and header not counted) and those of them replaced later.
    std::int64_t lineCount() const { return m_lines; }
    std::int64_t obsoleteCount() const { return m_obsolete; }
    std::int64_t byteCount() const { return m_bytes; }
    // Lines and bytes of a cut-off tail that open left out (an unfinished transaction).
    std::int64_t droppedTailBytes() const { return m_droppedTailBytes; }

private:
    RecordFile() = default;
    void load(const std::string& content);
    void apply(Change&& change);
    void apply(const Change& change);
    bool rewriteDue() const;
    void openForAppend();
    void writeFresh();
    void repairAfterLoad(const std::string& content);

    QString m_path;
    Mode m_mode = Mode::ReadWrite;
    int m_fd = -1;
    std::map<std::string, StoreData> m_stores;
    std::vector<FileProblem> m_problems;
    std::vector<std::string> m_unreadable;
    bool m_headerSound = true;
    bool m_compactFailed = false;
    std::int64_t m_lines = 0;
    std::int64_t m_obsolete = 0;
    std::int64_t m_bytes = 0;
    std::int64_t m_goodEnd = 0;
    std::int64_t m_droppedTailBytes = 0;
};
