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
    // What the page shows of the shop's records, kept per shop and brought up to date from the
    // records changed since, so that a changed product costs a look at that product only.
    struct Shelf {
        struct Product {
            std::string name;
            std::string category;
            std::string brand;
            std::string photo;  // the photo's version; empty without one
        };
        struct Variant {
            std::int64_t productId = 0;
            Json line;  // as the page lists it
        };
        std::int64_t seq = -1;  // the state it shows; -1 before the first look
        bool open = false;
        Json about = Json::object();
        std::map<std::int64_t, Product> products;
        std::map<std::int64_t, Variant> variants;  // only those with a sale price
    };
    struct Building {
        std::mutex mutex;  // one update of the shop's page at a time
        Shelf shelf;
    };
    static void restock(Shelf& shelf, ShopTxn& txn, std::int64_t seq);
    static Catalogue build(const Shelf& shelf);
    // The catalogue of the shop as of its current sequence, built again only after a change.
    // False when the shop has no sync.
    bool current(const std::string& shop, std::shared_ptr<const Catalogue>& out);

    Storage& m_storage;
    AttemptLimiter m_orders;
    std::mutex m_mutex;
    std::map<std::string, std::shared_ptr<const Catalogue>> m_catalogues;
    std::map<std::string, std::shared_ptr<Building>> m_building;
};

}  // namespace service
