// The service's storage: shops with their sync password hash, devices and the latest state of
// every record, all keyed by shop. One interface, one folder per back-end; open_storage picks one.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace service {

// The salted slow hash of a shop's sync password.
struct Credentials {
    std::string salt;  // hex
    std::string hash;  // hex
    int iterations = 0;
};

// The latest state of one record: its JSON text, or a deletion mark.
struct StoredRecord {
    bool deleted = false;
    std::string body;
};

// One entry of a shop's change sequence, as a device fetches it.
struct SequencedChange {
    std::string store;
    std::int64_t id = 0;
    bool deleted = false;
    std::string body;
    std::int64_t seq = 0;
};

struct Joined {
    std::int64_t device = 0;
    bool hasData = false;
};

// What a back-end could not do (connection lost, disk full); the request fails as a whole.
class StorageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A transaction over one shop. Transactions of the same shop never overlap, also across service
// processes that share a database, so the shop's sequence has no gaps or reorderings.
class ShopTxn {
public:
    virtual ~ShopTxn() = default;
    virtual std::optional<StoredRecord> record(const std::string& store, std::int64_t id) = 0;
    // Stores the record (or, without a body, its deletion mark) under the shop's next sequence
    // number.
    virtual void write(const std::string& store, std::int64_t id,
                       const std::optional<std::string>& body) = 0;
    // The highest operation number applied for the device; none when the shop never gave
    // that device number out.
    virtual std::optional<std::int64_t> applied(std::int64_t device) = 0;
    virtual void setApplied(std::int64_t device, std::int64_t n) = 0;
    // Changes with a sequence number above `since`, in sequence order, at most `limit`.
    virtual std::vector<SequencedChange> changesAfter(std::int64_t since, std::size_t limit) = 0;
    // The records of the store whose latest change came after `since`, deletion marks included,
    // in sequence order: what a view built at `since` must take in to be current.
    virtual std::vector<SequencedChange> changesOf(const std::string& store,
                                                   std::int64_t since) = 0;
    // Every record of the store that is not deleted, as (key, JSON text), in key order.
    virtual std::vector<std::pair<std::int64_t, std::string>> records(const std::string& store) = 0;
    // The highest key the store has ever held, deleted records included; 0 when none.
    virtual std::int64_t highestKey(const std::string& store) = 0;
    // The shop's last sequence number: it changes with every write, so it dates anything
    // built from the shop's records.
    virtual std::int64_t lastSequence() = 0;
    // The sequence number of the store's latest change; 0 when it never changed. Dates what is
    // built from a few stores only, so changes elsewhere do not make it stale.
    virtual std::int64_t lastChangeOf(const std::string& store) = 0;
};

class Storage {
public:
    virtual ~Storage() = default;
    virtual std::optional<Credentials> credentials(const std::string& shop) = 0;
    // False when the shop's sync exists already.
    virtual bool createShop(const std::string& shop, const Credentials& credentials) = 0;
    // Whether the keyed digest of a key that passed the shop's slow check was stored, so the
    // shop's devices are known again at once after a restart. Only digests are kept, never keys.
    virtual bool knownKey(const std::string& shop, const std::string& digest) = 0;
    virtual void rememberKey(const std::string& shop, const std::string& digest) = 0;
    // Gives out the shop's next device number (never reused); none when the shop has no sync.
    virtual std::optional<Joined> addDevice(const std::string& shop, const std::string& name) = 0;
    // Runs body as one transaction of the shop: committed when it returns, rolled back when it
    // throws (the error passes on). False, without running body, when the shop has no sync.
    virtual bool inShop(const std::string& shop, const std::function<void(ShopTxn&)>& body) = 0;
    // Runs body over the shop as its last committed transaction left it, without waiting for
    // the shop's writes or holding them up: for requests that only read. The transaction throws
    // std::logic_error on a write. False, without running body, when the shop has no sync.
    virtual bool readShop(const std::string& shop, const std::function<void(ShopTxn&)>& body) = 0;
};

// "sqlite:PATH" or "postgresql://…" (also "postgres://…"). Throws StorageError, also for a
// PostgreSQL address when the service was built without PostgreSQL (ZELMAR_WITH_POSTGRES=OFF).
std::unique_ptr<Storage> open_storage(const std::string& url);

}  // namespace service
