// Benchmarks of the shop web service, each beside a baseline measured in the same run:
//  - operations accepted per second for one shop with 10 devices sending batches of 100 small
//    operations, against the same batches written through the same storage without HTTP;
//  - idle syncs per second (nothing to send or receive) for 200 devices over 50 shops, with
//    p50 and p99 latency, against cpp-httplib's plain hello-world on the same machine.
// Both storage back-ends; PostgreSQL runs in a cluster of its own and is left out when its
// server programs are missing or the service is built without it.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

#include <QCoreApplication>
#include <QTemporaryDir>

#include "raw_client.h"
#include "service_process.h"
#include "storage/storage.h"
#include "sync_batch.h"

namespace {

using Json = nlohmann::ordered_json;
using Clock = std::chrono::steady_clock;
const std::string password = "bench-password";

constexpr int devices = 10;
constexpr int batchesPerDevice = 40;
constexpr int batchSize = 100;

Json batch(std::int64_t device, int index) {
    Json ops = Json::array();
    for (int i = 0; i < batchSize; ++i) {
        const std::int64_t n = std::int64_t{index} * batchSize + i + 1;
        Json op = Json::object();
        op["t"] = "put";
        op["s"] = "expenses";
        op["id"] = device * 1000000000 + n;
        op["d"] = Json{{"amount", n}, {"note", "tea"}};
        op["n"] = n;
        ops.push_back(std::move(op));
    }
    return Json{{"device", device}, {"since", 0}, {"ops", std::move(ops)}};
}

double seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// Operations per second through the service: 10 devices at once, each a thread.
double serviceOpsPerSecond(int port) {
    RawClient setup(port, "/s/ops");
    setup.post("setup", Json{{"key", password}});
    std::vector<std::int64_t> numbers;
    for (int d = 0; d < devices; ++d)
        numbers.push_back(setup.connect(password));
    std::vector<std::vector<std::string>> bodies(devices);
    for (int d = 0; d < devices; ++d)
        for (int b = 0; b < batchesPerDevice; ++b)
            bodies[d].push_back(batch(numbers[d], b).dump());

    const auto start = Clock::now();
    std::vector<std::thread> threads;
    for (int d = 0; d < devices; ++d)
        threads.emplace_back([&, d] {
            httplib::Client client("127.0.0.1", port);
            client.set_keep_alive(true);
            client.set_tcp_nodelay(true);
            client.set_read_timeout(120, 0);
            const httplib::Headers headers{{"Authorization", "Bearer " + password}};
            for (const std::string& body : bodies[d]) {
                const auto r = client.Post("/s/ops/api/sync", headers, body, "application/json");
                if (!r || r->status != 200) std::fprintf(stderr, "sync failed\n");
            }
        });
    for (auto& t : threads)
        t.join();
    return devices * batchesPerDevice * batchSize / seconds(Clock::now() - start);
}

// The same batches, in the same storage, applied one after another without HTTP.
double storageOpsPerSecond(const std::string& url) {
    auto storage = service::open_storage(url);
    storage->createShop("ops", {"00", "00", 1});
    std::vector<service::SyncRequest> requests;
    std::vector<std::int64_t> numbers;
    for (int d = 0; d < devices; ++d)
        numbers.push_back(storage->addDevice("ops", "bench")->device);
    for (int b = 0; b < batchesPerDevice; ++b)
        for (int d = 0; d < devices; ++d)
            requests.push_back(service::parseSyncRequest(batch(numbers[d], b)));
    const auto start = Clock::now();
    for (const auto& request : requests)
        storage->inShop("ops", [&](service::ShopTxn& txn) { service::applySync(txn, request); });
    return devices * batchesPerDevice * batchSize / seconds(Clock::now() - start);
}

struct Load {
    double perSecond = 0;
    double p50 = 0;  // milliseconds
    double p99 = 0;
};

// Threads share the requests out and time each one.
Load measure(int threads, int requests, const std::function<bool(httplib::Client&, int)>& send,
             int port) {
    std::vector<std::vector<double>> latencies(threads);
    const auto start = Clock::now();
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&, t] {
            httplib::Client client("127.0.0.1", port);
            client.set_keep_alive(true);
            client.set_tcp_nodelay(true);
            for (int i = t; i < requests; i += threads) {
                const auto before = Clock::now();
                if (!send(client, i)) std::fprintf(stderr, "request failed\n");
                latencies[t].push_back(seconds(Clock::now() - before) * 1000);
            }
        });
    for (auto& w : workers)
        w.join();
    const double elapsed = seconds(Clock::now() - start);
    std::vector<double> all;
    for (const auto& l : latencies)
        all.insert(all.end(), l.begin(), l.end());
    std::sort(all.begin(), all.end());
    return {requests / elapsed, all[all.size() / 2], all[all.size() * 99 / 100]};
}

