// The PostgreSQL back-end: a small pool of connections; a shop's transaction first locks the
// shop's row, so the shop's requests are applied one at a time even when several service
// processes share the database. Reads take no lock: a read-only snapshot sees the shop as its
// last commit left it.
#include "postgres_storage.h"

#include <condition_variable>
#include <mutex>
#include <stdexcept>

#include <pqxx/pqxx>

namespace service {

namespace {

// Keeps shops, devices, records and key digests in PostgreSQL tables. A call on PgStorage goes
// through run, which takes a connection from the pool, opens a transaction, calls the given body
// and commits. For work inside one shop, inShop and readShop wrap that transaction in a PgTxn that
// exists only while the caller's body runs. Every record written takes the next number of its
// shop's seq counter, and the change queries select and sort by that number. The idle connections
// are shared between threads under m_mutex.
const char* const schema = R"sql(
CREATE TABLE IF NOT EXISTS shops (
  shop TEXT PRIMARY KEY,
  salt TEXT NOT NULL,
  hash TEXT NOT NULL,
  iterations INTEGER NOT NULL,
  next_device BIGINT NOT NULL,
  seq BIGINT NOT NULL
);
CREATE TABLE IF NOT EXISTS devices (
  shop TEXT NOT NULL,
  device BIGINT NOT NULL,
  name TEXT NOT NULL,
  applied BIGINT NOT NULL,
  PRIMARY KEY (shop, device)
);
CREATE TABLE IF NOT EXISTS records (
  shop TEXT NOT NULL,
  store TEXT NOT NULL,
  id BIGINT NOT NULL,
  seq BIGINT NOT NULL,
  deleted BOOLEAN NOT NULL,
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

// Record bodies are kept as TEXT, not jsonb: devices compare the JSON text, so member order
// and number forms must come back exactly as they were sent.

class PgTxn final : public ShopTxn {
public:
    PgTxn(pqxx::transaction_base& work, std::string shop, bool readOnly)
        : m_work(work), m_shop(std::move(shop)), m_readOnly(readOnly) {}

    // A deleted record still has its row and comes back with the deleted flag set; nullopt means
    // that the id was never written.
    std::optional<StoredRecord> record(const std::string& store, std::int64_t id) override {
        const auto r = m_work.exec_params(
            "SELECT deleted, body FROM records WHERE shop=$1 AND store=$2 AND id=$3", m_shop, store,
            id);
        if (r.empty()) return std::nullopt;
        return StoredRecord{r[0][0].as<bool>(), r[0][1].as<std::string>()};
    }

    // Gives the record the shop's next sequence number and replaces its row, so a record written
    // twice appears once among the changes, at its latest place. With the shop at seq 41, the
    // write stores the record with 42, and changesAfter(41) returns it. The counter and the record
    // commit or roll back together.
    void write(const std::string& store, std::int64_t id,
               const std::optional<std::string>& body) override {
        refuseWrite();
        const auto next = m_work.exec_params(
            "UPDATE shops SET seq = seq + 1 WHERE shop=$1 RETURNING seq", m_shop);
        if (next.empty()) throw StorageError("the shop disappeared");
        const auto seq = next[0][0].as<std::int64_t>();
        // Without a body the record is marked deleted, and an empty text is stored because the
        // column is NOT NULL. Keeping the row lets the change queries report the deletion.
        m_work.exec_params(
            "INSERT INTO records (shop, store, id, seq, deleted, body) "
            "VALUES ($1, $2, $3, $4, $5, $6) ON CONFLICT (shop, store, id) DO UPDATE SET "
            "seq = excluded.seq, deleted = excluded.deleted, body = excluded.body",
            m_shop, store, id, seq, !body, body.value_or(std::string()));
    }

    // A device that has joined but applied nothing gives 0, as addDevice stores it; nullopt means
    // that the shop has no such device.
    std::optional<std::int64_t> applied(std::int64_t device) override {
        const auto r = m_work.exec_params("SELECT applied FROM devices WHERE shop=$1 AND device=$2",
                                          m_shop, device);
        if (r.empty()) return std::nullopt;
        return r[0][0].as<std::int64_t>();
    }

    void setApplied(std::int64_t device, std::int64_t n) override {
        refuseWrite();
        m_work.exec_params("UPDATE devices SET applied=$1 WHERE shop=$2 AND device=$3", n, m_shop,
                           device);
    }

    // Deleted records are included. Numbers within a shop are distinct, so a caller can continue
    // from the last one it received: with records at 11, 12 and 15, since 10 and limit 2 give 11
    // and 12, and since 12 then gives 15. Gaps are normal, as a rewritten record leaves its old
    // number.
    std::vector<SequencedChange> changesAfter(std::int64_t since, std::size_t limit) override {
        const auto r = m_work.exec_params(
            "SELECT store, id, deleted, body, seq FROM records "
            "WHERE shop=$1 AND seq>$2 ORDER BY seq LIMIT $3",
            m_shop, since, static_cast<std::int64_t>(limit));
        std::vector<SequencedChange> out;
        out.reserve(r.size());
        for (const auto& row : r)
            out.push_back({row[0].as<std::string>(), row[1].as<std::int64_t>(), row[2].as<bool>(),
                           row[3].as<std::string>(), row[4].as<std::int64_t>()});
        return out;
    }

    // Like changesAfter but for one store and without a limit, so the result can be as long as the
    // store itself when since is below its first number.
    std::vector<SequencedChange> changesOf(const std::string& store, std::int64_t since) override {
        const auto r = m_work.exec_params(
            "SELECT store, id, deleted, body, seq FROM records "
            "WHERE shop=$1 AND store=$2 AND seq>$3 ORDER BY seq",
            m_shop, store, since);
        std::vector<SequencedChange> out;
        out.reserve(r.size());
        for (const auto& row : r)
            out.push_back({row[0].as<std::string>(), row[1].as<std::int64_t>(), row[2].as<bool>(),
                           row[3].as<std::string>(), row[4].as<std::int64_t>()});
        return out;
    }

    std::vector<std::pair<std::int64_t, std::string>> records(const std::string& store) override {
        const auto r = m_work.exec_params(
            "SELECT id, body FROM records WHERE shop=$1 AND store=$2 AND NOT deleted ORDER BY id",
            m_shop, store);
        std::vector<std::pair<std::int64_t, std::string>> out;
        out.reserve(r.size());
        for (const auto& row : r)
            out.emplace_back(row[0].as<std::int64_t>(), row[1].as<std::string>());
        return out;
    }

    // Deleted records count too, so an id chosen above the result cannot meet the row of a deleted
    // one. MAX over no rows is NULL, which COALESCE turns into 0.
    std::int64_t highestKey(const std::string& store) override {
        const auto r = m_work.exec_params(
            "SELECT COALESCE(MAX(id), 0) FROM records WHERE shop=$1 AND store=$2", m_shop, store);
        return r[0][0].as<std::int64_t>();
    }

    // Reads the shop's counter rather than the records, so it covers all stores at once; a new
    // shop and an unknown one both give 0.
    std::int64_t lastSequence() override {
        const auto r = m_work.exec_params("SELECT seq FROM shops WHERE shop=$1", m_shop);
        return r.empty() ? 0 : r[0][0].as<std::int64_t>();
    }

    // A deletion raises this as well, since it is written with a new number. An unchanged result
    // therefore tells that changesOf has nothing new for the store.
    std::int64_t lastChangeOf(const std::string& store) override {
        const auto r = m_work.exec_params(
            "SELECT COALESCE(MAX(seq), 0) FROM records WHERE shop=$1 AND store=$2", m_shop, store);
        return r[0][0].as<std::int64_t>();
    }

private:
    // Stops a write before any SQL is sent. The logic_error is not a database failure, so run
    // passes it on as it is instead of turning it into a StorageError.
    void refuseWrite() const {
        if (m_readOnly) throw std::logic_error("a write in a read-only shop transaction");
    }

    // Borrowed from run, which commits it after the body returns; a PgTxn must not be kept beyond
    // that call.
    pqxx::transaction_base& m_work;
    std::string m_shop;
    bool m_readOnly;
};

// One snapshot for all the reads of a request, so its parts agree with each other.
using ReadTransaction =
    pqxx::transaction<pqxx::isolation_level::repeatable_read, pqxx::readwrite_policy::read_only>;

class PgStorage final : public Storage {
public:
    explicit PgStorage(std::string url) : m_url(std::move(url)) {
        // The tables exist before the constructor returns; a failure here leaves it as a
        // StorageError, and no storage is created.
        run([](pqxx::work& work) {
            // Two processes starting together must not race on creating the tables.
            work.exec("SELECT pg_advisory_xact_lock(728115)");
            // Runs at every start and leaves existing tables as they are, so editing a column in
            // the schema text does not alter a database that already has the table.
            work.exec(schema);
        });
    }

    std::optional<Credentials> credentials(const std::string& shop) override {
        std::optional<Credentials> out;
        run([&](pqxx::work& work) {
            const auto r =
                work.exec_params("SELECT salt, hash, iterations FROM shops WHERE shop=$1", shop);
            if (!r.empty())
                out = Credentials{r[0][0].as<std::string>(), r[0][1].as<std::string>(),
                                  r[0][2].as<int>()};
        });
        return out;
    }

    // An existing shop keeps its credentials: the conflict inserts no row, affected_rows is 0 and
    // the result is false.
    bool createShop(const std::string& shop, const Credentials& c) override {
        bool created = false;
        run([&](pqxx::work& work) {
            const auto r = work.exec_params(
                "INSERT INTO shops (shop, salt, hash, iterations, next_device, seq) "
                "VALUES ($1, $2, $3, $4, 1, 0) ON CONFLICT (shop) DO NOTHING",
                shop, c.salt, c.hash, c.iterations);
            created = r.affected_rows() == 1;
        });
        return created;
    }

    bool knownKey(const std::string& shop, const std::string& digest) override {
        bool known = false;
        run([&](pqxx::work& work) {
            known = !work.exec_params("SELECT 1 FROM known_keys WHERE shop=$1 AND digest=$2", shop,
                                      digest)
                         .empty();
        });
        return known;
    }

    // The shop is the primary key, so each shop has one digest at a time and a new one replaces
    // the former, which knownKey then no longer finds.
    void rememberKey(const std::string& shop, const std::string& digest) override {
        run([&](pqxx::work& work) {
            work.exec_params(
                "INSERT INTO known_keys (shop, digest) VALUES ($1, $2) "
                "ON CONFLICT (shop) DO UPDATE SET digest = excluded.digest",
                shop, digest);
        });
    }

    std::optional<Joined> addDevice(const std::string& shop, const std::string& name) override {
        std::optional<Joined> joined;
        run([&](pqxx::work& work) {
            // Takes the number and advances the counter in one statement, so two devices joining
            // at once cannot get the same one. In a new shop next_device goes from 1 to 2, and the
            // device gets 2 - 1 = 1.
            const auto next = work.exec_params(
                "UPDATE shops SET next_device = next_device + 1 WHERE shop=$1 "
                "RETURNING next_device - 1",
                shop);
            if (next.empty()) return;
            const auto device = next[0][0].as<std::int64_t>();
            work.exec_params(
                "INSERT INTO devices (shop, device, name, applied) VALUES ($1, $2, $3, 0)", shop,
                device, name);
            // Tells whether the shop holds at least one record that is not deleted.
            const auto data = work.exec_params(
                "SELECT EXISTS (SELECT 1 FROM records WHERE shop=$1 AND NOT deleted)", shop);
            joined = Joined{device, data[0][0].as<bool>()};
        });
        return joined;
    }

    // The body can be called a second time when run repeats the transaction, so effects outside
    // the database must bear repeating. An exception from it rolls back all its writes and reaches
    // the caller. For an unknown shop the body is not called and the result is false.
    bool inShop(const std::string& shop, const std::function<void(ShopTxn&)>& body) override {
        bool found = false;
        run([&](pqxx::work& work) {
            // FOR UPDATE waits until another transaction holding the row ends, and keeps the row
            // locked until this one does. It must come before the body's reads, so that they see
            // what the previous holder committed.
            if (work.exec_params("SELECT 1 FROM shops WHERE shop=$1 FOR UPDATE", shop).empty())
                return;
            found = true;
            PgTxn txn(work, shop, false);
            body(txn);
        });
        return found;
    }

    bool readShop(const std::string& shop, const std::function<void(ShopTxn&)>& body) override {
        bool found = false;
        run<ReadTransaction>([&](pqxx::transaction_base& work) {
            // The first query fixes the snapshot, so this check and all the body's reads see the
            // same state.
            if (work.exec_params("SELECT 1 FROM shops WHERE shop=$1", shop).empty()) return;
            found = true;
            PgTxn txn(work, shop, true);
            body(txn);
        });
        return found;
    }

private:
    // Runs body in a transaction on a pooled connection and commits it. Database failures
    // become StorageError; a broken connection is dropped instead of going back to the pool.
    // After the server restarted, every pooled connection is broken: they are all dropped and
    // the transaction runs once more on a new one, which is safe since it never committed.
    template <typename Transaction = pqxx::work, typename F>
    void run(F&& body) {
        for (int attempt = 0;; ++attempt) {
            // Taken outside the try block, so a failure to connect goes straight to the caller and
            // is not repeated.
            std::unique_ptr<pqxx::connection> conn = take();
            try {
                // Declared inside the try block so that an exception rolls the transaction back
                // before a handler returns the connection to the pool.
                Transaction work(*conn);
                body(work);
                work.commit();
            } catch (const pqxx::broken_connection& e) {
                dropIdle();
                // Only attempt 0 is repeated; a second broken connection becomes a StorageError.
                // The broken one is closed as conn goes out of scope.
                if (attempt == 0) continue;
                throw StorageError(e.what());
            } catch (const pqxx::sql_error& e) {
                // The server refused a statement, but the connection still works and can be used
                // again.
                give(std::move(conn));
                throw StorageError(e.what());
            } catch (const pqxx::failure& e) {
                // In doubt whether the commit arrived, or another fault of the connection.
                throw StorageError(e.what());
            } catch (...) {
                // Exceptions of the body itself, such as refuseWrite's, say nothing against the
                // connection, so it is kept and they pass unchanged.
                give(std::move(conn));
                throw;
            }
            give(std::move(conn));
            return;
        }
    }

    void dropIdle() {
        std::lock_guard lock(m_mutex);
        // Closes the waiting connections only; those that other threads have taken are no longer
        // in the list.
        m_idle.clear();
    }

    std::unique_ptr<pqxx::connection> take() {
        {
            // The lock covers only the list and is released before a new connection is opened, so
            // a slow connect does not hold up other threads.
            std::lock_guard lock(m_mutex);
            if (!m_idle.empty()) {
                auto conn = std::move(m_idle.back());
                m_idle.pop_back();
                return conn;
            }
        }
        try {
            return std::make_unique<pqxx::connection>(m_url);
        } catch (const std::exception& e) {
            throw StorageError(std::string("Cannot connect to PostgreSQL: ") + e.what());
        }
    }

    void give(std::unique_ptr<pqxx::connection> conn) {
        // A connection that is not returned to the list is closed when the unique_ptr is
        // destroyed, here and when the pool is full.
        if (!conn || !conn->is_open()) return;
        std::lock_guard lock(m_mutex);
        if (m_idle.size() < maxIdle) m_idle.push_back(std::move(conn));
    }

    // Limits the connections kept waiting, not those in use: take opens a new one whenever the
    // list is empty.
    static constexpr std::size_t maxIdle = 32;
    std::string m_url;
    std::mutex m_mutex;
    std::vector<std::unique_ptr<pqxx::connection>> m_idle;
};

}  // namespace

std::unique_ptr<Storage> openPostgres(const std::string& url) {
    return std::make_unique<PgStorage>(url);
}

}  // namespace service
