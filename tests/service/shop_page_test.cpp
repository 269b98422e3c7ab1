// The online shop of the real service process on each storage back-end: what the catalogue
// offers, photos and their caching, orders priced by the service and fetched by devices, closed
// shops, bad orders and the order limit.
#include <atomic>
#include <cstdint>
#include <thread>

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <QBuffer>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include "backends.h"
#include "raw_client.h"
#include "service_process.h"
#include "sync_ops.h"

namespace {

using Json = nlohmann::ordered_json;

const std::string password = "shop-secret-1";
// The bytes of a photo as the product record holds them, and their base64 text.
const std::string photoBytes = std::string("\xff\xd8\xff\xe0 small jpeg \x00\x01 end", 22);
const std::string photoText = "/9j/4CBzbWFsbCBqcGVnIAABIGVuZA==";

Json variant(std::int64_t productId, const char* size, const char* color, Json price, Json qty) {
    Json v = Json::object();
    v["productId"] = productId;
    v["size"] = size;
    v["color"] = color;
    v["barcode"] = std::string("B") + size + color;
    v["purchasePrice"] = 200;
    v["salePrice"] = std::move(price);
    v["qty"] = std::move(qty);
    return v;
}

// The shop's settings as its device sends them; the secret is never for the page.
Json settingsOf(bool storeOn, const std::string& secret = "never-on-the-page") {
    Json settings = Json::object();
    settings["shopName"] = "ZELMAR CLOTHING";
    settings["city"] = "Pune";
    settings["phone"] = "020 2553 0000";
    settings["storeOn"] = storeOn;
    settings["sheetSecret"] = secret;
    return settings;
}

Json order(Json items) {
    Json o = Json::object();
    o["name"] = "Asha Rao";
    o["phone"] = "+91 98200 11111";
    o["address"] = "12 MG Road\nPune 411001";
    o["note"] = "Call before coming";
    o["items"] = std::move(items);
    return o;
}

// The shop's write lock, held from outside the service as a long sync holds it: SQLite's lock
// on the file, or PostgreSQL's lock on the shop's row (through psql).
class WriteLock {
public:
    WriteLock(const std::string& backend, const QString& db) {
        if (backend == "sqlite") {
            const std::string path = db.mid(int(sizeof "sqlite:") - 1).toStdString();
            m_held =
                sqlite3_open(path.c_str(), &m_sqlite) == SQLITE_OK &&
                sqlite3_exec(m_sqlite, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
            return;
        }
        m_psql.start(QStringLiteral("psql"),
                     {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-v"),
                      QStringLiteral("ON_ERROR_STOP=1"), db});
        m_psql.write("BEGIN; SELECT 1 FROM shops WHERE shop = '' FOR UPDATE;\n\\echo locked\n");
        QByteArray out;
        while (!out.contains("locked") && m_psql.waitForReadyRead(20000))
            out += m_psql.readAllStandardOutput();
        m_held = out.contains("locked");
    }
    ~WriteLock() { release(); }
    bool held() const { return m_held; }
    void release() {
        if (m_sqlite) {
            sqlite3_exec(m_sqlite, "ROLLBACK", nullptr, nullptr, nullptr);
            sqlite3_close(m_sqlite);
            m_sqlite = nullptr;
        }
        if (m_psql.state() != QProcess::NotRunning) {
            m_psql.write("ROLLBACK;\n\\q\n");
            m_psql.closeWriteChannel();
            m_psql.waitForFinished(20000);
        }
        m_held = false;
    }

private:
    bool m_held = false;
    sqlite3* m_sqlite = nullptr;
    QProcess m_psql;
};

class ShopPageTest : public ServiceOnBackend {
protected:
    RawClient client(const std::string& prefix = "") { return RawClient(m_service.port(), prefix); }

