// The sync client against the real service process on loopback, on each storage back-end:
// joining with and without data, batches, the pending rules of applying a reply, errors and
// the kick after writes.
#include <atomic>
#include <mutex>

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QCoroTask>
#include <QDeadlineTimer>
#include <QFile>
#include <QNetworkAccessManager>
#include <QTemporaryDir>

#include "await_task.h"
#include "backends.h"
#include "clock.h"
#include "errors.h"
#include "local_server.h"
#include "online/http.h"
#include "online/sync.h"
#include "raw_client.h"
#include "sales/credit_notes.h"
#include "sales/sales.h"
#include "service_process.h"
#include "shop_moves.h"
#include "store/db.h"
#include "store/settings.h"

namespace {

using Json = nlohmann::ordered_json;
// At 13 characters it is above the minimum of 8 that setup demands. The raw clients log in with
// the same string, so they reach the same shop as the sync client.
const QString password = QStringLiteral("shop-secret-1");

// Stands between the client and the service: counts the operations of each sync request and,
// when told, holds them back, as if the device wrote them while its request was on the way.
class Relay {
public:
    explicit Relay(int servicePort) : m_port(servicePort) {
        // The handler runs on the relay server's own threads while the test thread drives the
        // client, so what both touch is either atomic or guarded by the mutex.
        const auto forward = [this](const httplib::Request& req, httplib::Response& res) {
            std::string body = req.body;
            if (req.path.ends_with("/api/sync")) {
                // Parsing without exceptions turns a malformed body into a value that is not an
                // object; such a request goes on unchanged and uncounted.
                Json parsed = Json::parse(body, nullptr, false);
                if (parsed.is_object()) {
                    // The lock ends with this block, before the request is forwarded, so
                    // takeRequests() never waits for the service.
                    std::lock_guard lock(m_mutex);
                    // Counted before the operations are taken out, so a held-back request still
                    // shows how many the client sent.
                    m_opsPerRequest.push_back(parsed["ops"].size());
                    if (m_holdBack) {
                        // Only the operations go; the rest of the request still reaches the
                        // service. Its reply therefore brings the changes of other devices but
                        // confirms nothing of this one, whose operations stay pending.
                        parsed["ops"] = Json::array();
                        body = parsed.dump();
                    }
                }
            }
            // Answered before forwarding, so the service never sees the request, though a sync
            // request has already been counted above.
            if (m_broken) {
                res.status = 502;
                res.set_content("<html>Bad gateway</html>", "text/html");
                return;
            }
            httplib::Client service("127.0.0.1", m_port);
            // Only the Authorization header is carried over, which is what lets the service
            // identify the caller.
            httplib::Headers headers{{"Authorization", req.get_header_value("Authorization")}};
            const auto reply = req.method == "GET" ? service.Get(req.path.c_str(), headers)
                                                   : service.Post(req.path.c_str(), headers, body,
                                                                  "application/json");
            if (!reply) {
                res.status = 502;
                return;
            }
            // The service's own status goes through as it is, so a refusal such as a wrong
            // password looks the same with and without the relay.
            res.status = reply->status;
            res.set_content(reply->body, "application/json");
        };
        m_server.server().Post(R"(/.*)", forward);
        m_server.server().Get(R"(/.*)", forward);
        m_server.start();
    }