constexpr int shops = 50;
constexpr int devicesPerShop = 4;
constexpr int idleThreads = 16;
constexpr int idleRequests = 20000;

Load idleSyncs(int port) {
    struct Member {
        std::string path;
        std::string body;
    };
    std::vector<Member> members;
    for (int s = 0; s < shops; ++s) {
        const std::string prefix = "/s/idle" + std::to_string(s);
        RawClient client(port, prefix);
        client.post("setup", Json{{"key", password}});
        for (int d = 0; d < devicesPerShop; ++d) {
            const auto device = client.connect(password);
            members.push_back(
                {prefix + "/api/sync",
                 Json{{"device", device}, {"since", 0}, {"ops", Json::array()}}.dump()});
        }
    }
    const httplib::Headers headers{{"Authorization", "Bearer " + password}};
    return measure(
        idleThreads, idleRequests,
        [&](httplib::Client& client, int i) {
            const Member& m = members[static_cast<std::size_t>(i) % members.size()];
            const auto r = client.Post(m.path.c_str(), headers, m.body, "application/json");
            return r && r->status == 200;
        },
        port);
}

Load helloWorld() {
    // Served like the service: as many threads, replies without delay.
    httplib::Server server;
    server.new_task_queue = [] { return new httplib::ThreadPool(16); };
    server.set_tcp_nodelay(true);
    server.Get("/hi", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("Hello World!", "text/plain");
    });
    const int port = server.bind_to_any_port("127.0.0.1");
    std::thread listening([&] { server.listen_after_bind(); });
    while (!server.is_running())
        std::this_thread::yield();
    const Load load = measure(
        idleThreads, idleRequests,
        [](httplib::Client& client, int) {
            const auto r = client.Get("/hi");
            return r && r->status == 200;
        },
        port);
    server.stop();
    listening.join();
    return load;
}

void report(const char* backend, const std::string& url, const std::string& baselineUrl,
            const Load& hello) {
    ServiceProcess service;
    // Every shop of the bench is set up from this one address.
    if (!service.start(QString::fromStdString(url), 0,
                       {QStringLiteral("--setups-per-day"), QStringLiteral("1000")})) {
        std::printf("%s: the service did not start\n", backend);
        return;
    }
    const double viaService = serviceOpsPerSecond(service.port());
    const Load idle = idleSyncs(service.port());
    service.stop();
    const double direct = storageOpsPerSecond(baselineUrl);
    std::printf(
        "| %s: operations accepted, 10 devices, batches of 100 | %.0f ops/s | %.0f ops/s "
        "straight into the storage | %.2f | <= 2 |\n",
        backend, viaService, direct, direct / viaService);
    std::printf(
        "| %s: idle syncs, 200 devices over 50 shops | %.0f /s, p50 %.2f ms, p99 %.2f ms "
        "| hello-world %.0f /s, p50 %.2f ms, p99 %.2f ms | %.2f | - |\n",
        backend, idle.perSecond, idle.p50, idle.p99, hello.perSecond, hello.p50, hello.p99,
        hello.perSecond / idle.perSecond);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const Load hello = helloWorld();
    std::printf("| figure | value | baseline | ratio | target |\n|---|---|---|---|---|\n");
    report("SQLite", "sqlite:" + dir.filePath("service.db").toStdString(),
           "sqlite:" + dir.filePath("direct.db").toStdString(), hello);
#if ZELMAR_WITH_POSTGRES
    PgCluster cluster;
    if (const auto problem = cluster.problem()) {
        std::printf("PostgreSQL left out: %s\n", problem->c_str());
        return 0;
    }
    report("PostgreSQL", cluster.createDatabase().toStdString(),
           cluster.createDatabase().toStdString(), hello);
#else
    std::printf("PostgreSQL left out: the service is built without it\n");
#endif
    return 0;
}