    // A shop whose device sent its settings, products and variants:
    // 1 "Cotton Kurta" with a photo: 11 (M Blue 499, 3 in stock), 12 (L Blue 549.5, none left),
    //   13 (XL Blue, no sale price);
    // 2 "Plain Tee" without a photo: 21 (M White 299);
    // 3 "Linen Shirt" with a photo but no priced variant: 31;
    // 4 "Silk Saree" with a photo: 41 (Free Red 1999, 1 in stock).
    std::int64_t syncedShop(RawClient& c, bool storeOn = true) {
        EXPECT_TRUE(c.post("setup", Json{{"key", password}}).ok());
        m_device = c.connect(password);
        const Json ops = Json::array({
            put("settings", 0, settingsOf(storeOn), 1),
            put("products", 1,
                {{"name", "Cotton Kurta"}, {"brand", "Zelmar"}, {"photo", photoText}}, 2),
            put("variants", 11, variant(1, "M", "Blue", 499, 3), 3),
            put("variants", 12, variant(1, "L", "Blue", 549.5, 0), 4),
            put("variants", 13, variant(1, "XL", "Blue", 0, 4), 5),
            put("products", 2, {{"name", "Plain Tee"}}, 6),
            put("variants", 21, variant(2, "M", "White", 299, 9), 7),
            put("products", 3, {{"name", "Linen Shirt"}, {"photo", photoText}}, 8),
            put("variants", 31, variant(3, "M", "", nullptr, 2), 9),
            put("products", 4, {{"name", "Silk Saree"}, {"photo", photoText}}, 10),
            put("variants", 41, variant(4, "Free", "Red", 1999, 1), 11),
        });
        const RawReply r = c.sync(password, m_device, 0, ops);
        EXPECT_TRUE(r.ok()) << r.text;
        m_since = r.json["seq"].get<std::int64_t>();
        return m_device;
    }

    // The changes a device gets at its next sync.
    Json nextChanges(RawClient& c) {
        const RawReply r = c.sync(password, m_device, m_since);
        EXPECT_TRUE(r.ok()) << r.text;
        m_since = r.json["seq"].get<std::int64_t>();
        return r.json["changes"];
    }

    RawReply placeOrder(RawClient& c, const Json& body) { return c.postTo("/shop/order", body); }

