// Journal operations as a device sends them in a sync request, for tests that speak raw JSON.
#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

inline nlohmann::ordered_json put(const std::string& store, std::int64_t id,
                                  nlohmann::ordered_json d, std::int64_t n) {
    nlohmann::ordered_json op = nlohmann::ordered_json::object();
    op["t"] = "put";
    op["s"] = store;
    op["id"] = id;
    op["d"] = std::move(d);
    op["n"] = n;
    return op;
}
inline nlohmann::ordered_json del(const std::string& store, std::int64_t id, std::int64_t n) {
    return nlohmann::ordered_json{{"t", "del"}, {"s", store}, {"id", id}, {"n", n}};
}
inline nlohmann::ordered_json qty(std::int64_t id, nlohmann::ordered_json q, std::int64_t n) {
    return nlohmann::ordered_json{{"t", "qty"}, {"id", id}, {"q", std::move(q)}, {"n", n}};
}
