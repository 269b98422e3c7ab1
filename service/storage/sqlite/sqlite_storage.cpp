// The SQLite back-end: one file in WAL mode with every commit synced to disk. One connection
// writes for the whole process, so write transactions run one at a time; reads run on
// connections of their own, each over the last committed state, beside the writes.
#include "sqlite_storage.h"

#include <memory>
#include <mutex>
#include <stdexcept>
#include <unordered_map>
#include <vector>

#include <sqlite3.h>

namespace service {

namespace {

// One connection with the statements prepared on it, each kept for its next use: parsing a
// statement costs more than running one of these. Used by one thread at a time.
struct Connection {
    // Takes over an open handle: the destructor closes it, and copying is off so that it is closed
    // once.
    explicit Connection(sqlite3* handle) : db(handle) {}
    ~Connection() {
        // Statements go before the handle, because sqlite3_close refuses to close a connection
        // that still has unfinalized ones.
        for (const auto& [sql, statement] : statements)
            sqlite3_finalize(statement);
        sqlite3_close(db);
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    sqlite3* db;
    // The key is the pointer, not the characters, so the SQL must be a string literal or other
    // text that lives as long as the connection. A reused buffer would find the statement of the
    // text that stood there before.
    std::unordered_map<const char*, sqlite3_stmt*> statements;  // by the text's address
};

// One prepared statement; values are always bound, never spliced into the SQL text.
class Statement {
public:
    // Looks the statement up on the connection and prepares it on first use. Two live Statement
    // objects with the same text on one connection would share a cursor and bindings, so one must
    // end before the next begins.
    Statement(Connection& connection, const char* sql) : m_db(connection.db) {
        auto& kept = connection.statements[sql];
        if (!kept && sqlite3_prepare_v3(m_db, sql, -1, SQLITE_PREPARE_PERSISTENT, &kept, nullptr) !=
                         SQLITE_OK) {
            // Drops the empty entry the lookup just made, so the map holds prepared statements and
            // no nulls. The reference kept is dead from here on.
            connection.statements.erase(sql);
            fail();
        }
        m_stmt = kept;
    }
    // The prepared statement stays in the connection for its next use. The reset ends a read that
    // was left halfway, which would otherwise keep its snapshot open, and clearing the bindings
    // frees the copied texts, which a reset alone leaves in place.
    ~Statement() {
        sqlite3_reset(m_stmt);
        sqlite3_clear_bindings(m_stmt);
    }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Parameters count from 1, while the columns read below count from 0. SQLITE_TRANSIENT makes
    // SQLite copy the text at once, so a temporary may be bound: write() binds one that is gone
    // before step() runs.
    Statement& bind(int index, const std::string& text) {
        check(sqlite3_bind_text(m_stmt, index, text.data(), static_cast<int>(text.size()),
                                SQLITE_TRANSIENT));
        return *this;
    }
    Statement& bind(int index, std::int64_t value) {
        check(sqlite3_bind_int64(m_stmt, index, value));
        return *this;
    }
    // True while there is a row to read.
    bool step() {
        // A statement that returns no rows does its whole work in this one call and gives false.
        // Errors such as a broken constraint or a full disk surface here as StorageError.
        const int rc = sqlite3_step(m_stmt);
        if (rc == SQLITE_ROW) return true;
        if (rc != SQLITE_DONE) fail();
        return false;
    }
    std::int64_t integer(int column) const { return sqlite3_column_int64(m_stmt, column); }
    std::string text(int column) const {
        // The text is fetched before its length, so the byte count belongs to the UTF-8 form just
        // read. NULL becomes an empty string, and the explicit length keeps zero bytes inside the
        // text.
        const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
        return bytes ? std::string(bytes,
                                   static_cast<std::size_t>(sqlite3_column_bytes(m_stmt, column)))
                     : std::string();
    }

private:
    void check(int rc) const {
        if (rc != SQLITE_OK) fail();
    }
    // sqlite3_errmsg tells of the latest call on the connection, so this must come before another
    // call on it. The exception keeps its own copy of the message.
    [[noreturn]] void fail() const { throw StorageError(sqlite3_errmsg(m_db)); }

