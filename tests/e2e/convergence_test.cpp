// Three devices, each its own process and database file, do random shop work against the real
// service while it is stopped and restarted and while devices are offline or restarted. After
// a final round every device holds what the service holds, and every variant's stock is its
// start plus all the stock moves made on any device: nothing lost, nothing applied twice.
#include <map>
#include <random>

#include <gtest/gtest.h>
#include <QProcess>
#include <QTemporaryDir>

#include "backends.h"
#include "raw_client.h"
#include "service_process.h"

#ifndef ZELMAR_SYNC_DEVICE_EXE
#error "ZELMAR_SYNC_DEVICE_EXE must name the zelmar-sync-device executable"
#endif

namespace {

using Json = nlohmann::ordered_json;
const std::string password = "converge-secret";

// One device process, spoken to a line at a time.
class Device {
public:
    Device(QString db, QString root) : m_db(std::move(db)), m_root(std::move(root)) { start(); }
    ~Device() { stop(); }

    void start() {
        m_process.start(QStringLiteral(ZELMAR_SYNC_DEVICE_EXE), {m_db, m_root});
        m_process.waitForStarted(10000);
    }
    void stop() {
        if (m_process.state() == QProcess::NotRunning) return;
        m_process.write("quit\n");
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(20000)) m_process.kill();
        m_process.waitForFinished(5000);
    }
    void restart() {
        stop();
        start();
    }

    std::string ask(const std::string& command) {
        m_process.write((command + "\n").c_str());
        while (!m_process.canReadLine())
            if (!m_process.waitForReadyRead(120000)) return "error: no answer to " + command;
        return m_process.readLine().trimmed().toStdString();
    }

private:
    QString m_db;
    QString m_root;
    QProcess m_process;
};

// Two different loopback ports that are free now.
std::pair<int, int> freePorts() {
    QTcpServer first, second;
    first.listen(QHostAddress::LocalHost, 0);
    second.listen(QHostAddress::LocalHost, 0);
    return {first.serverPort(), second.serverPort()};
}

// What the service holds, as a device that has seen nothing would fetch it.
std::map<std::string, std::string> serviceRecords(int port) {
    RawClient client(port);
    const auto device = client.connect(password);
    std::map<std::string, std::string> all;
    std::int64_t since = 0;
    for (;;) {
        const RawReply r = client.sync(password, device, since);
        if (!r.ok()) {
            ADD_FAILURE() << r.text;
            return all;
        }
        for (const auto& c : r.json["changes"]) {
            const std::string key =
                c["s"].get<std::string>() + "/" + std::to_string(c["id"].get<std::int64_t>());
            if (c.value("del", false))
                all.erase(key);
            else
                all[key] = c["d"].dump();
        }
        since = r.json["seq"].get<std::int64_t>();
        if (!r.json["more"].get<bool>()) return all;
    }
}

std::map<std::string, std::string> records(const Json& dump) {
    std::map<std::string, std::string> out;
    for (auto it = dump["records"].begin(); it != dump["records"].end(); ++it)
        out[it.key()] = it.value().get<std::string>();
    return out;
}

// Back-ends: one service on SQLite or PostgreSQL, or two service processes on one PostgreSQL
// database that the devices take in turn.
class Convergence : public ::testing::TestWithParam<std::string> {};

TEST_P(Convergence, DevicesAndTheServiceEndUpEqual) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const bool twoNodes = GetParam() == "postgres_two_nodes";
    std::string why;
    const auto db = freshDatabase(twoNodes ? "postgres" : GetParam(), dir, why);
    if (!db) GTEST_SKIP() << "PostgreSQL is not available: " << why;

    const auto [firstPort, secondPort] = freePorts();
    const int ports[] = {firstPort, secondPort};
    ServiceProcess services[2];
    for (int s = 0; s < (twoNodes ? 2 : 1); ++s)
        ASSERT_TRUE(services[s].start(*db, ports[s])) << services[s].output().toStdString();
    const auto root = [&](int s) { return QStringLiteral("http://127.0.0.1:%1").arg(ports[s]); };

    std::vector<std::unique_ptr<Device>> devices;
    for (int d = 0; d < 3; ++d)
        devices.push_back(
            std::make_unique<Device>(dir.filePath(QStringLiteral("device%1.db").arg(d)), root(0)));
    ASSERT_EQ(devices[0]->ask("seed 6 3 20"), "ok");
    ASSERT_EQ(devices[0]->ask("setup " + password), "ok");
    ASSERT_EQ(devices[0]->ask("join " + password), "ok");
    const Json start = Json::parse(devices[0]->ask("dump"), nullptr, false);
    ASSERT_TRUE(start.is_object());
    for (int d = 1; d < 3; ++d)
        ASSERT_EQ(devices[d]->ask("join " + password), "ok");

    // The stock each variant must end with: its start plus every move on any device.
    std::map<std::string, std::int64_t> expected;
    for (const auto& [key, text] : records(start))
        if (key.rfind("variants/", 0) == 0)
            expected[key.substr(9)] = Json::parse(text)["qty"].get<std::int64_t>();

    std::mt19937 random(20250305);
    int turn = 0;
    for (int round = 0; round < 12; ++round) {
        const bool serviceDown = round % 4 == 2;
        if (serviceDown) {
            for (auto& s : services)
                s.stop();
        }
        for (int d = 0; d < 3; ++d) {
            Device& device = *devices[static_cast<std::size_t>(d)];
            if (random() % 5 == 0) device.restart();
            const std::string work = device.ask("act " + std::to_string(random()) + " " +
                                                std::to_string(4 + random() % 6));
            const Json moves = Json::parse(work, nullptr, false);
            ASSERT_TRUE(moves.is_object()) << work;
            for (auto it = moves.begin(); it != moves.end(); ++it)
                expected[it.key()] += it.value().get<std::int64_t>();
            // Now and then a device stays offline for a round.
            if (random() % 4 == 0) continue;
            if (twoNodes) device.ask("url " + root(turn++ % 2).toStdString());
            const std::string synced = device.ask("sync");
            if (serviceDown)
                EXPECT_EQ(synced,
                          "error: Could not reach the sync server. Check the internet "
                          "connection.");
            else
                EXPECT_EQ(synced, "ok") << "round " << round << ", device " << d;
        }
        if (serviceDown) {
            for (int s = 0; s < (twoNodes ? 2 : 1); ++s)
                ASSERT_TRUE(services[s].start(*db, ports[s])) << services[s].output().toStdString();
        }
    }

    // The final round: everybody sends, then everybody fetches what the others sent.
    for (int pass = 0; pass < 3; ++pass)
        for (auto& device : devices) {
            if (twoNodes) device->ask("url " + root(turn++ % 2).toStdString());
            ASSERT_EQ(device->ask("sync"), "ok");
        }

    const auto service = serviceRecords(ports[0]);
    for (int d = 0; d < 3; ++d) {
        const Json dump =
            Json::parse(devices[static_cast<std::size_t>(d)]->ask("dump"), nullptr, false);
        ASSERT_TRUE(dump.is_object());
        EXPECT_EQ(dump["pending"], 0) << "device " << d;
        EXPECT_EQ(records(dump), service) << "device " << d;
    }
    for (const auto& [id, qty] : expected) {
        const auto it = service.find("variants/" + id);
        ASSERT_NE(it, service.end()) << "variant " << id;
        EXPECT_EQ(Json::parse(it->second)["qty"], qty) << "variant " << id;
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, Convergence,
                         ::testing::ValuesIn(builtBackends({"postgres", "postgres_two_nodes"})),
                         backendName);

}  // namespace