    QString root() const { return QString::fromStdString(m_server.base()); }
    void holdBack(bool on) { m_holdBack = on; }
    void breakReplies(bool on) { m_broken = on; }
    // Returns the counts and empties the list, so each call covers only the requests since the
    // last one. Tests call it once and drop the result to forget the traffic of joining.
    std::vector<std::size_t> takeRequests() {
        std::lock_guard lock(m_mutex);
        return std::exchange(m_opsPerRequest, {});
    }

private:
    int m_port;
    LocalServer m_server;
    std::atomic<bool> m_holdBack = false;
    std::atomic<bool> m_broken = false;
    std::mutex m_mutex;
    std::vector<std::size_t> m_opsPerRequest;
};

// A loopback port that nothing listens on.
int closedPort() {
    LocalServer probe;
    probe.start();
    const int port = probe.port();
    probe.stop();
    return port;
}

// The message of the SyncError that the task throws.
template <typename T>
QString thrown(QCoro::Task<T> task) {
    // Only SyncError is turned into text. Another exception leaves this function and fails the
    // test, so it can't pass for an expected refusal.
    try {
        wait(std::move(task));
    } catch (const SyncError& e) {
        return e.message();
    }
    return QStringLiteral("(nothing thrown)");
}

// Plays the user's reply to the question whether to replace the device's data. The counter lets a
// test tell "was not asked" from "was asked and agreed", which the result of joining alone doesn't
// show.
QCoro::Task<bool> answer(bool value, int* asked) {
    ++*asked;
    co_return value;
}

// There is no "id", so saving the record adds a new one; a record read back with Db::get and saved
// again replaces the stored one instead.
Record product(const char* name) {
    Record p = Record::object();
    p["name"] = name;
    p["gst"] = -1;
    return p;
}

Record variant(std::int64_t productId, Record qty) {
    Record v = Record::object();
    v["productId"] = productId;
    v["size"] = "M";
    v["mrp"] = 499;
    v["qty"] = std::move(qty);
    return v;
}

// A missing record becomes "(none)", so a comparison reports it instead of reading an empty
// optional.
std::string dump(const std::optional<Record>& record) {
    return record ? Db::clean(*record).dump() : "(none)";
}

// Each test gets a fresh service from the base fixture and plays several devices in one process.
// The database and the sync state are process-wide, so useDevice() decides for whom every later Db
// and Sync call acts; snapshots must be taken before switching away.
class SyncClient : public ServiceOnBackend {
protected:
    void SetUp() override {
        ServiceOnBackend::SetUp();
        // A skip or fatal failure in the base SetUp() doesn't end this function by itself, and
        // without a running service there is no port to relay to.
        if (IsSkipped() || HasFatalFailure()) return;
        m_relay = std::make_unique<Relay>(m_service.port());
        // A fixed time keeps dates in the records independent of when the test runs.
        Clock::setForTests(QDateTime(QDate(2025, 3, 5), QTime(16, 7)));
        // Sync state outlives a test because it is static, so it is cleared before this test's
        // service root and database are set.
        Sync::reset();
        // By default the client talks to the service directly. A test that needs the relay sets
        // its root before joining, because later runs use the address kept in the sync config.
        Sync::setServiceRoot(m_service.root());
        useDevice("a");
    }
    void TearDown() override {
        Sync::reset();
        // Kept-alive connections would hold the service's stop back until they time out.
        Http::manager().clearConnectionCache();
        Clock::setForTests(QDateTime());
    }

    // Makes the named device's database file the process's database.
    void useDevice(const QString& name) { Db::init(m_dir.filePath(name + QStringLiteral(".db"))); }

    // A shop whose first device "a" joined with a product and a variant of 5 pieces.
    void shopWithFirstDevice() {
        // Saved before joining: the service has no data yet, so joining sends these records up and
        // has nothing to replace, which is why the question is not asked.
        Db::save(Db::products, product("Shirt"));
        Db::save(Db::variants, variant(1, 5));
        wait(Sync::setup(password));
        int asked = 0;
        ASSERT_TRUE(wait(Sync::join(password, [&] { return answer(true, &asked); })));
        EXPECT_EQ(asked, 0);
        // Loading the settings that came back fills in the shop details once, which is one
        // more change to send.
        wait(Sync::run(true));
        ASSERT_EQ(wait(Sync::pendingCount()), 0);
    }

    // Another device of the shop that speaks raw JSON; returns its number.
    std::int64_t otherDevice() { return raw().connect(password.toStdString()); }
    RawClient raw() { return RawClient(m_service.port()); }

