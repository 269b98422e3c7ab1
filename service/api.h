// The sync calls of the shop web service, apart from HTTP: status, setup, connect and sync of
// one shop, with the password rules. Safe to call from many threads at once.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "attempt_limiter.h"
#include "storage/storage.h"
#include "sync_batch.h"

namespace service {

struct ApiRequest {
    std::string method;         // GET or POST
    std::string shop;           // "" for the shop at the root, else the name after /s/
    std::string call;           // status, setup, connect or sync
    std::string authorization;  // the Authorization header
    std::string body;
    std::string client;  // the client's address, for the wrong-password limit
};

struct ApiResponse {
    int status = 200;
    std::string body;  // always a JSON object
};

// Who may create shops.
struct SetupRules {
    // When not empty, the setup body must carry it as `setupToken`.
    std::string token;
    // Shops created a day from one client address; four times as many from its network.
    int perDay = 5;
};

class Api {
public:
    Api(Storage& storage, SetupRules rules);
    ApiResponse handle(const ApiRequest& request);
    // What can be told from the headers alone: the method, and for connect and sync the key.
    // The refusal, or none when the body may be read.
    std::optional<ApiResponse> admit(const ApiRequest& request);
    // Told the shop after each sync that changed its settings, products or variants.
    void onCatalogueChange(std::function<void(const std::string& shop)> listener) {
        m_catalogueChanged = std::move(listener);
    }

private:
    ApiResponse status(const ApiRequest& request);
    ApiResponse setup(const ApiRequest& request);
    ApiResponse connect(const ApiRequest& request);
    ApiResponse sync(const ApiRequest& request);
    // Throws ApiError unless the bearer key is the shop's sync password.
    void checkKey(const ApiRequest& request);
    // The shop's password hash, read from storage once; none while the shop has no sync.
    std::optional<Credentials> credentialsOf(const std::string& shop);

    Storage& m_storage;
    AttemptLimiter m_limiter;
    AttemptLimiter m_setups;  // shops created, by client address and by its network
    std::string m_setupToken;
    std::mutex m_mutex;
    // Per shop, the quick digest of the last key that passed the slow check.
    std::map<std::string, std::string> m_verified;
    std::map<std::string, Credentials> m_credentials;
    std::function<void(const std::string&)> m_catalogueChanged;
};

// {"error": message}
std::string errorBody(const std::string& message);

// Parses a request body as a JSON object; deeply nested input is refused while parsing, before
// it can exhaust the stack of anything that walks it. Throws ApiError.
Json parseObject(const std::string& text);

// The number of characters of a UTF-8 text.
std::size_t characters(const std::string& utf8);

}  // namespace service
