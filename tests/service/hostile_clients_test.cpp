// The real service process against clients that try to wear it out without a key: bodies too
// large or sent in endless chunks, large bodies before any key, and connections that trickle their
// headers so that nobody else gets served.
#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <QFile>
#include <QTemporaryDir>

#include "backends.h"
#include "raw_client.h"
#include "raw_socket.h"
#include "service_process.h"

namespace {

using Json = nlohmann::ordered_json;
using namespace std::chrono_literals;

const std::string password = "shop-secret-1";

class HostileClients : public ServiceOnBackend {
protected:
    void setUpShop() {
        RawClient c(m_service.port());
        ASSERT_TRUE(c.post("setup", Json{{"key", password}}).ok());
    }
};

// Chunks of 1 MB are offered up to 64 MB, far past every limit; the service must answer and end
// the connection long before, for every call that takes a body and for paths it does not know.
TEST_P(HostileClients, AChunkedBodyIsCutAtTheCallsLimit) {
    setUpShop();
    struct Case {
        std::string path;
        std::string key;
        std::string status;
    };
    const std::vector<Case> cases{
        {"/api/sync", "", "401"},   {"/api/sync", password, "413"}, {"/api/setup", "", "413"},
        {"/shop/order", "", "413"}, {"/api/otp/send", "", "413"},   {"/no/such/path", "", "404"},
    };
    const std::string chunk = "100000\r\n" + std::string(0x100000, ' ') + "\r\n";
    for (const Case& c : cases) {
        RawSocket s(m_service.port());
        ASSERT_TRUE(s.open());
        std::string head = "POST " + c.path +
                           " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(m_service.port()) +
                           "\r\nContent-Type: application/json\r\n"
                           "Transfer-Encoding: chunked\r\n";
        if (!c.key.empty()) head += "Authorization: Bearer " + c.key + "\r\n";
        head += "Origin: http://127.0.0.1:" + std::to_string(m_service.port()) + "\r\n";
        ASSERT_TRUE(s.send(head + "\r\n"));
        int sent = 0;
        while (sent < 64 && s.send(chunk))
            ++sent;
        EXPECT_LT(sent, 64) << c.path << ": the service read the whole body";
        const std::string reply = s.receive(10s);
        EXPECT_NE(reply.find("HTTP/1.1 " + c.status), std::string::npos) << c.path << reply;
    }
    ASSERT_TRUE(m_service.running());
}

// A body far past every limit, announced but never sent: without the key the answer comes from
// the headers alone, and so it does for a call that takes no body.
TEST_P(HostileClients, TheKeyIsCheckedBeforeTheBodyIsRead) {
    setUpShop();
    const std::vector<std::pair<std::string, std::string>> cases{
        {"POST /api/sync", "401"},
        {"POST /api/connect", "401"},
        {"POST /api/status", "405"},
        {"GET /api/status", "400"},
    };
    for (const auto& [request, status] : cases) {
        RawSocket s(m_service.port());
        ASSERT_TRUE(s.send(request +
                           " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
                           "Content-Length: 1073741824\r\n\r\n{"));
        const std::string reply = s.receive(10s);
        EXPECT_EQ(reply.rfind("HTTP/1.1 " + status, 0), 0u) << request << ": " << reply;
        EXPECT_NE(reply.find("Connection: close"), std::string::npos) << reply;
    }
}

// Large bodies without a key, several at once: none is kept, so the service stays small.
TEST_P(HostileClients, LargeBodiesWithoutAKeyTakeNoMemory) {
    setUpShop();
    const std::string body(32 * 1024 * 1024, '[');
    std::vector<std::thread> senders;
    for (int i = 0; i < 4; ++i)
        senders.emplace_back([&] {
            for (int k = 0; k < 2; ++k)
                EXPECT_EQ(RawClient(m_service.port()).post("sync", body).status, 401);
        });
    for (auto& t : senders)
        t.join();
    QFile status(QStringLiteral("/proc/%1/status").arg(m_service.pid()));
    ASSERT_TRUE(status.open(QIODevice::ReadOnly));
    const QByteArray text = status.readAll();
    const auto at = text.indexOf("VmHWM:");
    ASSERT_GE(at, 0);
    const long peakKb =
        text.mid(at + 6, text.indexOf('\n', at) - at - 6).trimmed().split(' ')[0].toLong();
    // Parsing one such body alone would take several times its size.
    EXPECT_LT(peakKb, 128 * 1024) << "peak memory of the service in kB";
}

// Connections that send one header byte every 2 s from 8 addresses, sixteen times as many as
// the service has threads: a device's syncs, each over a new connection, are answered while
// every one of them is still open, and they are cut in the end.
TEST_P(HostileClients, TricklingConnectionsHoldNoThreadAndAreCut) {
    std::string why;
    const auto db = freshDatabase(GetParam(), m_dir, why);
    ASSERT_TRUE(db);
    ServiceProcess small;
    ASSERT_TRUE(small.start(*db, 0, {QStringLiteral("--threads"), QStringLiteral("4")}))
        << small.output().toStdString();
    RawClient shop(small.port());
    ASSERT_TRUE(shop.post("setup", Json{{"key", password}}).ok());
    const auto device = shop.connect(password);
    std::vector<std::unique_ptr<RawSocket>> slow;
    for (int i = 0; i < 64; ++i) {
        const std::string from = "127.0.2." + std::to_string(1 + i % 8);
        slow.push_back(std::make_unique<RawSocket>(small.port(), from.c_str()));
        ASSERT_TRUE(slow.back()->open());
    }
    std::atomic<bool> stop = false;
    std::thread trickle([&] {
        const std::string head = "GET /api/status HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Pad: ";
        // Bounded: at most 90 s of one byte per connection every 2 s.
        for (std::size_t i = 0; i < 45 && !stop; ++i) {
            for (auto& s : slow)
                s->send(std::string(1, head[std::min(i, head.size() - 1)]));
            std::this_thread::sleep_for(2s);
        }
    });
    for (int i = 0; i < 5; ++i) {
        const RawReply r = RawClient(small.port()).sync(password, device, 0);
        EXPECT_TRUE(r.ok()) << r.text;
    }
    int open = 0;
    for (auto& s : slow)
        open += s->closedByPeer(0ms) ? 0 : 1;
    EXPECT_EQ(open, 64) << "the device was served only after tricklers were cut";
    int cut = 0;
    for (auto& s : slow)
        cut += s->closedByPeer(60s) ? 1 : 0;
    stop = true;
    trickle.join();
    EXPECT_EQ(cut, 64);
}

// One address may hold only so many connections at once: the next one is told why and closed,
// while other addresses and, once one closed, the same address are served.
TEST_P(HostileClients, ConnectionsPerAddressAreLimited) {
    std::string why;
    const auto db = freshDatabase(GetParam(), m_dir, why);
    ASSERT_TRUE(db);
    ServiceProcess limited;
    ASSERT_TRUE(
        limited.start(*db, 0, {QStringLiteral("--connections-per-address"), QStringLiteral("3")}))
        << limited.output().toStdString();
    const std::string status = "GET /api/status HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    std::vector<std::unique_ptr<RawSocket>> held;
    for (int i = 0; i < 3; ++i) {
        held.push_back(std::make_unique<RawSocket>(limited.port(), "127.0.3.1"));
        ASSERT_TRUE(held.back()->send(status));
        EXPECT_EQ(held.back()->receive(10s, "}").rfind("HTTP/1.1 200", 0), 0U);
    }
    RawSocket fourth(limited.port(), "127.0.3.1");
    fourth.send(status);
    const std::string refused = fourth.receive(10s);
    EXPECT_EQ(refused.rfind("HTTP/1.1 503", 0), 0U) << refused;
    EXPECT_NE(refused.find("Too many connections from this address. Try again in a minute."),
              std::string::npos)
        << refused;
    EXPECT_TRUE(fourth.closedByPeer(10s));

    RawSocket elsewhere(limited.port(), "127.0.3.2");
    ASSERT_TRUE(elsewhere.send(status));
    EXPECT_EQ(elsewhere.receive(10s, "}").rfind("HTTP/1.1 200", 0), 0U);
    held.pop_back();
    // The service notices the closed connection within moments; bounded by the tries.
    std::string again;
    for (int i = 0; i < 50 && again.rfind("HTTP/1.1 200", 0) != 0; ++i) {
        std::this_thread::sleep_for(100ms);
        RawSocket next(limited.port(), "127.0.3.1");
        next.send(status);
        again = next.receive(10s, "}");
    }
    EXPECT_EQ(again.rfind("HTTP/1.1 200", 0), 0U) << again;
}

// Requests sent one right after another on one connection, before any answer is read (and one
// split across sends), are each answered in order.
TEST_P(HostileClients, RequestsSentBackToBackAreEachAnswered) {
    setUpShop();
    const auto device = RawClient(m_service.port()).connect(password);
    const std::string body = R"({"device":)" + std::to_string(device) + R"(,"since":0,"ops":[]})";
    const std::string sync =
        "POST /api/sync HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " + password +
        "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
        "\r\n\r\n" + body;
    const std::string status = "GET /api/status HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    RawSocket s(m_service.port());
    ASSERT_TRUE(s.send(status + sync + status + sync.substr(0, 40)));
    std::this_thread::sleep_for(200ms);
    ASSERT_TRUE(s.send(sync.substr(40)));
    std::string replies;
    for (int i = 0; i < 4 && !replies.ends_with("\"changes\":[]}"); ++i)
        replies += s.receive(10s, "}");
    std::vector<std::string> bodies;
    for (auto at = replies.find("\r\n\r\n"); at != std::string::npos;
         at = replies.find("\r\n\r\n", at + 4))
        bodies.push_back(replies.substr(at + 4, replies.find("HTTP/1.1", at) - at - 4));
    ASSERT_EQ(bodies.size(), 4U) << replies;
    for (std::size_t i = 0; i < bodies.size(); ++i)
        EXPECT_NE(bodies[i].find(i % 2 == 0 ? "\"setup\":true" : "\"acked\":0"), std::string::npos)
            << bodies[i];
}

// A device on a slow line that sends a large batch steadily is not taken for a trickler, although
// its upload takes longer than a request may take to arrive.
TEST_P(HostileClients, ASteadySlowUploadPasses) {
    setUpShop();
    const auto device = RawClient(m_service.port()).connect(password);
    ASSERT_GT(device, 0);
    const std::string piece(20 * 1024, ' ');
    const std::string json = R"({"device":)" + std::to_string(device) + R"(,"since":0,"ops":[]})";
    const std::size_t pieces = 24;
    RawSocket s(m_service.port());
    ASSERT_TRUE(s.send("POST /api/sync HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " +
                       password + "\r\nContent-Type: application/json\r\nContent-Length: " +
                       std::to_string(json.size() + pieces * piece.size()) + "\r\n\r\n" + json));
    for (std::size_t i = 0; i < pieces; ++i) {
        std::this_thread::sleep_for(500ms);
        ASSERT_TRUE(s.send(piece)) << "cut after " << i << " pieces";
    }
    const std::string reply = s.receive(10s, "}");
    EXPECT_EQ(reply.rfind("HTTP/1.1 200", 0), 0u) << reply;
}

INSTANTIATE_TEST_SUITE_P(Backends, HostileClients, ::testing::ValuesIn(builtBackends()),
                         backendName);

}  // namespace