    std::unique_ptr<Relay> m_relay;
};

TEST_P(SyncClient, FirstDeviceSendsEverythingAndAnEmptyDeviceReceivesIt) {
    EXPECT_FALSE(wait(Sync::isSetup()));
    // These are also written before joining, so the first upload has to include the settings and a
    // store besides products and variants.
    Db::saveSettings(Record{{"shopName", "Alpha Clothing"}});
    Db::save(Db::suppliers, Record{{"name", "Weaver"}});
    shopWithFirstDevice();
    EXPECT_TRUE(wait(Sync::isSetup()));
    EXPECT_EQ(Db::device(), 1);
    EXPECT_EQ(wait(Sync::pendingCount()), 0);
    EXPECT_EQ(Sync::status().text(), "ok");
    EXPECT_TRUE(Sync::lastSynced().isValid());
    const auto shop = shop_moves::snapshot();

    // The service holds every record and the settings, with the same JSON text.
    RawClient c = raw();
    // Asking from 0 returns the shop's changes from the beginning. Connecting this raw client uses
    // up device number 2, so device "b" below becomes 3.
    const RawReply all = c.sync(password.toStdString(), otherDevice(), 0);
    std::map<std::string, std::string> service;
    for (const auto& change : all.json["changes"])
        service[change["s"].get<std::string>() + "/" + std::to_string(change["id"].get<int>())] =
            change["d"].dump();
    EXPECT_EQ(service, shop);
    EXPECT_NE(service["settings/0"].find("Alpha Clothing"), std::string::npos);

    // A device with an empty database is not asked anything and gets the shop's data.
    useDevice("b");
    // The answer would be a refusal, so joining with success and a count of 0 shows that an empty
    // device goes ahead without it.
    int asked = 0;
    ASSERT_TRUE(wait(Sync::join(password, [&] { return answer(false, &asked); })));
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(Db::settings()["shopName"], "Alpha Clothing");
    EXPECT_GE(Db::tick().value(), 1);
    EXPECT_EQ(Db::device(), 3);
    // Loading the settings here filled in the shop details once; that change goes round too.
    wait(Sync::run(true));
    const auto joined = shop_moves::snapshot();
    // The order matters: "b" has sent its settings change, and only then can a run on "a" fetch it
    // and make both snapshots equal.
    useDevice("a");
    wait(Sync::run(true));
    EXPECT_EQ(shop_moves::snapshot(), joined);
    // Takes the map by value, so the snapshots stay whole. The settings are left out because "b"
    // changed them after the first snapshot was taken.
    auto withoutSettings = [](auto records) {
        records.erase("settings/0");
        return records;
    };
    EXPECT_EQ(withoutSettings(joined), withoutSettings(shop));
}

TEST_P(SyncClient, ADeviceWithDataReplacesItOnlyWhenTheUserAgrees) {
    shopWithFirstDevice();
    const auto shop = shop_moves::snapshot();

    useDevice("c");
    // In this new database the product gets id 1, the same key as the shop's "Shirt", so the two
    // really collide.
    Db::save(Db::products, product("Only here"));
    const auto own = shop_moves::snapshot();
    int asked = 0;
    // After a refusal nothing may have changed: the records are as before, the device number is
    // still 0, which means not joined, and no sync config is stored.
    EXPECT_FALSE(wait(Sync::join(password, [&] { return answer(false, &asked); })));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(shop_moves::snapshot(), own);
    EXPECT_EQ(Db::device(), 0);
    EXPECT_FALSE(Db::getMeta("sync"));

    EXPECT_TRUE(wait(Sync::join(password, [&] { return answer(true, &asked); })));
    // The counter runs on from the refused attempt, so 2 means one more question.
    EXPECT_EQ(asked, 2);
    auto now = shop_moves::snapshot();
    EXPECT_EQ(now, shop);
}

TEST_P(SyncClient, TwoHundredFiftyOperationsGoAsOneHundredOneHundredAndFifty) {
    Sync::setServiceRoot(m_relay->root());
    shopWithFirstDevice();
    m_relay->takeRequests();
    // One transaction, but each record is an operation of its own, so 250 are pending.
    Db::transaction([](Db::Txn& txn) {
        for (int i = 0; i < 250; ++i)
            Db::put(txn, Db::expenses, std::nullopt, Record{{"amount", i}});
    });
    EXPECT_EQ(wait(Sync::pendingCount()), 250);
    wait(Sync::run(true));
    // A single run goes on until the outbox is empty: 250 operations make 100 + 100 + 50, with no
    // empty request at the end.
    EXPECT_EQ(m_relay->takeRequests(), (std::vector<std::size_t>{100, 100, 50}));
    EXPECT_EQ(wait(Sync::pendingCount()), 0);
}

TEST_P(SyncClient, ASoldVariantChangedElsewhereKeepsTheUnsentSale) {
    Sync::setServiceRoot(m_relay->root());
    shopWithFirstDevice();
    const std::int64_t variantId = 1;
    // Leaves 5 − 1 = 4 pieces here and queues two operations, as the pending count below shows.
    shop_moves::sell(variantId, 1);

    // Elsewhere: a new price (with that device's own count) and a sale of two.
    RawClient c = raw();
    const auto other = otherDevice();
    // The keys stand in the same order as in variant(), because the stored record is compared as
    // text further down.
    Json changed = Json::parse(R"({"productId":1,"size":"M","mrp":549,"qty":5})");
    ASSERT_TRUE(
        c.sync(password.toStdString(), other, 0,
               Json::array({{{"t", "put"}, {"s", "variants"}, {"id", 1}, {"d", changed}, {"n", 1}},
                            {{"t", "qty"}, {"id", 1}, {"q", -2}, {"n", 2}}}))
            .ok());

    // The sale is still on its way: the service's count is 3, this device's sale takes one more.
    m_relay->holdBack(true);
    wait(Sync::run(true));
    EXPECT_EQ(dump(Db::get(Db::variants, variantId)),
              R"({"productId":1,"size":"M","mrp":549,"qty":2})");
    // The relay removed both operations from the request, so the service confirmed neither and
    // they must stay queued.
    EXPECT_EQ(wait(Sync::pendingCount()), 2);

    m_relay->holdBack(false);
    wait(Sync::run(true));
    EXPECT_EQ(wait(Sync::pendingCount()), 0);
    // Now the service has applied the sale itself, 3 − 1 = 2. Subtracting it here once more would
    // give 1.
    EXPECT_EQ(dump(Db::get(Db::variants, variantId)),
              R"({"productId":1,"size":"M","mrp":549,"qty":2})");
    const RawReply service = c.sync(password.toStdString(), other, 0);
    for (const auto& change : service.json["changes"])
        if (change["s"] == "variants") {
            EXPECT_EQ(change["d"]["qty"], 2);
        }
}

TEST_P(SyncClient, PendingLocalChangesWinOverAnOlderReply) {
    Sync::setServiceRoot(m_relay->root());
    Db::save(Db::products, product("Kurta"));
    shopWithFirstDevice();  // products 1 (Kurta) and 2 (Shirt)
    RawClient c = raw();
    const auto other = otherDevice();
    // The service now holds a rename of product 1 and a deletion of product 2 that this device
    // hasn't fetched yet.
    ASSERT_TRUE(c.sync(password.toStdString(), other, 0,
                       Json::array({{{"t", "put"},
                                     {"s", "products"},
                                     {"id", 1},
                                     {"d", {{"name", "Remote"}}},
                                     {"n", 1}},
                                    {{"t", "del"}, {"s", "products"}, {"id", 2}, {"n", 2}}}))
                    .ok());
    // Both products are edited here without a sync, so each has an unsent change when the other
    // device's change arrives.
    Record kurta = *Db::get(Db::products, 1);
    kurta["name"] = "Local";
    Db::save(Db::products, kurta);
    Record shirt = *Db::get(Db::products, 2);
    shirt["brand"] = "Local";
    Db::save(Db::products, shirt);
    const auto local = shop_moves::snapshot();

    m_relay->holdBack(true);
    wait(Sync::run(true));
    // The reply carried the rename and the deletion, yet neither may touch a record with an unsent
    // change.
    EXPECT_EQ(shop_moves::snapshot(), local);

    m_relay->holdBack(false);
    wait(Sync::run(true));
    // Once sent, the local edits are the latest at the service too: product 1 is "Local" there and
    // product 2 exists again.
    EXPECT_EQ(shop_moves::snapshot(), local);
    EXPECT_EQ(wait(Sync::pendingCount()), 0);
    std::map<std::string, std::string> service;
    const RawReply reply = c.sync(password.toStdString(), other, 0);
    ASSERT_TRUE(reply.ok()) << reply.text;
    for (const auto& change : reply.json["changes"])
        service[change["s"].get<std::string>() + "/" + std::to_string(change["id"].get<int>())] =
            change.value("del", false) ? "deleted" : change["d"].dump();
    EXPECT_EQ(service["products/1"], local.at("products/1"));
    EXPECT_EQ(service["products/2"], local.at("products/2"));
}

// Two devices take back pieces of the same bill before they sync: both notes travel, the stock
// comes out the same on both (every return added once), and the pieces returned twice show up
// on each device.
TEST_P(SyncClient, ReturnsOnTwoDevicesConvergeAndTheirDoubleReturnIsSeen) {
    shopWithFirstDevice();  // variant 1 with 5 pieces
    // The amounts fit together: 3 × 499 = 1497.00, made up of 1425.71 before tax and 71.29 tax at
    // 5 %.
    Record bill = Record::parse(R"({"date": "2025-03-05", "interState": false, "items": [
        {"variantId": 1, "name": "Shirt", "size": "M", "qty": 3, "price": 499, "gstRate": 5,
         "taxable": 1425.71, "tax": 71.29, "total": 1497.0}]})");
    // Saving the bill takes its pieces off the stock, 5 − 3 = 2, which is the count "b" must find
    // after joining.
    const Record sale = Db::saveSale(bill);
    wait(Sync::run(true));

    useDevice("b");
    int asked = 0;
    ASSERT_TRUE(wait(Sync::join(password, [&] { return answer(true, &asked); })));
    wait(Sync::run(true));
    // "b" is device 2 here, so its first note is CN-2-1, while the first device's notes have no
    // device part: CN-1. The numbers can't clash although neither device knows of the other's
    // note.
    const std::string second = "CN-" + std::to_string(Db::device()) + "-1";
    ASSERT_EQ(Db::get(Db::variants, 1).value()["qty"], 2);
    // The pair is the line's index, counted from 0, and the pieces: two of the three sold. The
    // message at the end counts lines from 1.
    Db::saveCreditNote(sale, {{0, 2}}, QStringLiteral("Defect"), QStringLiteral("Cash"));

    useDevice("a");
    // One minute later than the note on "b", so the two notes have different times; the final
    // message names the one from "b" first.
    Clock::setForTests(QDateTime(QDate(2025, 3, 5), QTime(16, 8)));
    Db::saveCreditNote(sale, {{0, 2}}, QStringLiteral("Size exchange"), QStringLiteral("Cash"));
    // Three runs are needed: "a" sends its note, "b" sends its own and receives the first, and "a"
    // then fetches the one from "b".
    wait(Sync::run(true));
    useDevice("b");
    wait(Sync::run(true));
    const auto onB = shop_moves::snapshot();
    useDevice("a");
    wait(Sync::run(true));
    EXPECT_EQ(shop_moves::snapshot(), onB);
    EXPECT_EQ(Db::get(Db::variants, 1).value()["qty"], 6);  // 5 − 3 sold + 2 + 2 back
    EXPECT_EQ(Db::count(Db::creditNotes), 2u);
    const auto over = Db::overReturns(sale);
    ASSERT_EQ(over.size(), 1u);
    EXPECT_EQ(over[0].text().toStdString(),
              "Bill INV-1 line 1 (Shirt M): 4 pieces returned of 3 sold, on " + second + ", CN-1");
}