    sqlite3* m_db;
    sqlite3_stmt* m_stmt = nullptr;
};

// Runs one or more statements separated by semicolons and stops at the first that fails. It
// bypasses the kept statements, and suits SQL without values or rows to read.
void exec(Connection& connection, const char* sql) {
    sqlite3* db = connection.db;
    char* message = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
        // The message belongs to SQLite and must be released with sqlite3_free, so it is copied
        // before the throw.
        const std::string text = message ? message : "SQLite error";
        sqlite3_free(message);
        throw StorageError(text);
    }
}

// Runs at every start, so each statement has to be harmless on an existing database; a changed
// column here does not alter a table that is already there. A record has one row, which moves to a
// new seq at each write and stays as a mark when deleted. The two indexes serve the change queries
// by shop and by store.
const char* const schema = R"sql(
CREATE TABLE IF NOT EXISTS shops (
  shop TEXT PRIMARY KEY,
  salt TEXT NOT NULL,
  hash TEXT NOT NULL,
  iterations INTEGER NOT NULL,
  next_device INTEGER NOT NULL,
  seq INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS devices (
  shop TEXT NOT NULL,
  device INTEGER NOT NULL,
  name TEXT NOT NULL,
  applied INTEGER NOT NULL,
  PRIMARY KEY (shop, device)
);
CREATE TABLE IF NOT EXISTS records (
  shop TEXT NOT NULL,
  store TEXT NOT NULL,
  id INTEGER NOT NULL,
  seq INTEGER NOT NULL,
  deleted INTEGER NOT NULL,
  body TEXT NOT NULL,
  PRIMARY KEY (shop, store, id)
);
CREATE INDEX IF NOT EXISTS records_by_seq ON records (shop, seq);
CREATE INDEX IF NOT EXISTS records_by_store_seq ON records (shop, store, seq);
CREATE TABLE IF NOT EXISTS known_keys (
  shop TEXT PRIMARY KEY,
  digest TEXT NOT NULL
);
)sql";

// Works inside a transaction that inShop or readShop has already begun, and neither commits nor
// rolls back itself. Each query is bound to the shop it was made for, so a body cannot reach
// another shop's rows.
class SqliteTxn final : public ShopTxn {
public:
    SqliteTxn(Connection& connection, std::string shop, bool readOnly)
        : m_db(connection), m_shop(std::move(shop)), m_readOnly(readOnly) {}

    std::optional<StoredRecord> record(const std::string& store, std::int64_t id) override {
        Statement q(m_db, "SELECT deleted, body FROM records WHERE shop=? AND store=? AND id=?");
        q.bind(1, m_shop).bind(2, store).bind(3, id);
        // No row means the record was never written; a deleted one still comes back, with its flag
        // set and an empty body.
        if (!q.step()) return std::nullopt;
        return StoredRecord{q.integer(0) != 0, q.text(1)};
    }

    void write(const std::string& store, std::int64_t id,
               const std::optional<std::string>& body) override {
        refuseWrite();
        // Taking the number and storing the record share the caller's transaction, so a rollback
        // gives the number back. With seq at 7, this write returns 8, the record's row moves to 8,
        // and its former number is no longer found in records.
        Statement next(m_db, "UPDATE shops SET seq = seq + 1 WHERE shop=? RETURNING seq");
        next.bind(1, m_shop);
        if (!next.step()) throw StorageError("the shop disappeared");
        const std::int64_t seq = next.integer(0);
        // Runs the update to its end, since the statement object lives on until the method returns
        // and would otherwise still be active during the insert.
        while (next.step()) {
        }
        Statement up(m_db,
                     "INSERT INTO records (shop, store, id, seq, deleted, body) "
                     "VALUES (?, ?, ?, ?, ?, ?) ON CONFLICT (shop, store, id) DO UPDATE SET "
                     "seq = excluded.seq, deleted = excluded.deleted, body = excluded.body");
        up.bind(1, m_shop).bind(2, store).bind(3, id).bind(4, seq);
        // The body column is NOT NULL, so a deletion stores an empty text beside deleted = 1.
        up.bind(5, std::int64_t{body ? 0 : 1}).bind(6, body.value_or(std::string()));
        up.step();
    }

