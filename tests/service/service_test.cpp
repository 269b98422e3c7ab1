// The real zelmar-service process on loopback, on each storage back-end: the sync calls, how
// operations merge, paging, shops side by side, the password rules and hostile input.
#include <atomic>
#include <map>
#include <random>

#include <gtest/gtest.h>
#include <QFile>
#include <QTemporaryDir>

#include "backends.h"
#include "raw_client.h"
#include "raw_socket.h"
#include "service_process.h"
#include "sync_ops.h"

namespace {

using Json = nlohmann::ordered_json;
using namespace std::chrono_literals;

const std::string password = "shop-secret-1";

// The service's records as a device that has seen nothing fetches them, page after page: the
// JSON text of each, or "deleted".
std::map<std::string, std::string> everything(RawClient& client, std::int64_t device) {
    std::map<std::string, std::string> all;
    std::int64_t since = 0;
    for (;;) {
        const RawReply r = client.sync(password, device, since);
        EXPECT_TRUE(r.ok()) << r.text;
        if (!r.ok()) return all;
        for (const auto& c : r.json["changes"])
            all[c["s"].get<std::string>() + "/" + std::to_string(c["id"].get<std::int64_t>())] =
                c.value("del", false) ? std::string("deleted") : c["d"].dump();
        since = r.json["seq"].get<std::int64_t>();
        if (!r.json["more"].get<bool>()) return all;
    }
}

class Service : public ServiceOnBackend {
protected:
    RawClient client(const std::string& prefix = "") { return RawClient(m_service.port(), prefix); }