TEST_P(SyncClient, AReplyIdenticalToTheStoredRecordsWritesNothing) {
    shopWithFirstDevice();
    const auto before = shop_moves::snapshot();
    const int tick = Db::tick().value();
    // From the start of the sequence again: every change comes back as it is stored here.
    Record config = Db::syncConfig();
    // The config exists twice, stored under "sync" and in memory, so both copies are set back to
    // 0.
    config["since"] = 0;
    Db::transaction([&](Db::Txn& txn) { Db::putMeta(txn, "sync", config); });
    Db::setSyncConfig(config);
    int changedTicks = 0;
    // Ties the connection to this scope: it is destroyed before changedTicks, so the lambda can't
    // write to a counter that is gone.
    const QObject listening;
    QObject::connect(&Db::tick(), &Db::Tick::changed, &listening, [&] { ++changedTicks; });

    wait(Sync::run(true));
    EXPECT_EQ(shop_moves::snapshot(), before);
    EXPECT_EQ(Db::tick().value(), tick);
    EXPECT_EQ(changedTicks, 0);
    // The position has moved on from 0, so the reply was processed and not merely ignored.
    EXPECT_GT(Db::syncConfig()["since"].get<int>(), 0);
}

TEST_P(SyncClient, RefusalsAndSilenceSetTheStatus) {
    int asked = 0;
    EXPECT_EQ(thrown(Sync::join(password, [&] { return answer(true, &asked); })),
              "Sync is not set up for this shop.");
    EXPECT_EQ(thrown(Sync::setup(QStringLiteral("short"))),
              "The sync password needs at least 8 characters.");
    Sync::setServiceRoot(m_relay->root());
    shopWithFirstDevice();

    // Each case breaks one thing and then expects the status after a quiet run and the message
    // thrown by an explicit one; "what" names the case in a failure.
    struct Case {
        const char* what;
        std::function<void()> arrange;
        QString status;
        QString thrown;
    };
    const std::vector<Case> cases{
        {"wrong key",
         [&] {
             Record config = Db::syncConfig();
             config["key"] = "not-the-key";
             Db::setSyncConfig(config);
         },
         QStringLiteral("error:Wrong sync password."), QStringLiteral("Wrong sync password.")},
        {"not JSON", [&] { m_relay->breakReplies(true); },
         QStringLiteral("error:The sync server sent an unexpected reply (502)"),
         QStringLiteral("The sync server sent an unexpected reply (502)")},
        {"service gone",
         [&] {
             Record config = Db::syncConfig();
             config["url"] = "http://127.0.0.1:" + std::to_string(closedPort()) + "/api";
             Db::setSyncConfig(config);
         },
         QStringLiteral("offline"),
         QStringLiteral("Could not reach the sync server. Check the internet connection.")},
    };
    const Record good = Db::syncConfig();
    for (const Case& c : cases) {
        // Undoes the previous case, so a wrong key or a broken relay doesn't carry over into the
        // next one. The cases change only the config in memory, so setting that back is enough.
        Db::setSyncConfig(good);
        m_relay->breakReplies(false);
        c.arrange();
        // Without the argument a failed run shows only in the status; with true the same failure
        // is also thrown.
        wait(Sync::run());
        EXPECT_EQ(Sync::status().text(), c.status) << c.what;
        EXPECT_EQ(thrown(Sync::run(true)), c.thrown) << c.what;
    }
}