    std::optional<std::int64_t> applied(std::int64_t device) override {
        Statement q(m_db, "SELECT applied FROM devices WHERE shop=? AND device=?");
        q.bind(1, m_shop).bind(2, device);
        if (!q.step()) return std::nullopt;
        return q.integer(0);
    }

    // Stores n as given, without comparing it to the old value; the caller must not let it go
    // down. For an unknown device no row matches and nothing happens.
    void setApplied(std::int64_t device, std::int64_t n) override {
        refuseWrite();
        Statement q(m_db, "UPDATE devices SET applied=? WHERE shop=? AND device=?");
        q.bind(1, n).bind(2, m_shop).bind(3, device);
        q.step();
    }

    // A record appears once, at its latest number: written at 3 and again at 5, it comes back for
    // since = 2 as a single change with seq 5. Numbers may therefore be missing between two
    // results.
    std::vector<SequencedChange> changesAfter(std::int64_t since, std::size_t limit) override {
        Statement q(m_db,
                    "SELECT store, id, deleted, body, seq FROM records "
                    "WHERE shop=? AND seq>? ORDER BY seq LIMIT ?");
        q.bind(1, m_shop).bind(2, since).bind(3, static_cast<std::int64_t>(limit));
        std::vector<SequencedChange> out;
        while (q.step())
            out.push_back({q.text(0), q.integer(1), q.integer(2) != 0, q.text(3), q.integer(4)});
        return out;
    }

    std::vector<SequencedChange> changesOf(const std::string& store, std::int64_t since) override {
        Statement q(m_db,
                    "SELECT store, id, deleted, body, seq FROM records "
                    "WHERE shop=? AND store=? AND seq>? ORDER BY seq");
        q.bind(1, m_shop).bind(2, store).bind(3, since);
        std::vector<SequencedChange> out;
        while (q.step())
            out.push_back({q.text(0), q.integer(1), q.integer(2) != 0, q.text(3), q.integer(4)});
        return out;
    }

    std::vector<std::pair<std::int64_t, std::string>> records(const std::string& store) override {
        Statement q(m_db,
                    "SELECT id, body FROM records WHERE shop=? AND store=? AND deleted=0 "
                    "ORDER BY id");
        q.bind(1, m_shop).bind(2, store);
        std::vector<std::pair<std::int64_t, std::string>> out;
        while (q.step())
            out.emplace_back(q.integer(0), q.text(1));
        return out;
    }

    // Deletion marks keep their rows, so the key of a deleted record still counts. An aggregate
    // without GROUP BY yields exactly one row, which is why the result of step() needs no check.
    std::int64_t highestKey(const std::string& store) override {
        Statement q(m_db, "SELECT COALESCE(MAX(id), 0) FROM records WHERE shop=? AND store=?");
        q.bind(1, m_shop).bind(2, store);
        q.step();
        return q.integer(0);
    }

    std::int64_t lastSequence() override {
        Statement q(m_db, "SELECT seq FROM shops WHERE shop=?");
        q.bind(1, m_shop);
        return q.step() ? q.integer(0) : 0;
    }

    std::int64_t lastChangeOf(const std::string& store) override {
        Statement q(m_db, "SELECT COALESCE(MAX(seq), 0) FROM records WHERE shop=? AND store=?");
        q.bind(1, m_shop).bind(2, store);
        return q.step() ? q.integer(0) : 0;
    }

private:
    // Runs before any SQL. A logic_error rather than a StorageError, because a write here is a
    // mistake in the calling code and not a failure of the database.
    void refuseWrite() const {
        if (m_readOnly) throw std::logic_error("a write in a read-only shop transaction");
    }

