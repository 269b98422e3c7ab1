// The customers' online shop of one shop: the catalogue the page shows, product photos, and
// orders, which become records of the shop's `orders` store so that every device gets them with
// its next sync. Safe to call from many threads at once.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "api.h"
#include "attempt_limiter.h"
#include "storage/storage.h"

namespace service {

struct Photo {
    std::string jpeg;
    std::string version;  // changes whenever the photo does
};

class ShopPage {
public:
    explicit ShopPage(Storage& storage);

    // {"ok", "open", "shop": {name, phone, city}, "products": [...]}; the products only while the
    // shop's online shop is on.
    ApiResponse catalogue(const std::string& shop);
    // The product's photo while the product is on the page; none otherwise.
    std::optional<Photo> photo(const std::string& shop, std::int64_t productId);
    // Places the order of the JSON body; prices come from the shop's own variants.
    ApiResponse order(const std::string& shop, const std::string& body, const std::string& client);

private:
    struct Catalogue {
        std::int64_t seq = -1;
        std::string text;
        std::map<std::int64_t, std::string> photoVersions;
    };
    static Catalogue build(ShopTxn& txn, std::int64_t seq);
    // The catalogue of the shop as of its current sequence, built again only after a change.
    // False when the shop has no sync.
    bool current(const std::string& shop, std::shared_ptr<const Catalogue>& out);

    Storage& m_storage;
    AttemptLimiter m_orders;
    std::mutex m_mutex;
    std::map<std::string, std::shared_ptr<const Catalogue>> m_catalogues;
    std::map<std::string, std::shared_ptr<std::mutex>> m_building;  // one build per shop
};

}  // namespace service