    // The catalogue once it differs from `before`: the page takes in a change after the shop's
    // syncs have been quiet for a moment.
    RawReply changedCatalogue(RawClient& c, const std::string& before) {
        RawReply page;
        for (int i = 0; i < 200; ++i) {
            page = c.get("/shop/catalogue.json");
            if (!page.ok() || page.text != before) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return page;
    }

    std::int64_t m_device = 0;
    std::int64_t m_since = 0;
};

TEST_P(ShopPageTest, TheCatalogueOffersProductsWithAPhotoAndASalePrice) {
    RawClient c = client();
    syncedShop(c);
    const RawReply page = c.get("/shop/catalogue.json");
    ASSERT_TRUE(page.ok()) << page.text;
    EXPECT_EQ(page.json["open"], true);
    EXPECT_EQ(page.json["shop"].dump(),
              R"({"name":"ZELMAR CLOTHING","phone":"020 2553 0000","city":"Pune"})");
    EXPECT_EQ(page.text.find("never-on-the-page"), std::string::npos);
    const Json& products = page.json["products"];
    ASSERT_EQ(products.size(), 2u) << products.dump();
    // Newest first; the tee has no photo, the linen shirt no price, XL no sale price.
    EXPECT_EQ(products[0]["name"], "Silk Saree");
    EXPECT_EQ(products[1]["name"], "Cotton Kurta");
    EXPECT_EQ(products[1]["brand"], "Zelmar");
    EXPECT_EQ(products[1]["variants"].dump(),
              R"([{"id":11,"size":"M","color":"Blue","price":499,"inStock":true,"left":3},)"
              R"({"id":12,"size":"L","color":"Blue","price":549.5,"inStock":false,"left":0}])");
    EXPECT_EQ(products[1]["photo"].get<std::string>().size(), 16u);
    // No photo text in the catalogue: photos come one by one.
    EXPECT_EQ(page.text.find(photoText), std::string::npos);

    // A change from a device shows moments later: the saree is deleted.
    ASSERT_TRUE(c.sync(password, m_device, m_since, Json::array({del("products", 4, 12)})).ok());
    const RawReply after = changedCatalogue(c, page.text);
    ASSERT_EQ(after.json["products"].size(), 1u);
    EXPECT_EQ(after.json["products"][0]["name"], "Cotton Kurta");
}

// The page follows each change from the records changed since it was built, and ends up the
// same as a page built from all the records by a service that has just started.
TEST_P(ShopPageTest, ThePageFollowsEveryChangeAsIfBuiltAfresh) {
    RawClient c = client();
    syncedShop(c);
    std::string before = c.get("/shop/catalogue.json").text;
    Json settings = Json::object();
    settings["shopName"] = "ZELMAR CLOTHING";
    settings["storeOn"] = true;
    settings["city"] = "Nashik";
    settings["phone"] = "98220 12345";
    const std::vector<Json> steps{
        Json::array({del("products", 4, 12)}),                                  // saree gone
        Json::array({put("variants", 11, variant(1, "M", "Blue", 525, 0), 13),  // new price
                     put("variants", 12, variant(1, "L", "Blue", nullptr, 2), 14)}),
        Json::array({put("products", 5, {{"name", "Wool Shawl"}, {"photo", photoText}}, 15),
                     put("variants", 51, variant(5, "Free", "Grey", 1299, 4), 16),
                     put("products", 2, {{"name", "Plain Tee"}, {"photo", photoText}}, 17)}),
        Json::array({put("settings", 0, settings, 18), del("variants", 21, 19)}),
        Json::array({put("products", 5, {{"name", "Wool Shawl"}}, 20)}),  // photo taken away
    };
    std::vector<std::string> pages;
    for (const Json& ops : steps) {
        ASSERT_TRUE(c.sync(password, m_device, m_since, ops).ok());
        const RawReply page = changedCatalogue(c, before);
        ASSERT_TRUE(page.ok()) << page.text;
        pages.push_back(before = page.text);
    }
    EXPECT_EQ(Json::parse(pages[0])["products"].size(), 1U) << pages[0];
    EXPECT_EQ(Json::parse(pages[1])["products"][0]["variants"].dump(),
              R"([{"id":11,"size":"M","color":"Blue","price":525,"inStock":true,"left":3}])");
    EXPECT_EQ(Json::parse(pages[2])["products"].size(), 3U) << pages[2];
    EXPECT_EQ(Json::parse(pages[3])["shop"]["city"], "Nashik");
    // A mobile number of the shop is its WhatsApp number too.
    EXPECT_EQ(Json::parse(pages[3])["shop"]["whatsapp"], "919822012345");
    EXPECT_EQ(Json::parse(pages[3])["products"].size(), 2U) << pages[3];
    ASSERT_TRUE(m_service.start(m_db, m_service.port()));
    EXPECT_EQ(client().get("/shop/catalogue.json").text, pages.back());
}

TEST_P(ShopPageTest, AnOrderIsPricedByTheServiceAndReachesTheDevices) {
    RawClient c = client();
    syncedShop(c);
    nextChanges(c);
    // The browser's own prices and names are ignored.
    const RawReply placed =
        placeOrder(c, order(Json::array({{{"variantId", 11}, {"qty", 2}, {"price", 1}},
                                         {{"variantId", 41}, {"qty", 1}, {"name", "Cheap"}}})));
    ASSERT_TRUE(placed.ok()) << placed.text;
    EXPECT_EQ(placed.json["order"], "W-1");
    EXPECT_EQ(placed.json["total"], 2997);

    const Json changes = nextChanges(c);
    ASSERT_EQ(changes.size(), 1u) << changes.dump();
    EXPECT_EQ(changes[0]["s"], "orders");
    EXPECT_EQ(changes[0]["id"], 1);
    Json record = changes[0]["d"];
    const std::string at = record["at"].get<std::string>();
    EXPECT_EQ(at.size(), 23u) << at;
    EXPECT_EQ(at[10], 'T');
    EXPECT_EQ(at[19], '.');
    record["at"] = "moment";
    EXPECT_EQ(
        record.dump(),
        R"({"status":"new","at":"moment","name":"Asha Rao","phone":"9820011111",)"
        R"("address":"12 MG Road\nPune 411001","note":"Call before coming","items":[)"
        R"({"variantId":11,"name":"Cotton Kurta","size":"M","color":"Blue","qty":2,"price":499},)"
        R"({"variantId":41,"name":"Silk Saree","size":"Free","color":"Red","qty":1,"price":1999}],)"
        R"("total":2997})");

    // The next order takes the next key, also after a device deleted the first one; the same
    // variant twice is one line.
    ASSERT_TRUE(c.sync(password, m_device, m_since, Json::array({del("orders", 1, 12)})).ok());
    nextChanges(c);
    const RawReply second = placeOrder(
        c,
        order(Json::array({{{"variantId", 11}, {"qty", 1}}, {{"variantId", 11}, {"qty", 1.0}}})));
    ASSERT_TRUE(second.ok()) << second.text;
    EXPECT_EQ(second.json["order"], "W-2");
    const Json next = nextChanges(c);
    ASSERT_EQ(next.size(), 1u);
    EXPECT_EQ(next[0]["d"]["items"].size(), 1u);
    EXPECT_EQ(next[0]["d"]["items"][0]["qty"], 2);
    EXPECT_EQ(next[0]["d"]["total"], 998);
}

TEST_P(ShopPageTest, RealPricesAddUpToPaise) {
    RawClient c = client();
    syncedShop(c);
    // Variant 12 is sold out; a device restocks it with a purchase.
    ASSERT_TRUE(c.sync(password, m_device, m_since, Json::array({qty(12, 5, 12)})).ok());
    const RawReply placed = placeOrder(c, order(Json::array({{{"variantId", 12}, {"qty", 3}}})));
    ASSERT_TRUE(placed.ok()) << placed.text;
    EXPECT_EQ(placed.json["total"], 1648.5);
}

TEST_P(ShopPageTest, BadOrdersGetClearMessagesAndWriteNothing) {
    RawClient c = client();
    syncedShop(c);
    nextChanges(c);
    const Json one = Json::array({{{"variantId", 11}, {"qty", 1}}});
    const auto with = [&](const char* field, Json value) {
        Json o = order(one);
        o[field] = std::move(value);
        return o.dump();
    };
    struct Case {
        std::string body;
        int status;
        std::string error;
    };
    const std::vector<Case> cases{
        {"not json", 400, "The request is not valid JSON."},
        {"[1]", 400, "The request must be a JSON object."},
        {with("name", "   "), 400, "Enter your name."},
        {with("name", 5), 400, "name must be a text."},
        {with("name", std::string(81, 'a')), 400, "The name is too long (80 characters at most)."},
        {with("phone", "12345"), 400, "Enter a 10-digit mobile number."},
        {with("phone", "98200 1111x"), 400, "Enter a 10-digit mobile number."},
        {with("phone", "5820011111"), 400, "Enter a 10-digit mobile number."},
        {with("address", ""), 400, "Enter the delivery address."},
        {with("address", std::string(401, 'a')), 400,
         "The address is too long (400 characters at most)."},
        {with("note", std::string(301, 'a')), 400,
         "The note is too long (300 characters at most)."},
        {with("items", Json::array()), 400, "Your cart is empty."},
        {with("items", "all"), 400, "Your cart is empty."},
        {with("items", Json::array({{{"variantId", 11}, {"qty", 0}}})), 400,
         "Each item needs a quantity of 1 or more."},
        {with("items", Json::array({{{"variantId", 11}, {"qty", 1.5}}})), 400,
         "Each item needs a quantity of 1 or more."},
        {with("items", Json::array({{{"variantId", "11"}, {"qty", 1}}})), 400,
         "The cart is not valid."},
        {with("items",
              Json::array({{{"variantId", 11}, {"qty", 15}}, {{"variantId", 11}, {"qty", 6}}})),
         400, "You can order at most 20 pieces of one item."},
        // Huge quantities must not add up past the range and wrap around.
        {with("items", Json::array({{{"variantId", 11}, {"qty", INT64_MAX}},
                                    {{"variantId", 11}, {"qty", INT64_MAX}}})),
         400, "You can order at most 20 pieces of one item."},
        {with("items", Json(std::vector<Json>(31, Json{{"variantId", 11}, {"qty", 1}}))), 400,
         "An order can have at most 30 different items."},
        {with("items", Json::array({{{"variantId", 21}, {"qty", 1}}})), 409,
         "An item in your cart is no longer sold online. Reload the page and choose again."},
        {with("items", Json::array({{{"variantId", 13}, {"qty", 1}}})), 409,
         "An item in your cart is no longer sold online. Reload the page and choose again."},
        {with("items", Json::array({{{"variantId", 999}, {"qty", 1}}})), 409,
         "An item in your cart is no longer sold online. Reload the page and choose again."},
        {with("items",
              Json::array({{{"variantId", 11}, {"qty", 1}}, {{"variantId", 12}, {"qty", 1}}})),
         409, "Sorry, Cotton Kurta L Blue is sold out. Remove it from the cart."},
        {with("items", Json::array({{{"variantId", 11}, {"qty", 4}}})), 409,
         "Sorry, only 3 of Cotton Kurta M Blue are left. Change the quantity in the cart."},
        {std::string(70 * 1024, ' '), 413, "The order is too large."},
    };
    for (const Case& k : cases) {
        const RawReply r = c.postTo("/shop/order", k.body);
        EXPECT_EQ(r.status, k.status) << k.body.substr(0, 200);
        EXPECT_EQ(r.error(), k.error) << k.body.substr(0, 200);
    }
    EXPECT_EQ(nextChanges(c).size(), 0u);
}

TEST_P(ShopPageTest, AClosedShopShowsNoProductsAndTakesNoOrders) {
    RawClient c = client();
    syncedShop(c, false);
    const RawReply page = c.get("/shop/catalogue.json");
    ASSERT_TRUE(page.ok());
    EXPECT_EQ(page.json["open"], false);
    EXPECT_EQ(page.json["products"], Json::array());
    EXPECT_EQ(page.json["shop"]["name"], "ZELMAR CLOTHING");
    const RawReply refused = placeOrder(c, order(Json::array({{{"variantId", 11}, {"qty", 1}}})));
    EXPECT_EQ(refused.status, 403);
    EXPECT_EQ(refused.error(), "The online shop is closed right now. Try again later.");
    EXPECT_EQ(c.get("/shop/photo/1").status, 404);

    // A shop without sync has no page data at all.
    RawClient other = client("/s/nobody");
    const RawReply none = other.get("/shop/catalogue.json");
    EXPECT_EQ(none.status, 404);
    EXPECT_EQ(none.error(), "This shop has no online shop here.");
    EXPECT_EQ(
        other.postTo("/shop/order", order(Json::array({{{"variantId", 11}, {"qty", 1}}}))).status,
        404);
}

TEST_P(ShopPageTest, OrdersFromOneAddressAreLimitedPerHour) {
    RawClient c = client();
    syncedShop(c);
    const Json body = order(Json::array({{{"variantId", 11}, {"qty", 1}}}));
    for (int i = 1; i <= 10; ++i) {
        const RawReply r = placeOrder(c, body);
        ASSERT_TRUE(r.ok()) << i << " " << r.text;
        EXPECT_EQ(r.json["order"], "W-" + std::to_string(i));
    }
    const RawReply refused = placeOrder(c, body);
    EXPECT_EQ(refused.status, 429);
    EXPECT_EQ(refused.error(), "Too many orders from this connection. Try again in an hour.");
}

// Another site's page can make its visitors' browsers post forms and plain text without asking;
// only the shop's own page can send JSON with its own origin.
TEST_P(ShopPageTest, OrdersComeOnlyAsJsonFromTheShopsOwnPage) {
    RawClient c = client();
    syncedShop(c);
    const std::string body = order(Json::array({{{"variantId", 11}, {"qty", 1}}})).dump();
    const std::string own = "http://127.0.0.1:" + std::to_string(m_service.port());
    struct Case {
        std::string type;
        std::string origin;
        int status;
    };
    const std::vector<Case> cases{
        {"text/plain", own, 415},          {"application/x-www-form-urlencoded", own, 415},
        {"application/json", "", 403},     {"application/json", "http://shop.example.net", 403},
        {"application/json", "null", 403}, {"application/json; charset=utf-8", own, 200},
    };
    for (const Case& k : cases) {
        httplib::Client raw("127.0.0.1", m_service.port());
        httplib::Headers headers;
        if (!k.origin.empty()) headers.emplace("Origin", k.origin);
        const auto r = raw.Post("/shop/order", headers, body, k.type.c_str());
        ASSERT_TRUE(r) << k.type;
        EXPECT_EQ(r->status, k.status) << k.type << " from " << k.origin << ": " << r->body;
    }
    EXPECT_EQ(nextChanges(c).size(), 1u);
}

// Orders that arrive together are counted before they are placed.
TEST_P(ShopPageTest, OrdersSentAtOnceGetNoMoreThanTheLimit) {
    RawClient c = client();
    syncedShop(c);
    const Json body = order(Json::array({{{"variantId", 11}, {"qty", 1}}}));
    std::atomic<int> placed = 0;
    atOnce(30, [&](int) {
        RawClient customer = client();
        if (placeOrder(customer, body).ok()) ++placed;
    });
    EXPECT_EQ(placed, 10);
}

// Many addresses of one network fill only that network's share; a customer elsewhere still
// orders, and nobody is told about a connection that is not theirs.
TEST_P(ShopPageTest, ANetworkFloodingOrdersDoesNotCloseTheShop) {
    ASSERT_TRUE(m_service.start(m_db, 0, {QStringLiteral("--behind-proxy")}));
    RawClient c = client();
    syncedShop(c);
    const Json body = order(Json::array({{{"variantId", 11}, {"qty", 1}}}));
    int placed = 0;
    for (int a = 1; a <= 49; ++a) {
        RawClient flood = client();
        flood.from("10.7.7." + std::to_string(a));
        placed += placeOrder(flood, body).ok() ? 1 : 0;
    }
    EXPECT_EQ(placed, 30);
    RawClient customer = client();
    customer.from("10.8.1.2");
    EXPECT_TRUE(placeOrder(customer, body).ok());
}

// A device may have written an order under the highest key there is: the next online order must
// not wrap around onto another one.
TEST_P(ShopPageTest, AnOrderNeverWrapsPastTheHighestKey) {
    RawClient c = client();
    syncedShop(c);
    ASSERT_TRUE(c.sync(password, m_device, m_since,
                       Json::array({put("orders", INT64_MAX, {{"status", "new"}}, 12)}))
                    .ok());
    nextChanges(c);
    const Json body = order(Json::array({{{"variantId", 11}, {"qty", 1}}}));
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(placeOrder(c, body).status, 503);
    EXPECT_EQ(nextChanges(c).size(), 0u);
}

TEST_P(ShopPageTest, PhotosComeWithTheirVersionAndAreKeptByBrowsers) {
    RawClient c = client();
    syncedShop(c);
    const std::string version =
        c.get("/shop/catalogue.json").json["products"][1]["photo"].get<std::string>();
    httplib::Client http("127.0.0.1", m_service.port());
    const auto photo = http.Get(("/shop/photo/1?v=" + version).c_str());
    ASSERT_TRUE(photo);
    EXPECT_EQ(photo->status, 200);
    EXPECT_EQ(photo->body, photoBytes);
    EXPECT_EQ(photo->get_header_value("Content-Type"), "image/jpeg");
    EXPECT_EQ(photo->get_header_value("Cache-Control"), "public, max-age=31536000, immutable");
    const std::string tag = photo->get_header_value("ETag");
    EXPECT_EQ(tag, "\"" + version + "\"");

    const auto unversioned = http.Get("/shop/photo/1");
    ASSERT_TRUE(unversioned);
    EXPECT_EQ(unversioned->get_header_value("Cache-Control"), "public, max-age=60");
    const auto again = http.Get("/shop/photo/1", {{"If-None-Match", tag}});
    ASSERT_TRUE(again);
    EXPECT_EQ(again->status, 304);
    EXPECT_TRUE(again->body.empty());

    // Only products on the page have photos here.
    for (const char* path : {"/shop/photo/2", "/shop/photo/3", "/shop/photo/77"})
        EXPECT_EQ(http.Get(path)->status, 404) << path;
}

// The catalogue and the page's files go out gzipped to browsers that take it, and a browser that
// has the current one gets 304, also after changes the page does not show.
TEST_P(ShopPageTest, AnUnchangedCatalogueIsNotSentAgain) {
    RawClient c = client();
    syncedShop(c);
    const std::string plain = c.get("/shop/catalogue.json").text;
    httplib::Client http("127.0.0.1", m_service.port());
    http.set_decompress(false);
    for (const char* path : {"/shop/catalogue.json", "/shop", "/shop/shop.js", "/shop/shop.css"}) {
        const auto packed = http.Get(path, {{"Accept-Encoding", "gzip, deflate"}});
        ASSERT_TRUE(packed) << path;
        EXPECT_EQ(packed->status, 200) << path;
        EXPECT_EQ(packed->get_header_value("Content-Encoding"), "gzip") << path;
        EXPECT_EQ(packed->get_header_value("Vary"), "Accept-Encoding") << path;
        EXPECT_TRUE(packed->body.starts_with("\x1f\x8b")) << path;
        const auto whole = http.Get(path, {{"Accept-Encoding", "identity"}});
        ASSERT_TRUE(whole) << path;
        EXPECT_FALSE(whole->has_header("Content-Encoding")) << path;
        EXPECT_LT(packed->body.size(), whole->body.size()) << path;
        if (std::string(path) == "/shop/catalogue.json") {
            EXPECT_EQ(whole->body, plain);
        }
        // The two forms have tags of their own; either one tells that the browser has it.
        const std::string tag = packed->get_header_value("ETag");
        EXPECT_EQ(tag, whole->get_header_value("ETag").substr(0, tag.size() - 4) + "-gz\"") << path;
        for (const std::string& known : {tag, whole->get_header_value("ETag"), "W/" + tag}) {
            const auto again =
                http.Get(path, {{"Accept-Encoding", "gzip"}, {"If-None-Match", known}});
            ASSERT_TRUE(again) << path;
            EXPECT_EQ(again->status, 304) << path << " " << known;
            EXPECT_TRUE(again->body.empty()) << path;
        }
        EXPECT_EQ(http.Get(path, {{"If-None-Match", "\"other\""}})->status, 200) << path;
    }

    // A bill, a setting the page does not show and a product it does not list leave the
    // catalogue as it was.
    const auto tagNow = [&] {
        return http.Get("/shop/catalogue.json", {{"Accept-Encoding", "gzip"}})
            ->get_header_value("ETag");
    };
    const std::string before = tagNow();
    ASSERT_TRUE(c.sync(password, m_device, m_since,
                       Json::array({put("sales", 1, {{"invoiceNo", "A1"}}, 12),
                                    put("settings", 0, settingsOf(true, "changed"), 13),
                                    put("variants", 21, variant(2, "M", "White", 279, 0), 14),
                                    qty(21, 30, 15)}))
                    .ok());
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    EXPECT_EQ(tagNow(), before);
    // A price does show.
    ASSERT_TRUE(c.sync(password, m_device, 15,
                       Json::array({put("variants", 11, variant(1, "M", "Blue", 479, 0), 16)}))
                    .ok());
    changedCatalogue(c, plain);
    EXPECT_NE(tagNow(), before);
}

// A JPEG of that size, as base64 text and as bytes.
std::pair<std::string, std::string> jpegOf(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb(x % 256, y % 256, (x * y) % 256));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 65);
    return {bytes.toBase64().toStdString(), bytes.toStdString()};
}

QSize sizeOf(const std::string& jpeg) {
    return QImage::fromData(QByteArray::fromStdString(jpeg), "JPEG").size();
}

// The list asks for a small photo, the product's own view for the large one; a photo that is
// small already is sent as it is.
TEST_P(ShopPageTest, PhotosComeSmallForTheListAndWholeForTheProduct) {
    RawClient c = client();
    syncedShop(c);
    const auto [wide64, wide] = jpegOf(480, 360);
    const auto [tiny64, tiny] = jpegOf(200, 150);
    ASSERT_TRUE(c.sync(password, m_device, m_since,
                       Json::array({put("products", 5, {{"name", "Wide"}, {"photo", wide64}}, 12),
                                    put("variants", 51, variant(5, "M", "", 100, 1), 13),
                                    put("products", 6, {{"name", "Tiny"}, {"photo", tiny64}}, 14),
                                    put("variants", 61, variant(6, "M", "", 100, 1), 15)}))
                    .ok());
    const RawReply page = changedCatalogue(c, "");
    Json listed = page.json;
    for (int i = 0; i < 200 && listed["products"].size() < 4; ++i)
        listed = changedCatalogue(c, listed.dump()).json;
    ASSERT_EQ(listed["products"].size(), 4u) << listed.dump();
    const std::string version = listed["products"][1]["photo"];
    httplib::Client http("127.0.0.1", m_service.port());
    const auto small = http.Get("/shop/photo/5/small?v=" + version);
    ASSERT_TRUE(small);
    EXPECT_EQ(small->status, 200);
    EXPECT_EQ(small->get_header_value("Content-Type"), "image/jpeg");
    EXPECT_EQ(small->get_header_value("Cache-Control"), "public, max-age=31536000, immutable");
    EXPECT_EQ(small->get_header_value("ETag"), "\"" + version + "-small\"");
    // Its shorter side covers a card of 320 pixels.
    EXPECT_EQ(sizeOf(small->body), QSize(427, 320));
    EXPECT_LT(small->body.size(), wide.size());
    // Made once: the same bytes again.
    EXPECT_EQ(http.Get("/shop/photo/5/small?v=" + version)->body, small->body);
    EXPECT_EQ(
        http.Get("/shop/photo/5/small", {{"If-None-Match", "\"" + version + "-small\""}})->status,
        304);
    EXPECT_EQ(http.Get("/shop/photo/5?v=" + version)->body, wide);
    EXPECT_EQ(http.Get("/shop/photo/6/small")->body, tiny);
    EXPECT_EQ(http.Get("/shop/photo/6")->body, tiny);
    EXPECT_EQ(http.Get("/shop/photo/2/small")->status, 404);
}

// An operator's stop (SIGTERM) ends the service cleanly while request threads are resizing
// photos, and also when it comes the moment the service says it listens.
TEST_P(ShopPageTest, StopsCleanlyWhileResizingPhotosAndRightAfterStarting) {
    RawClient c = client();
    syncedShop(c);
    const std::string large = jpegOf(1200, 900).first;
    Json ops = Json::array();
    for (int id = 5; id < 15; ++id) {
        ops.push_back(put("products", id,
                          {{"name", "Large " + std::to_string(id)}, {"photo", large}},
                          2 * id + 10));
        ops.push_back(put("variants", id * 10, variant(id, "M", "", 100, 1), 2 * id + 11));
    }
    ASSERT_TRUE(c.sync(password, m_device, m_since, ops).ok());
    for (int round = 0; round < 6; ++round) {
        if (round > 0) {
            ASSERT_TRUE(m_service.start(m_db)) << m_service.output().toStdString();
        }
        // A fresh process keeps no renditions: every photo asked for is resized again.
        std::atomic<bool> stopping = false;
        std::vector<std::thread> shoppers;
        for (int t = 0; t < 4; ++t)
            shoppers.emplace_back([&stopping, t, port = m_service.port()] {
                httplib::Client http("127.0.0.1", port);
                http.set_connection_timeout(1);
                for (int i = 0; !stopping; ++i)
                    http.Get("/shop/photo/" + std::to_string(5 + (i + t) % 10) +
                             (i % 2 ? "/small" : ""));
            });
        std::this_thread::sleep_for(std::chrono::milliseconds(100 + 40 * round));
        stopCleanly();
        stopping = true;
        for (auto& s : shoppers)
            s.join();
    }
    for (int round = 0; round < 30; ++round) {
        ASSERT_TRUE(m_service.start(m_db)) << m_service.output().toStdString();
        stopCleanly();
    }
}

TEST_P(ShopPageTest, ThePageIsServedAtEveryShopRootWithAStrictPolicy) {
    httplib::Client http("127.0.0.1", m_service.port());
    for (const char* path : {"/shop", "/s/sharma-textiles/shop"}) {
        const auto page = http.Get(path);
        ASSERT_TRUE(page) << path;
        EXPECT_EQ(page->status, 200) << path;
        EXPECT_EQ(page->get_header_value("Content-Type"), "text/html; charset=utf-8");
        EXPECT_NE(page->body.find("<script src=\"shop/shop.js\""), std::string::npos);
        EXPECT_NE(page->get_header_value("Content-Security-Policy").find("script-src 'self'"),
                  std::string::npos);
    }
    for (const char* path : {"/shop/shop.js", "/s/sharma-textiles/shop/shop.css"}) {
        const auto file = http.Get(path);
        ASSERT_TRUE(file) << path;
        EXPECT_EQ(file->status, 200) << path;
        EXPECT_FALSE(file->body.empty());
    }
    // Browsers must not take the shop's texts in the catalogue for a page or a script.
    for (const char* path :
         {"/shop/shop.js", "/shop/catalogue.json", "/s/nobody/shop/catalogue.json"})
        EXPECT_EQ(http.Get(path)->get_header_value("X-Content-Type-Options"), "nosniff") << path;
    const auto slash = http.Get("/s/sharma-textiles/shop/");
    ASSERT_TRUE(slash);
    EXPECT_EQ(slash->status, 302);
    EXPECT_EQ(slash->get_header_value("Location"), "/s/sharma-textiles/shop");
    EXPECT_EQ(http.Get("/shop/other.js")->status, 404);
}

TEST_P(ShopPageTest, OrdersOfASharedServiceGoToTheirOwnShop) {
    RawClient root = client();
    syncedShop(root);
    const std::int64_t rootSince = m_since;
    RawClient other = client("/s/sharma-textiles");
    syncedShop(other);
    const std::int64_t otherDevice = m_device;
    const std::int64_t otherSince = m_since;
    const RawReply placed =
        placeOrder(other, order(Json::array({{{"variantId", 41}, {"qty", 1}}})));
    ASSERT_TRUE(placed.ok()) << placed.text;
    EXPECT_EQ(placed.json["order"], "W-1");
    const RawReply there = other.sync(password, otherDevice, otherSince);
    ASSERT_EQ(there.json["changes"].size(), 1u);
    // The root shop's device one saw nothing of it.
    const RawReply here = root.sync(password, 1, rootSince);
    EXPECT_EQ(here.json["changes"].size(), 0u) << here.text;
}

// Requests that only read go past a write in progress: the page, photos, status and idle syncs
// are answered while something else holds the shop's write lock, and a sync that writes lands
// once it is let go.
TEST_P(ShopPageTest, ReadsAreAnsweredWhileTheShopIsBeingWritten) {
    RawClient c = client();
    syncedShop(c);
    WriteLock lock(GetParam(), m_db);
    ASSERT_TRUE(lock.held());
    const RawReply page = c.get("/shop/catalogue.json");
    EXPECT_EQ(page.status, 200) << page.text;
    EXPECT_EQ(page.json["products"].size(), 2U) << page.text;
    EXPECT_EQ(c.get("/shop/photo/1").status, 200);
    EXPECT_TRUE(c.get("/api/status").json.value("setup", false));
    const RawReply idle = c.sync(password, m_device, m_since);
    EXPECT_TRUE(idle.ok()) << idle.text;
    EXPECT_EQ(idle.json["changes"].size(), 0U);

    RawReply written;
    std::thread writer([&] {
        RawClient other = client();
        written = other.sync(password, m_device, m_since,
                             Json::array({put("expenses", 1, {{"amount", 40}}, 12)}));
    });
    lock.release();
    writer.join();
    EXPECT_TRUE(written.ok()) << written.text;
    EXPECT_EQ(written.json["acked"], 12);
}

INSTANTIATE_TEST_SUITE_P(Backends, ShopPageTest, ::testing::ValuesIn(builtBackends()), backendName);

}  // namespace