    Connection& m_db;
    std::string m_shop;
    bool m_readOnly;
};

std::unique_ptr<Connection> openConnection(const std::string& path, int flags) {
    // Counting memory takes a lock of the whole library on every allocation, which the threads
    // would queue on. It can only be turned off before the library starts.
    static std::once_flag quiet;
    // Must run before the first open in the process, because opening a connection initializes the
    // library.
    std::call_once(quiet, [] { sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0); });
    sqlite3* db = nullptr;
    // NOMUTEX leaves out SQLite's own lock per connection. The callers make up for it: m_mutex
    // guards the writer, and a reader is out of the pool while a thread uses it.
    if (sqlite3_open_v2(path.c_str(), &db, flags | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
        const std::string message = db ? sqlite3_errmsg(db) : "cannot open";
        // A failed open usually still hands back a handle, which has to be closed; its message is
        // copied first.
        sqlite3_close(db);
        throw StorageError("Cannot open " + path + ": " + message);
    }
    // Waits up to 10 seconds for a lock held by another connection before the call fails as busy.
    sqlite3_busy_timeout(db, 10000);
    return std::make_unique<Connection>(db);
}

class SqliteStorage final : public Storage {
public:
    explicit SqliteStorage(const std::string& path)
        : m_path(path),
          m_writer(openConnection(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)),
          m_db(*m_writer) {
        // WAL with FULL sync: a committed batch survives a power cut. WAL also lets the readers
        // see the last commit while a write goes on.
        exec(m_db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; PRAGMA foreign_keys=ON;");
        exec(m_db, schema);
    }

    std::optional<Credentials> credentials(const std::string& shop) override {
        std::optional<Credentials> out;
        read([&](Connection& db) {
            Statement q(db, "SELECT salt, hash, iterations FROM shops WHERE shop=?");
            q.bind(1, shop);
            if (q.step()) out = Credentials{q.text(0), q.text(1), static_cast<int>(q.integer(2))};
        });
        return out;
    }

    bool createShop(const std::string& shop, const Credentials& c) override {
        // Declared before the statement, so the statement is reset before the lock is released. A
        // single statement commits by itself and needs no transact().
        std::lock_guard lock(m_mutex);
        Statement q(m_db,
                    "INSERT INTO shops (shop, salt, hash, iterations, next_device, seq) "
                    "VALUES (?, ?, ?, ?, 1, 0) ON CONFLICT (shop) DO NOTHING");
        q.bind(1, shop).bind(2, c.salt).bind(3, c.hash).bind(4, std::int64_t{c.iterations});
        q.step();
        // One changed row means the shop was inserted, zero that it existed and was left alone.
        // The lock keeps another thread's write from changing the count in between.
        return sqlite3_changes(m_db.db) == 1;
    }

    bool knownKey(const std::string& shop, const std::string& digest) override {
        bool known = false;
        read([&](Connection& db) {
            Statement q(db, "SELECT 1 FROM known_keys WHERE shop=? AND digest=?");
            q.bind(1, shop).bind(2, digest);
            known = q.step();
        });
        return known;
    }

    void rememberKey(const std::string& shop, const std::string& digest) override {
        std::lock_guard lock(m_mutex);
        // The shop is the primary key, so a shop has one digest and a new one replaces the old,
        // which knownKey then no longer finds.
        Statement q(m_db,
                    "INSERT INTO known_keys (shop, digest) VALUES (?, ?) "
                    "ON CONFLICT (shop) DO UPDATE SET digest = excluded.digest");
        q.bind(1, shop).bind(2, digest);
        q.step();
    }

    std::optional<Joined> addDevice(const std::string& shop, const std::string& name) override {
        std::optional<Joined> joined;
        transact([&] {
            // The row is raised first and the former value returned: with next_device at 4 it
            // stores 5 and gives out 4. A new shop starts at 1.
            Statement next(m_db,
                           "UPDATE shops SET next_device = next_device + 1 WHERE shop=? "
                           "RETURNING next_device - 1");
            next.bind(1, shop);
            // Without a shop row nothing was changed; the empty transaction commits and joined
            // stays empty.
            if (!next.step()) return;
            const std::int64_t device = next.integer(0);
            while (next.step()) {
            }
            Statement add(m_db,
                          "INSERT INTO devices (shop, device, name, applied) VALUES (?, ?, ?, 0)");
            add.bind(1, shop).bind(2, device).bind(3, name);
            add.step();
            Statement data(m_db,
                           "SELECT EXISTS (SELECT 1 FROM records WHERE shop=? AND deleted=0)");
            data.bind(1, shop);
            data.step();
            joined = Joined{device, data.integer(0) != 0};
        });
        return joined;
    }

    bool inShop(const std::string& shop, const std::function<void(ShopTxn&)>& body) override {
        bool found = false;
        transact([&] {
            {
                // The inner braces end this query before body runs, so it is not left open during
                // the shop's work.
                Statement exists(m_db, "SELECT 1 FROM shops WHERE shop=?");
                exists.bind(1, shop);
                if (!exists.step()) return;
            }
            found = true;
            SqliteTxn txn(m_db, shop, false);
            // Runs with m_mutex held, which is not recursive: body must go through txn and not
            // call a writing method of this storage, or it would wait for itself.
            body(txn);
        });
        return found;
    }

    bool readShop(const std::string& shop, const std::function<void(ShopTxn&)>& body) override {
        bool found = false;
        read([&](Connection& db) {
            // The snapshot starts with the first read and holds until the end.
            exec(db, "BEGIN");
            try {
                {
                    Statement exists(db, "SELECT 1 FROM shops WHERE shop=?");
                    exists.bind(1, shop);
                    found = exists.step();
                }
                if (found) {
                    SqliteTxn txn(db, shop, true);
                    body(txn);
                }
                // Nothing was written, so this just ends the snapshot and leaves the reader ready
                // for its next BEGIN.
                exec(db, "COMMIT");
            } catch (...) {
                // The result is ignored so that the first error is the one passed on. The rollback
                // matters because the connection returns to the pool and must not carry an open
                // transaction.
                sqlite3_exec(db.db, "ROLLBACK", nullptr, nullptr, nullptr);
                throw;
            }
        });
        return found;
    }

private:
    template <typename F>
    void transact(F&& body) {
        std::lock_guard lock(m_mutex);
        // IMMEDIATE takes the write lock at the start, so a body that reads and then writes cannot
        // find midway that another process has changed the database since its read.
        exec(m_db, "BEGIN IMMEDIATE");
        try {
            body();
            // A failed commit also lands in the catch below and is rolled back.
            exec(m_db, "COMMIT");
        } catch (...) {
            sqlite3_exec(m_db.db, "ROLLBACK", nullptr, nullptr, nullptr);
            throw;
        }
    }

    // Runs body on a reader connection of its own; one is opened when none is free.
    template <typename F>
    void read(F&& body) {
        std::unique_ptr<Connection> reader;
        {
            // The lock covers the pool alone; opening a connection and running body happen outside
            // it, so reads do not wait for each other here.
            std::lock_guard lock(m_readersMutex);
            if (!m_readers.empty()) {
                reader = std::move(m_readers.back());
                m_readers.pop_back();
            }
        }
        if (!reader) {
            reader = openConnection(m_path, SQLITE_OPEN_READWRITE);
            exec(*reader, "PRAGMA query_only=1");
        }
        try {
            body(*reader);
        } catch (...) {
            giveBack(std::move(reader));
            throw;
        }
        giveBack(std::move(reader));
    }

    void giveBack(std::unique_ptr<Connection> reader) {
        std::lock_guard lock(m_readersMutex);
        // Beyond the limit the connection is closed instead of kept. With 20 reads at once, 20
        // connections are open; 16 stay for later and 4 are closed.
        if (m_readers.size() < maxIdleReaders) m_readers.push_back(std::move(reader));
    }

    static constexpr std::size_t maxIdleReaders = 16;
    std::string m_path;
    std::unique_ptr<Connection> m_writer;
    // Refers to *m_writer, so it must be declared after it: members are initialized in the order
    // of declaration.
    Connection& m_db;
    std::mutex m_mutex;  // the writer connection
    std::mutex m_readersMutex;
    std::vector<std::unique_ptr<Connection>> m_readers;
};

}  // namespace

std::unique_ptr<Storage> openSqlite(const std::string& path) {
    return std::make_unique<SqliteStorage>(path);
}

}  // namespace service
