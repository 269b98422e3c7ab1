// Speaks to the service with plain HTTP and JSON, the way a device does, for tests that need a
// second device or want to see the service's replies as they are.
#pragma once

#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <httplib.h>
#include <nlohmann/json.hpp>

struct RawReply {
    int status = 0;
    std::string text;
    nlohmann::ordered_json json;  // discarded when the body is not JSON

    bool ok() const { return json.is_object() && json.value("ok", false) == true; }
    std::string error() const {
        return json.is_object() && json.contains("error") && json["error"].is_string()
                   ? json["error"].get<std::string>()
                   : std::string();
    }
};

class RawClient {
public:
    // prefix: "" for the shop at the root, "/s/<shop>" for a shop of a shared service.
    RawClient(int port, std::string prefix = "")
        : m_client("127.0.0.1", port), m_port(port), m_prefix(std::move(prefix)) {
        m_client.set_keep_alive(false);
        m_client.set_read_timeout(60, 0);
    }

    // Requests as if from this client address, for a service run with --behind-proxy.
    RawClient& from(const std::string& address) {
        m_client.set_default_headers({{"X-Forwarded-For", address}});
        return *this;
    }

    RawReply post(const std::string& call, const std::string& body,
                  const std::optional<std::string>& key = std::nullopt) {
        httplib::Headers headers;
        if (key) headers.emplace("Authorization", "Bearer " + *key);
        return read(
            m_client.Post((m_prefix + "/api/" + call).c_str(), headers, body, "application/json"));
    }
    RawReply post(const std::string& call, const nlohmann::ordered_json& body,
                  const std::optional<std::string>& key = std::nullopt) {
        return post(call, body.dump(), key);
    }
    // A POST to a path under the shop's root that is not an /api call.
    // It comes from the service's own page, as a browser's would.
    RawReply postTo(const std::string& path, const std::string& body,
                    const std::string& type = "application/json") {
        const httplib::Headers headers{{"Origin", "http://127.0.0.1:" + std::to_string(m_port)}};
        return read(m_client.Post((m_prefix + path).c_str(), headers, body, type.c_str()));
    }
    RawReply postTo(const std::string& path, const nlohmann::ordered_json& body) {
        return postTo(path, body.dump());
    }
    RawReply get(const std::string& path) { return read(m_client.Get((m_prefix + path).c_str())); }

    // A device of the shop: its number from connect.
    std::int64_t connect(const std::string& key) {
        const RawReply r = post("connect", nlohmann::ordered_json{{"name", "linux"}}, key);
        return r.ok() ? r.json["device"].get<std::int64_t>() : 0;
    }

    // One sync request; ops as a JSON list.
    RawReply sync(const std::string& key, std::int64_t device, std::int64_t since,
                  const nlohmann::ordered_json& ops = nlohmann::ordered_json::array()) {
        nlohmann::ordered_json body = nlohmann::ordered_json::object();
        body["device"] = device;
        body["since"] = since;
        body["ops"] = ops;
        return post("sync", body, key);
    }

private:
    static RawReply read(const httplib::Result& result) {
        RawReply reply;
        if (!result) return reply;
        reply.status = result->status;
        reply.text = result->body;
        reply.json = nlohmann::ordered_json::parse(result->body, nullptr, false);
        return reply;
    }

    httplib::Client m_client;
    int m_port;
    std::string m_prefix;
};

// Runs request(i) for every i below n, all at once on their own threads, and waits for them: for
// tests of what a burst of clients gets.
template <typename F>
void atOnce(int n, F request) {
    std::vector<std::thread> clients;
    for (int i = 0; i < n; ++i)
        clients.emplace_back(request, i);
    for (auto& t : clients)
        t.join();
}
