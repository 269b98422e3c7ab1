// The customers' online shop of one shop: the catalogue the page shows, product photos, and
// orders, which become records of the shop's `orders` store so that every device gets them with
// its next sync. Safe to call from many threads at once.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "api.h"
#include "attempt_limiter.h"
#include "encoded_body.h"
#include "photo_sizes.h"
#include "storage/storage.h"

namespace service {

struct Photo {
    std::shared_ptr<const std::string> jpeg;
    std::string version;  // changes whenever the photo does
};

// The catalogue ready to send, or the failure to answer instead.
struct CatalogueAnswer {
    std::shared_ptr<const EncodedBody> page;
    ApiResponse failure;
};

// When a changed catalogue is built again: once the shop's syncs have been quiet this long, and
// at the latest this long after the first change, so a busy shop's page still follows.
struct Rebuild {
    std::chrono::milliseconds quiet{250};
    std::chrono::milliseconds latest{1500};
};

class ShopPage {
public:
    explicit ShopPage(Storage& storage, Rebuild rebuild = {},
                      std::size_t photoBudgetBytes = 96 * 1024 * 1024);
    ~ShopPage();
    ShopPage(const ShopPage&) = delete;
    ShopPage& operator=(const ShopPage&) = delete;

    // {"ok", "open", "shop": {name, phone, city, whatsapp}, "products": [...]}; the products only
    // while the shop's online shop is on. The catalogue as last built: a change shows once the
    // page's own thread has taken it in, so neither syncs nor shoppers wait for a build (only
    // the first look at a shop builds it on the spot).
    CatalogueAnswer catalogue(const std::string& shop);
    // The product's photo at that size while the product is on the page; none otherwise.
    std::optional<Photo> photo(const std::string& shop, std::int64_t productId, PhotoSize size);
    // A sync changed settings, products or variants of the shop.
    void changed(const std::string& shop);
    // Places the order of the JSON body; prices come from the shop's own variants.
    ApiResponse order(const std::string& shop, const std::string& body, const std::string& client);

private:
    struct Catalogue {
        std::int64_t seq = -1;
        std::shared_ptr<const EncodedBody> body;
        std::shared_ptr<const std::map<std::int64_t, std::string>> photoVersions;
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
    struct Due {
        std::chrono::steady_clock::time_point first;
        std::chrono::steady_clock::time_point at;
    };
    // Takes in the records changed since the shelf was last brought up to date; whether
    // anything the page shows changed.
    static bool restock(Shelf& shelf, ShopTxn& txn, std::int64_t seq);
    static Catalogue build(const Shelf& shelf);
    // The shop's catalogue as last built, built on the spot only the first time; a later
    // change found here is handed to the page's thread. False when the shop has no sync.
    bool current(const std::string& shop, std::shared_ptr<const Catalogue>& out);
    // Brings the shop's catalogue up to the state that txn reads.
    void bringUpToDate(const std::string& shop, ShopTxn& txn, std::int64_t seq);
    std::int64_t lastChange(ShopTxn& txn);
    // Asks the page's thread for a build; m_mutex held.
    void schedule(const std::string& shop, bool postpone);
    void work();

    Storage& m_storage;
    Rebuild m_rebuild;
    AttemptLimiter m_orders;
    PhotoCache m_photos;
    std::mutex m_mutex;
    std::map<std::string, std::shared_ptr<const Catalogue>> m_catalogues;
    std::map<std::string, std::shared_ptr<Building>> m_building;
    std::map<std::string, Due> m_due;
    std::condition_variable m_wake;
    bool m_stopping = false;
    std::thread m_worker;
};

}  // namespace service