    // A shop with sync set up and one device; returns the device number.
    std::int64_t shopWithDevice(RawClient& c) {
        EXPECT_TRUE(c.post("setup", Json{{"key", password}}).ok());
        return c.connect(password);
    }
};

TEST_P(Service, SetupOnceThenDevicesGetNumbersInTurn) {
    RawClient c = client();
    EXPECT_EQ(c.get("/api/status").json, Json::parse(R"({"setup":false,"ok":true})"));
    const RawReply shortKey = c.post("setup", Json{{"key", "1234567"}});
    EXPECT_EQ(shortKey.error(), "The sync password needs at least 8 characters.");
    EXPECT_EQ(c.post("connect", Json{{"name", "linux"}}, password).error(),
              "Sync is not set up for this shop.");

    EXPECT_TRUE(c.post("setup", Json{{"key", password}}).ok());
    EXPECT_TRUE(c.get("/api/status").json["setup"].get<bool>());
    const RawReply again = c.post("setup", Json{{"key", "another-password"}});
    EXPECT_EQ(again.status, 409);
    EXPECT_EQ(again.error(), "Sync is already set up for this shop.");

    EXPECT_EQ(c.post("connect", Json{{"name", "linux"}}, "wrong-password").error(),
              "Wrong sync password.");
    const RawReply first = c.post("connect", Json{{"name", "windows"}}, password);
    ASSERT_TRUE(first.ok()) << first.text;
    EXPECT_EQ(first.json["device"], 1);
    EXPECT_EQ(first.json["hasData"], false);
    EXPECT_EQ(c.connect(password), 2);

    // Settings alone make data too.
    EXPECT_TRUE(
        c.sync(password, 1, 0, Json::array({put("settings", 0, {{"shopName", "A"}}, 1)})).ok());
    const RawReply third = c.post("connect", Json{{"name", "android"}}, password);
    EXPECT_EQ(third.json["device"], 3);
    EXPECT_EQ(third.json["hasData"], true);
}

TEST_P(Service, OperationsApplyInOrderAndAResentBatchIsHarmless) {
    RawClient c = client();
    const auto device = shopWithDevice(c);
    const Json batch = Json::array({put("products", 10, {{"name", "Shirt"}}, 1),
                                    put("products", 11, {{"name", "Kurta"}, {"price", 5.0}}, 2)});
    const RawReply first = c.sync(password, device, 0, batch);
    ASSERT_TRUE(first.ok()) << first.text;
    EXPECT_EQ(first.json["acked"], 2);
    EXPECT_EQ(first.json["seq"], 2);

    Json resent = batch;
    resent.push_back(del("products", 10, 3));
    const RawReply second = c.sync(password, device, 2, resent);
    EXPECT_EQ(second.json["acked"], 3);
    EXPECT_EQ(
        second.text,
        R"({"ok":true,"acked":3,"seq":3,"more":false,"changes":[{"s":"products","id":10,"del":true}]})");

    // A device that saw nothing gets each record's latest state in sequence order, with its
    // JSON text as sent (member order, 5.0 stays real).
    const auto other = c.connect(password);
    const RawReply all = c.sync(password, other, 0);
    EXPECT_EQ(all.json["changes"].dump(),
              R"([{"s":"products","id":11,"d":{"name":"Kurta","price":5.0}},)"
              R"({"s":"products","id":10,"del":true}])");
    EXPECT_EQ(all.json["acked"], 0);
}

TEST_P(Service, StockMovesOnlyByQuantityOperations) {
    RawClient c = client();
    const auto one = shopWithDevice(c);
    const auto two = c.connect(password);
    ASSERT_TRUE(
        c.sync(password, one, 0,
               Json::array({put("variants", 7, {{"productId", 1}, {"qty", 5}}, 1), qty(7, -1, 2)}))
            .ok());
    ASSERT_TRUE(c.sync(password, two, 0, Json::array({qty(7, -2, 1), qty(7, 0.5, 2)})).ok());
    // Device one still believes in 4 pieces and changes the price: the count stays the service's.
    ASSERT_TRUE(
        c.sync(password, one, 0,
               Json::array({put("variants", 7, {{"productId", 1}, {"qty", 4}, {"mrp", 799}}, 3),
                            put("variants", 8, {{"productId", 1}, {"qty", 9}}, 4),
                            del("variants", 9, 5), qty(9, 3, 6)}))
            .ok());
    auto all = everything(c, two);
    EXPECT_EQ(all["variants/7"], R"({"productId":1,"qty":2.5,"mrp":799})");
    EXPECT_EQ(all["variants/8"], R"({"productId":1,"qty":9})");
    EXPECT_EQ(all["variants/9"], "deleted");
}

TEST_P(Service, ChangesComeInPagesInSequenceOrder) {
    RawClient c = client();
    const auto device = shopWithDevice(c);
    Json ops = Json::array();
    for (int i = 1; i <= 600; ++i)
        ops.push_back(put("expenses", i, {{"amount", i}}, i));
    ASSERT_TRUE(c.sync(password, device, 0, ops).ok());

    const RawReply first = c.sync(password, device, 0);
    EXPECT_EQ(first.json["changes"].size(), 500u);
    EXPECT_EQ(first.json["more"], true);
    EXPECT_EQ(first.json["seq"], 500);
    EXPECT_EQ(first.json["changes"][499]["id"], 500);
    const RawReply rest = c.sync(password, device, 500);
    EXPECT_EQ(rest.json["changes"].size(), 100u);
    EXPECT_EQ(rest.json["changes"][0]["id"], 501);
    EXPECT_EQ(rest.json["more"], false);
    EXPECT_EQ(rest.json["seq"], 600);
    const RawReply none = c.sync(password, device, 600);
    EXPECT_EQ(none.text, R"({"ok":true,"acked":600,"seq":600,"more":false,"changes":[]})");
}

TEST_P(Service, ShopsOfASharedServiceAreApart) {
    RawClient root = client();
    RawClient alpha = client("/s/alpha");
    RawClient beta = client("/s/beta");
    const auto a = shopWithDevice(alpha);
    ASSERT_TRUE(alpha.sync(password, a, 0, Json::array({put("users", 1, {{"u", "a"}}, 1)})).ok());
    EXPECT_FALSE(beta.get("/api/status").json["setup"].get<bool>());
    EXPECT_FALSE(root.get("/api/status").json["setup"].get<bool>());

    EXPECT_TRUE(beta.post("setup", Json{{"key", "beta-password"}}).ok());
    EXPECT_EQ(beta.post("connect", Json::object(), password).error(), "Wrong sync password.");
    const auto b = beta.connect("beta-password");
    EXPECT_EQ(b, 1);
    const RawReply seen = beta.sync("beta-password", b, 0);
    EXPECT_TRUE(seen.json["changes"].empty()) << seen.text;
    // A device number of one shop means nothing in another.
    EXPECT_EQ(beta.sync("beta-password", 2, 0).status, 403);

    RawClient badName = client("/s/no!such");
    const RawReply r = badName.get("/api/status");
    EXPECT_EQ(r.status, 404);
    EXPECT_EQ(r.error(), "Not found");
}

TEST_P(Service, WrongPasswordsAreLimitedPerAddress) {
    RawClient c = client();
    const auto device = shopWithDevice(c);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(c.post("connect", Json::object(), "guess-" + std::to_string(i)).status, 401);
    const RawReply locked = c.post("connect", Json::object(), "guess-again");
    EXPECT_EQ(locked.status, 429);
    EXPECT_EQ(locked.error(), "Too many wrong sync passwords. Try again in a few minutes.");
    // A device that already holds the right key keeps syncing while somebody guesses.
    EXPECT_TRUE(c.sync(password, device, 0).ok());
}

// Guesses that arrive together: each slow check is counted before it runs, so no more of them run
// than the limit allows.
TEST_P(Service, WrongPasswordsSentAtOnceGetNoMoreChecksThanTheLimit) {
    RawClient c = client();
    shopWithDevice(c);
    std::atomic<int> checked = 0;
    atOnce(40, [&](int i) {
        const RawReply r = client().post("connect", Json::object(), "guess-" + std::to_string(i));
        if (r.status == 401) ++checked;
        EXPECT_TRUE(r.status == 401 || r.status == 429) << r.text;
    });
    EXPECT_EQ(checked, 10);
}

// After a restart the shop's devices are known by the digest of their key, so guesses from many
// addresses that use up the shop's wrong tries do not lock them out.
TEST_P(Service, DevicesKeepSyncingThroughAPasswordAttackAfterARestart) {
    ASSERT_TRUE(m_service.start(m_db, 0, {QStringLiteral("--behind-proxy")}));
    RawClient c = client();
    const auto device = shopWithDevice(c);
    ASSERT_TRUE(m_service.start(m_db, m_service.port(), {QStringLiteral("--behind-proxy")}));
    for (int a = 0; a < 11; ++a) {
        RawClient guesser = client();
        guesser.from("10.0." + std::to_string(a) + ".9");
        for (int i = 0; i < 10; ++i)
            guesser.post("connect", Json::object(), "guess-x");
    }
    EXPECT_EQ(client().from("10.9.9.9").post("connect", Json::object(), "guess-y").status, 429);
    EXPECT_TRUE(c.sync(password, device, 0).ok());
    EXPECT_GT(c.connect(password), device);
    EXPECT_FALSE(m_service.output().contains(password.c_str()));
}

// Each shop costs a slow hash and a row: one address sets up only a few a day, and a shared
// service can ask for its setup token.
TEST_P(Service, ShopCreationIsLimitedPerAddressAndCanNeedAToken) {
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(
            client("/s/new" + std::to_string(i)).post("setup", Json{{"key", password}}).ok());
    const RawReply sixth = client("/s/new5").post("setup", Json{{"key", password}});
    EXPECT_EQ(sixth.status, 429);
    EXPECT_EQ(sixth.error(),
              "Too many shops were set up from this connection. Try again tomorrow.");
    EXPECT_FALSE(client("/s/new5").get("/api/status").json["setup"].get<bool>());

    const QString tokenFile = m_dir.filePath(QStringLiteral("token"));
    QFile file(tokenFile);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("tok-3141-zelmar\n");
    file.close();
    ASSERT_TRUE(m_service.start(m_db, 0, {QStringLiteral("--setup-token-file"), tokenFile}));
    for (const Json& body : {Json{{"key", password}}, Json{{"key", password}, {"setupToken", "x"}},
                             Json{{"key", password}, {"setupToken", 5}}}) {
        const RawReply r = client("/s/tokened").post("setup", body);
        EXPECT_EQ(r.status, 403) << body.dump();
        EXPECT_EQ(r.error(), "This sync server needs its setup token to add a shop.");
    }
    EXPECT_TRUE(client("/s/tokened")
                    .post("setup", Json{{"key", password}, {"setupToken", "tok-3141-zelmar"}})
                    .ok());
}

// Counts that would leave the range of numbers are refused, never stored as null.
TEST_P(Service, AStockSumPastTheNumberRangeIsRefused) {
    RawClient c = client();
    const auto device = shopWithDevice(c);
    ASSERT_TRUE(
        c.sync(password, device, 0, Json::array({put("variants", 1, {{"qty", 1.7e308}}, 1)})).ok());
    const RawReply r = c.sync(password, device, 0, Json::array({qty(1, 1.7e308, 2)}));
    EXPECT_EQ(r.status, 400) << r.text;
    EXPECT_EQ(everything(c, device)["variants/1"], R"({"qty":1.7e+308})");
}

// Devices and load balancers keep one connection for many requests.
TEST_P(Service, OneConnectionServesManyRequests) {
    RawSocket s(m_service.port());
    for (int i = 0; i < 20; ++i) {
        ASSERT_TRUE(s.send("GET /api/status HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n")) << i;
        const std::string reply = s.receive(10000ms, "}");
        EXPECT_EQ(reply.rfind("HTTP/1.1 200", 0), 0u) << reply;
    }
}

// The service's pooled connections all break when PostgreSQL restarts; the first requests after
// it is back must not fail for that.
TEST_P(Service, RequestsPassAtOnceAfterPostgresRestarts) {
    if (GetParam() != "postgres") GTEST_SKIP() << "only PostgreSQL restarts apart from the service";
    RawClient c = client();
    const auto device = shopWithDevice(c);
    // Several connections in the pool, as under load.
    atOnce(8, [&](int) { EXPECT_TRUE(client().sync(password, device, 0).ok()); });
    ASSERT_TRUE(pgCluster().restart());
    for (int i = 0; i < 14; ++i) {
        const RawReply r = client().sync(password, device, 0);
        EXPECT_TRUE(r.ok()) << i << ": " << r.text;
    }
}

TEST_P(Service, NoPasswordOrRecordIsWrittenToItsOutput) {
    RawClient c = client();
    const auto device = shopWithDevice(c);
    c.post("connect", Json::object(), "wrong-password");
    c.sync(password, device, 0, Json::array({put("users", 1, {{"name", "Secret Name"}}, 1)}));
    const QByteArray output = m_service.output();
    EXPECT_FALSE(output.contains(password.c_str()));
    EXPECT_FALSE(output.contains("wrong-password"));
    EXPECT_FALSE(output.contains("Secret Name"));
}

// Hostile and broken bodies against every call: each gets a JSON error, nothing crashes, and
// what the shop holds is what it held before.
TEST_P(Service, BadInputGetsAnErrorAndLeavesTheDataSound) {
    RawClient c = client();
    const auto device = shopWithDevice(c);
    ASSERT_TRUE(c.sync(password, device, 0,
                       Json::array({put("variants", 1, {{"qty", 5}}, 1),
                                    put("products", 2, {{"name", "Shirt"}}, 2)}))
                    .ok());
    const auto before = everything(c, device);

    const std::string valid = R"({"device":1,"since":0,"ops":[{"t":"put","s":"products","id":3,)"
                              R"("d":{"name":"New"},"n":3},{"t":"qty","id":1,"q":-1,"n":4}]})";
    std::vector<std::string> bodies{
        "",
        "not json",
        "[]",
        "null",
        "42",
        R"("text")",
        std::string(100000, '['),
        R"({"device":"1","since":0,"ops":[]})",
        R"({"device":1,"since":-1,"ops":[]})",
        R"({"device":1e300,"since":0})",
        R"({"device":1,"since":0,"ops":{}})",
        R"({"device":1,"since":0,"ops":[1]})",
        R"({"device":1,"ops":[{"t":"put","s":"outbox","id":1,"d":{},"n":5}]})",
        R"({"device":1,"ops":[{"t":"put","s":"meta","id":1,"d":{},"n":5}]})",
        R"({"device":1,"ops":[{"t":"put","s":"products","id":"1","d":{},"n":5}]})",
        R"({"device":1,"ops":[{"t":"put","s":"products","id":1.5,"d":{},"n":5}]})",
        R"({"device":1,"ops":[{"t":"put","s":"products","id":1,"d":[],"n":5}]})",
        R"({"device":1,"ops":[{"t":"del","s":"settings","id":0,"n":5}]})",
        R"({"device":1,"ops":[{"t":"qty","id":1,"q":"5","n":5}]})",
        R"({"device":1,"ops":[{"t":"drop","s":"products","id":1,"n":5}]})",
        R"({"device":1,"ops":[{"t":"put","s":"products","id":1,"d":{},"n":0}]})",
        R"({"device":1,"ops":[{"t":"put","s":"products","id":1,"d":{}}]})",
        R"({"device":1,"ops":[{"t":"put","s":"products","id":99999999999999999999,"d":{},"n":5}]})",
        // A valid first operation and a broken second one: nothing of the batch stays.
        R"({"device":1,"ops":[{"t":"put","s":"products","id":4,"d":{"a":1},"n":5},)"
        R"({"t":"put","s":"products","id":5,"n":6}]})",
        "{\"device\":1,\"ops\":[{\"t\":\"put\",\"s\":\"products\",\"id\":6,\"d\":{\"a\":\"\xff\"},"
        "\"n\":5}]}",
        R"({"key":12345678})",
        R"({"key":null,"name":["x"]})",
    };
    Json many = Json::array();
    for (int i = 0; i < 1001; ++i)
        many.push_back(put("products", 100 + i, Json::object(), 10 + i));
    bodies.push_back(Json{{"device", 1}, {"ops", many}}.dump());
    bodies.push_back(std::string(33 * 1024 * 1024, ' '));

    // Mutations of a valid body: cut short, or with bytes replaced by random ones.
    std::mt19937 random(7);
    for (int i = 0; i < 200; ++i) {
        std::string mutated = valid;
        if (i % 2 == 0) {
            mutated.resize(random() % valid.size());
        } else {
            for (int k = 0; k < 3; ++k)
                mutated[random() % mutated.size()] = static_cast<char>(random() % 256);
        }
        bodies.push_back(mutated);
    }

    for (const std::string& body : bodies) {
        for (const char* call : {"status", "setup", "connect", "sync"}) {
            // The sync call runs with the wrong key, so a mutation that is still a valid
            // request can change nothing either.
            const RawReply r =
                c.post(call, body, std::string(call) == "sync" ? "wrong-key-x" : password);
            ASSERT_TRUE(r.json.is_object()) << call << " " << body.substr(0, 200) << ": " << r.text;
            // Only a connect can pass: its body needs nothing but the right key.
            if (r.ok() && std::string(call) == "connect") continue;
            EXPECT_GE(r.status, 400) << call << " " << body.substr(0, 200);
            EXPECT_LT(r.status, 500) << call << " " << body.substr(0, 200) << ": " << r.text;
            EXPECT_FALSE(r.error().empty()) << r.text;
        }
    }
    ASSERT_TRUE(c.post("sync", valid, password).ok());
    ASSERT_TRUE(m_service.running());
    // The one valid batch, sent with the right key, is the only change.
    auto expected = before;
    expected["products/3"] = R"({"name":"New"})";
    expected["variants/1"] = R"({"qty":4})";
    EXPECT_EQ(everything(c, device), expected);
}

TEST(ServiceHttps, ServesTheCallsOverTlsWithItsCertificate) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString cert = dir.filePath(QStringLiteral("cert.pem"));
    const QString key = dir.filePath(QStringLiteral("key.pem"));
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                   QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-keyout"),
                   key, QStringLiteral("-out"), cert, QStringLiteral("-days"), QStringLiteral("1"),
                   QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"),
                   QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1")});
    if (!openssl.waitForFinished(60000) || openssl.exitCode() != 0)
        GTEST_SKIP() << "the openssl tool could not make a test certificate";

    ServiceProcess service;
    ASSERT_TRUE(service.start(QStringLiteral("sqlite:") + dir.filePath(QStringLiteral("s.db")), 0,
                              {QStringLiteral("--cert"), cert, QStringLiteral("--key"), key}))
        << service.output().toStdString();
    EXPECT_TRUE(service.output().startsWith("listening on https://127.0.0.1:"));

    httplib::SSLClient client("127.0.0.1", service.port());
    client.set_ca_cert_path(cert.toStdString().c_str());
    client.enable_server_certificate_verification(true);
    const auto status = client.Get("/api/status");
    ASSERT_TRUE(status) << httplib::to_string(status.error());
    EXPECT_EQ(status->body, R"({"setup":false,"ok":true})");
    const auto setup =
        client.Post("/api/setup", Json{{"key", password}}.dump(), "application/json");
    ASSERT_TRUE(setup);
    EXPECT_EQ(setup->body, R"({"ok":true})");
    // Plain HTTP on the same port gets no answer.
    EXPECT_EQ(RawClient(service.port()).get("/api/status").status, 0);
}

INSTANTIATE_TEST_SUITE_P(Backends, Service, ::testing::ValuesIn(builtBackends()), backendName);

}  // namespace