TEST_P(SyncClient, ASharedServiceTakesANewShopOnlyWithItsSetupToken) {
    const QString tokenFile = m_dir.filePath(QStringLiteral("token"));
    QFile file(tokenFile);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The file ends with a line break and setup below passes the token without one, so the line
    // break must not count as part of it.
    file.write("tok-2718-zelmar\n");
    file.close();
    // Restarted on the same port, so the service root set in SetUp() still holds.
    ASSERT_TRUE(
        m_service.start(m_db, m_service.port(), {QStringLiteral("--setup-token-file"), tokenFile}));
    // An empty token and the first part of the right one are both refused: the whole token has to
    // match.
    for (const QString& token : {QString(), QStringLiteral("tok-2718")})
        EXPECT_EQ(thrown(Sync::setup(password, token)),
                  "This sync server needs its setup token to add a shop.")
            << token.toStdString();
    EXPECT_FALSE(wait(Sync::isSetup()));
    wait(Sync::setup(password, QStringLiteral("tok-2718-zelmar")));
    EXPECT_TRUE(wait(Sync::isSetup()));
    // Joining needs only the shop's password.
    int asked = 0;
    EXPECT_TRUE(wait(Sync::join(password, [&] { return answer(true, &asked); })));
    EXPECT_TRUE(Sync::on());
}

