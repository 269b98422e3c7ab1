// One sync request of a device: its operations checked for shape, applied in order inside one
// shop transaction, and the page of changes it has not seen yet.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "storage/storage.h"

namespace service {

using Json = nlohmann::ordered_json;

// A request that the service refuses; the text is meant for the user.
class ApiError : public std::runtime_error {
public:
    ApiError(int status, const std::string& message)
        : std::runtime_error(message), m_status(status) {}
    int status() const { return m_status; }

private:
    int m_status;
};

struct Operation {
    enum class Kind { Put, Del, Qty };
    Kind kind = Kind::Put;
    std::string store;  // a record store, or "settings"
    std::int64_t id = 0;
    Json data;  // the record of a put, the quantity of a qty
    std::int64_t n = 0;
};

struct SyncRequest {
    std::int64_t device = 0;
    std::int64_t since = 0;
    std::vector<Operation> ops;
};

inline constexpr std::size_t maxOperations = 1000;
inline constexpr std::size_t pageChanges = 500;
inline constexpr std::size_t pageBytes = 4 * 1024 * 1024;

// Checks every field of the body; throws ApiError naming the first fault.
SyncRequest parseSyncRequest(const Json& body);

// Applies the operations above the device's last applied number and returns the reply text.
std::string applySync(ShopTxn& txn, const SyncRequest& request);

}  // namespace service
