// Status, setup, connect and sync: checking requests, passwords and the wrong-try limits.
#include "api.h"

#include <algorithm>

#include "password.h"
#include "sync_batch.h"

namespace service {

namespace {

// The minimum counts characters and the maximum counts bytes: a password of eight two-byte letters
// is 8 characters long and uses 16 of the 1024 bytes.
constexpr std::size_t minPasswordChars = 8;
constexpr std::size_t maxPasswordBytes = 1024;
constexpr std::size_t maxNameBytes = 100;
constexpr int maxJsonDepth = 64;

// The reply must be an object, since a member is set by name; an "ok" it already holds is
// overwritten.
ApiResponse ok(Json reply) {
    reply["ok"] = true;
    return {200, reply.dump()};
}

std::string unreachable() {
    return errorBody("The sync server could not reach its database. Try again later.");
}

// Gives an empty string for another scheme or for a prefix with nothing after it, which checkKey
// reports as a missing password. The 7-character prefix is matched with its exact case, so "Bearer
// abc" gives "abc".
std::string bearerKey(const std::string& header) {
    const std::string prefix = "Bearer ";
    if (header.size() <= prefix.size() || header.compare(0, prefix.size(), prefix) != 0) return {};
    return header.substr(prefix.size());
}

}  // namespace

// Parses the body as a JSON object. Deeply nested input is refused while parsing, before it can
// exhaust the stack of anything that walks it.
Json parseObject(const std::string& text) {
    Json body;
    try {
        // The depth error is thrown out of the parser itself and is no parse_error, so it keeps
        // its own message instead of the one for invalid JSON.
        body = Json::parse(text, [](int depth, Json::parse_event_t, Json&) {
            if (depth > maxJsonDepth) throw ApiError(400, "The request is nested too deeply.");
            return true;
        });
    } catch (const Json::parse_error&) {
        throw ApiError(400, "The request is not valid JSON.");
    }
    if (!body.is_object()) throw ApiError(400, "The request must be a JSON object.");
    return body;
}

// Counts every byte that is not a UTF-8 continuation byte (binary 10xxxxxx): "é" is the bytes C3
// A9, and only C3 counts. The text is not checked for being valid UTF-8.
std::size_t characters(const std::string& utf8) {
    std::size_t count = 0;
    for (const unsigned char c : utf8)
        if ((c & 0xC0) != 0x80) ++count;
    return count;
}

std::string errorBody(const std::string& message) {
    Json body = Json::object();
    body["error"] = message;
    return body.dump();
}

// Wrong passwords are limited to 10 per client address and 100 per shop in 15 minutes. The setup
// limiter takes a network where the other takes a shop, so a perDay of 5 lets one network create
// 20 shops in 24 hours.
Api::Api(Storage& storage, SetupRules rules)
    : m_storage(storage),
      m_limiter(10, 100, std::chrono::minutes(15), [] { return std::chrono::steady_clock::now(); }),
      // Each new shop costs a slow hash and a row.
      m_setups(rules.perDay, rules.perDay * 4, std::chrono::hours(24),
               [] { return std::chrono::steady_clock::now(); }),
      m_setupToken(std::move(rules.token)) {}

// handle repeats these checks, so passing here is not a condition for calling it. An unknown call
// sent as POST also passes, and handle then answers it with 404.
std::optional<ApiResponse> Api::admit(const ApiRequest& request) {
    try {
        const bool get = request.call == "status";
        if (request.method != (get ? "GET" : "POST"))
            return ApiResponse{
                405, errorBody("Use " + std::string(get ? "GET" : "POST") + " for this call.")};
        if (request.call == "connect" || request.call == "sync") checkKey(request);
        return std::nullopt;
    } catch (const ApiError& e) {
        return ApiResponse{e.status(), errorBody(e.what())};
    } catch (const StorageError&) {
        return ApiResponse{503, unreachable()};
    }
}

// The method is checked before the name of the call, so an unknown call gets 405 as GET and 404 as
// POST. The calls below report refusals by throwing; the handlers here turn them into replies.
ApiResponse Api::handle(const ApiRequest& request) {
    try {
        const bool get = request.call == "status";
        if (request.method != (get ? "GET" : "POST"))
            return {405, errorBody("Use " + std::string(get ? "GET" : "POST") + " for this call.")};
        if (request.call == "status") return status(request);
        if (request.call == "setup") return setup(request);
        if (request.call == "connect") return connect(request);
        if (request.call == "sync") return sync(request);
        return {404, errorBody("Not found")};
    } catch (const ApiError& e) {
        return {e.status(), errorBody(e.what())};
    } catch (const Json::exception&) {
        return {400, errorBody("The request is not valid.")};
    } catch (const StorageError&) {
        return {503, unreachable()};
    }
}

ApiResponse Api::status(const ApiRequest& request) {
    Json reply = Json::object();
    reply["setup"] = credentialsOf(request.shop).has_value();
    return ok(std::move(reply));
}

// The checks run from cheap to costly: the body, the setup token, the existing shop, the setup
// limit, and only then the slow hash.
ApiResponse Api::setup(const ApiRequest& request) {
    const Json body = parseObject(request.body);
    const auto key = body.find("key");
    if (key == body.end() || !key->is_string())
        throw ApiError(400, "Send the sync password as key.");
    const auto& password = key->get_ref<const std::string&>();
    if (characters(password) < minPasswordChars)
        throw ApiError(400, "The sync password needs at least 8 characters.");
    if (password.size() > maxPasswordBytes) throw ApiError(400, "The sync password is too long.");
    if (!m_setupToken.empty()) {
        const auto token = body.find("setupToken");
        if (token == body.end() || !token->is_string() ||
            !sameText(token->get_ref<const std::string&>(), m_setupToken))
            throw ApiError(403, "This sync server needs its setup token to add a shop.");
    }
    if (m_storage.credentials(request.shop))
        throw ApiError(409, "Sync is already set up for this shop.");
    // Taken after the checks above, so a short password, a wrong token or an existing shop does
    // not use up one of the day's setups.
    if (!m_setups.take(request.client, networkOf(request.client)))
        throw ApiError(429, "Too many shops were set up from this connection. Try again tomorrow.");
    // Another request may have created the shop since the check above, so the result of the insert
    // decides, with the same 409.
    if (!m_storage.createShop(request.shop, hashPassword(password)))
        throw ApiError(409, "Sync is already set up for this shop.");
    return ok(Json::object());
}

// Tries the cheapest proof first: the digest in memory, then the digests in storage, then the slow
// password check. Whichever of the later two succeeds refreshes the digest in memory, so the next
// call with that key ends early.
void Api::checkKey(const ApiRequest& request) {
    const std::string key = bearerKey(request.authorization);
    if (key.empty() || key.size() > maxPasswordBytes)
        throw ApiError(401, "The sync password is missing.");
    const auto credentials = credentialsOf(request.shop);
    if (!credentials) throw ApiError(404, "Sync is not set up for this shop.");
    const std::string digest = quickDigest(key, *credentials);
    {
        // The lock covers just the lookup; holding it through the storage call and the slow hash
        // would make requests of other shops wait.
        std::lock_guard lock(m_mutex);
        const auto it = m_verified.find(request.shop);
        if (it != m_verified.end() && sameText(it->second, digest)) return;
    }
    // Only the slow check counts against the limits, so devices that hold the right key keep
    // working while somebody guesses, also after a restart: the key's digest is in storage.
    if (!m_storage.knownKey(request.shop, digest)) {
        // The try is counted before the password is verified. After 10 wrong keys from one
        // address, the 11th gets 429 without costing a slow hash.
        if (!m_limiter.take(request.client, request.shop))
            throw ApiError(429, "Too many wrong sync passwords. Try again in a few minutes.");
        if (!verifyPassword(key, *credentials)) throw ApiError(401, "Wrong sync password.");
        // A right key must not use up the limit, so its try is returned before the digest is
        // stored for later calls.
        m_limiter.giveBack(request.client, request.shop);
        m_storage.rememberKey(request.shop, digest);
    }
    std::lock_guard lock(m_mutex);
    m_verified[request.shop] = digest;
}

// Storage is read without the lock, so two threads may both miss and both read the same shop;
// emplace then keeps the first entry. An absent shop is not cached.
std::optional<Credentials> Api::credentialsOf(const std::string& shop) {
    {
        std::lock_guard lock(m_mutex);
        if (const auto it = m_credentials.find(shop); it != m_credentials.end()) return it->second;
    }
    // A shop's password is set once, at setup, so what was read stays true; a shop without
    // sync is asked for again, since another service process may set it up meanwhile.
    auto credentials = m_storage.credentials(shop);
    if (credentials) {
        std::lock_guard lock(m_mutex);
        m_credentials.emplace(shop, *credentials);
    }
    return credentials;
}

// The name is optional: missing or null becomes an empty string. Its limit is in bytes, not
// characters.
ApiResponse Api::connect(const ApiRequest& request) {
    const Json body = parseObject(request.body);
    std::string name;
    if (const auto it = body.find("name"); it != body.end() && !it->is_null()) {
        if (!it->is_string()) throw ApiError(400, "name must be a text.");
        name = it->get<std::string>();
        if (name.size() > maxNameBytes) throw ApiError(400, "name is too long.");
    }
    // Checked here as well as in admit, so that handle never adds a device without a valid key.
    // The second check usually ends at the digest in memory.
    checkKey(request);
    const auto joined = m_storage.addDevice(request.shop, name);
    if (!joined) throw ApiError(404, "Sync is not set up for this shop.");
    Json reply = Json::object();
    reply["device"] = joined->device;
    reply["hasData"] = joined->hasData;
    return ok(std::move(reply));
}

ApiResponse Api::sync(const ApiRequest& request) {
    const Json body = parseObject(request.body);
    // The whole batch is parsed before any storage call, so a malformed one is refused without
    // opening the shop.
    const SyncRequest sync = parseSyncRequest(body);
    checkKey(request);
    std::string reply;
    const auto apply = [&](ShopTxn& txn) { reply = applySync(txn, sync); };
    // A sync that brings nothing only reads, so it never waits for the shop's writes.
    if (!(sync.ops.empty() ? m_storage.readShop(request.shop, apply)
                           : m_storage.inShop(request.shop, apply)))
        throw ApiError(404, "Sync is not set up for this shop.");
    // Judged by the stores the operations name, not by whether they altered a row. An empty batch
    // gives false, so a sync that only reads never calls the listener.
    const bool catalogue = std::any_of(sync.ops.begin(), sync.ops.end(), [](const Operation& op) {
        return op.store == "settings" || op.store == "products" || op.store == "variants";
    });
    // Called after the storage call has returned and without m_mutex held, so the listener may
    // call back into this class.
    if (catalogue && m_catalogueChanged) m_catalogueChanged(request.shop);
    // The text from applySync is sent as it is; unlike the other calls, it does not pass through
    // ok().
    return {200, std::move(reply)};
}

}  // namespace service