TEST_P(SyncClient, DisconnectKeepsTheData) {
    shopWithFirstDevice();
    // Not sent when the device disconnects. Disconnecting empties the queue, but the product
    // itself has to stay in the shop's data.
    Db::save(Db::products, product("Unsent"));
    const auto data = shop_moves::snapshot();
    wait(Sync::disconnect());
    EXPECT_FALSE(Sync::on());
    EXPECT_EQ(Sync::status().text(), "off");
    EXPECT_FALSE(Db::getMeta("sync"));
    EXPECT_EQ(wait(Sync::pendingCount()), 0);
    EXPECT_EQ(shop_moves::snapshot(), data);
    // Opening the file again reads the device number from disk, which shows that it was cleared
    // there and not just in memory.
    useDevice("a");
    EXPECT_EQ(Db::device(), 0);
}

TEST_P(SyncClient, ABurstOfWritesLeadsToOneRunAfterTheLast) {
    Sync::setServiceRoot(m_relay->root());
    shopWithFirstDevice();
    m_relay->takeRequests();
    // Started only after the first sync is complete and its requests are forgotten, so the writes
    // below are the only operations to send.
    Sync::start();
    for (int i = 0; i < 5; ++i)
        Db::save(Db::expenses, Record{{"amount", i}});
    // The run after the writes comes from the event loop, so the loop has to be driven by hand; 30
    // seconds limit the wait if nothing is sent.
    const QDeadlineTimer deadline(30000);
    while (wait(Sync::pendingCount()) > 0 && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(wait(Sync::pendingCount()), 0);
    // Runs with nothing to send may come from the start and the periodic timer; the five
    // writes went out together.
    std::vector<std::size_t> sending;
    for (const std::size_t ops : m_relay->takeRequests())
        if (ops > 0) sending.push_back(ops);
    // One run per write would show up here as several small requests, such as five of 1.
    EXPECT_EQ(sending, (std::vector<std::size_t>{5}));
}

// Repeats every test of the fixture for each storage back-end in this build, with the back-end's
// name in the test name.
INSTANTIATE_TEST_SUITE_P(Backends, SyncClient, ::testing::ValuesIn(builtBackends()), backendName);

}  // namespace
