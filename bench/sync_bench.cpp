// Benchmarks of the shop web service, each beside a baseline measured in the same run:
//  - operations accepted per second for one shop with 10 devices sending batches of 100 small
//    operations, against the same batches written through the same storage without HTTP;
//  - idle syncs per second (nothing to send or receive) for 32 devices over 8 shops, with p50
//    and p99 latency, against cpp-httplib's plain hello-world on the same machine;
//  - a good device's sync latency while 200 connections trickle their headers, against the
//    same device's latency without them;
//  - 30 seconds of 32 devices of 4 shops syncing bills while shoppers load the shop pages and
//    products change now and then: the slowest requests, against the hello-world's.
// Both storage back-ends; PostgreSQL runs in a cluster of its own and is left out when its
// server programs are missing or the service is built without it.
//
//   zelmar-sync-bench [ops] [idle] [slow] [load]   the figures named, or all of them
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <set>
#include <thread>
#include <vector>

#include <QCoreApplication>
#include <QTemporaryDir>

#include "raw_client.h"
#include "raw_socket.h"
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
    double max = 0;
    int overOneSecond = 0;
};

// The figures of a set of latencies in milliseconds, over `elapsed` seconds.
Load summary(std::vector<double> all, double elapsed) {
    Load load;
    if (all.empty()) return load;
    std::sort(all.begin(), all.end());
    load.perSecond = static_cast<double>(all.size()) / elapsed;
    load.p50 = all[all.size() / 2];
    load.p99 = all[all.size() * 99 / 100];
    load.max = all.back();
    load.overOneSecond =
        static_cast<int>(all.end() - std::upper_bound(all.begin(), all.end(), 1000.0));
    return load;
}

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
    return summary(std::move(all), elapsed);
}

constexpr int shops = 8;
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
    server.new_task_queue = [] { return new httplib::ThreadPool(64); };
    server.set_tcp_nodelay(true);
    server.set_keep_alive_max_count(1000);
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

// Connections that each send one byte of a request's headers every 2 s, from `addresses`
// loopback addresses; one the service cuts is opened again at once, so `count` stay open.
class Trickle {
public:
    Trickle(int port, int count, int addresses)
        : m_thread([=, this] { run(port, count, addresses); }) {}
    ~Trickle() {
        m_stop = true;
        m_thread.join();
    }
    int reopened() const { return m_reopened; }

private:
    void run(int port, int count, int addresses) {
        const std::string request =
            "POST /s/good/api/sync HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: "
            "application/json\r\nAuthorization: Bearer wrong-password-of-a-stranger\r\n";
        struct Slot {
            std::unique_ptr<RawSocket> socket;
            std::size_t sent = 0;
            Clock::time_point due;
        };
        std::vector<Slot> connections(static_cast<std::size_t>(count));
        const auto open = [&](Slot& slot, std::size_t i) {
            const std::string from = "127.0.1." + std::to_string(1 + i % addresses);
            slot.socket = std::make_unique<RawSocket>(port, from.c_str());
            slot.sent = 0;
            slot.due = Clock::now();
        };
        for (std::size_t i = 0; i < connections.size(); ++i)
            open(connections[i], i);
        while (!m_stop) {
            const auto now = Clock::now();
            for (std::size_t i = 0; i < connections.size(); ++i) {
                Slot& slot = connections[i];
                if (slot.due > now) continue;
                const bool alive = slot.socket->open() &&
                                   !slot.socket->closedByPeer(std::chrono::milliseconds(0)) &&
                                   slot.socket->send(request.substr(slot.sent % request.size(), 1));
                if (!alive) {
                    open(slot, i);
                    ++m_reopened;
                    continue;
                }
                ++slot.sent;
                slot.due = now + std::chrono::seconds(2);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }

    std::atomic<bool> m_stop = false;
    std::atomic<int> m_reopened = 0;
    std::thread m_thread;
};

Json billOp(std::int64_t device, std::int64_t n) {
    Json op = Json::object();
    op["t"] = "put";
    op["s"] = "sales";
    op["id"] = device * 1000000000 + n;
    op["d"] = Json{{"invoiceNo", "INV-" + std::to_string(n)}, {"total", 499}};
    op["n"] = n;
    return op;
}

// A device that syncs one bill at a time, each over a new connection as after an idle pause:
// the latency of each of `requests` syncs, `pause` apart, but for no longer than 40 s.
std::vector<double> deviceSyncs(int port, const std::string& prefix, std::int64_t device,
                                std::int64_t& n, int requests, std::chrono::milliseconds pause) {
    std::vector<double> out;
    const httplib::Headers headers{{"Authorization", "Bearer " + password}};
    const auto end = Clock::now() + std::chrono::seconds(40);
    for (int i = 0; i < requests && Clock::now() < end; ++i) {
        httplib::Client client("127.0.0.1", port);
        client.set_keep_alive(false);
        client.set_read_timeout(60, 0);
        ++n;
        const std::string body =
            Json{{"device", device}, {"since", 0}, {"ops", Json::array({billOp(device, n)})}}
                .dump();
        const auto before = Clock::now();
        const auto r =
            client.Post((prefix + "/api/sync").c_str(), headers, body, "application/json");
        out.push_back(seconds(Clock::now() - before) * 1000);
        if (!r || r->status != 200) std::fprintf(stderr, "sync failed\n");
        std::this_thread::sleep_for(pause);
    }
    return out;
}

void slowConnections(const char* backend, int port) {
    RawClient shop(port, "/s/good");
    shop.post("setup", Json{{"key", password}});
    const std::int64_t device = shop.connect(password);
    std::int64_t n = 0;
    constexpr int requests = 400;
    constexpr auto pause = std::chrono::milliseconds(25);
    const Load alone = summary(deviceSyncs(port, "/s/good", device, n, requests, pause), 1);
    Load beside;
    int besideCount = 0;
    int reopened = 0;
    {
        Trickle trickle(port, 200, 20);
        std::this_thread::sleep_for(std::chrono::seconds(3));
        // The syncs span more than the 10 s after which the service cuts a trickle.
        const auto latencies = deviceSyncs(port, "/s/good", device, n, requests, pause);
        besideCount = static_cast<int>(latencies.size());
        beside = summary(latencies, 1);
        reopened = trickle.reopened();
    }
    std::printf(
        "| %s: a device's syncs (one bill, new connection) beside 200 connections trickling "
        "their headers from 20 addresses (%d cut and reopened) | %d syncs, p50 %.2f ms, p99 %.2f "
        "ms, max %.0f ms | without them: p50 %.2f ms, p99 %.2f ms | %.2f | < 5 |\n",
        backend, reopened, besideCount, beside.p50, beside.p99, beside.max, alone.p50, alone.p99,
        beside.p99 / alone.p99);
}

// A JPEG-like photo of about 20 KB as Base64 text, different for every product.
std::string photoText(int product) {
    std::string text(20000, 'A');
    for (std::size_t i = 0; i < text.size(); i += 7)
        text[i] = static_cast<char>('B' + (product + static_cast<int>(i)) % 24);
    return text;
}

// A shop with `products` products of two variants each, all with photos, online shop on; the
// shop's sequence number after them, where its devices start.
std::int64_t fillShop(int port, const std::string& prefix, std::int64_t device, int products) {
    RawClient client(port, prefix);
    std::int64_t n = 0;
    std::int64_t since = 0;
    Json ops = Json::array();
    const auto flush = [&] {
        if (ops.empty()) return;
        const auto r = client.sync(password, device, since, ops);
        if (!r.ok()) std::fprintf(stderr, "filling the shop failed: %s\n", r.error().c_str());
        since = r.json.value("seq", since);
        ops = Json::array();
    };
    const auto put = [&](const char* store, std::int64_t id, Json d) {
        ops.push_back(
            Json{{"t", "put"}, {"s", store}, {"id", id}, {"d", std::move(d)}, {"n", ++n}});
        if (ops.size() == 100) flush();
    };
    put("settings", 0, Json{{"shopName", "Kapaswala Fabrics"}, {"storeOn", true}});
    for (int p = 1; p <= products; ++p) {
        put("products", p,
            Json{{"name", "Cotton kurta " + std::to_string(p)},
                 {"category", "Kurta"},
                 {"brand", "Rangrez"},
                 {"photo", photoText(p)}});
        for (int v = 0; v < 2; ++v)
            put("variants", p * 10 + v,
                Json{{"productId", p},
                     {"size", v ? "M" : "L"},
                     {"color", "Blue"},
                     {"salePrice", 799},
                     {"qty", 50}});
    }
    flush();
    return since;
}

struct Timed {
    std::vector<double> syncs;
    std::vector<double> pages;
};

// 32 devices of 4 shops sync a bill with its stock move every 100 ms for `duration`; every
// 100th sync of a device also changes a product (so the shop page is built again), and a shopper
// of each shop loads the catalogue every 100 ms. Every request keeps its latency.
Timed mixedLoad(int port, std::chrono::seconds duration) {
    constexpr int loadShops = 4;
    constexpr int perShop = 8;
    struct Member {
        std::string prefix;
        std::int64_t device = 0;
        std::int64_t since = 0;
    };
    std::vector<Member> members;
    for (int s = 0; s < loadShops; ++s) {
        const std::string prefix = "/s/load" + std::to_string(s);
        RawClient client(port, prefix);
        client.post("setup", Json{{"key", password}});
        for (int d = 0; d < perShop; ++d)
            members.push_back({prefix, client.connect(password)});
        const std::int64_t since = fillShop(port, prefix, members.back().device, 1000);
        for (int d = 0; d < perShop; ++d)
            members[members.size() - 1 - static_cast<std::size_t>(d)].since = since;
    }
    std::mutex mutex;
    Timed timed;
    const auto end = Clock::now() + duration;
    std::vector<std::thread> threads;
    const httplib::Headers headers{{"Authorization", "Bearer " + password}};
    for (const Member& member : members)
        threads.emplace_back([&, prefix = member.prefix, device = member.device,
                              since = member.since]() mutable {
            httplib::Client client("127.0.0.1", port);
            client.set_keep_alive(true);
            client.set_read_timeout(60, 0);
            std::int64_t n = 100000;  // above what fillShop sent from the shop's last device
            std::vector<double> mine;
            for (int i = 0; Clock::now() < end; ++i) {
                Json ops = Json::array({billOp(device, ++n)});
                ops.push_back(
                    Json{{"t", "qty"}, {"id", (1 + i % 1000) * 10}, {"q", -1}, {"n", ++n}});
                if (i % 100 == 99)
                    ops.push_back(Json{
                        {"t", "put"},
                        {"s", "products"},
                        {"id", 1 + device % 1000},
                        {"d",
                         {{"name", "Linen shirt " + std::to_string(i)}, {"photo", photoText(i)}}},
                        {"n", ++n}});
                const std::string body =
                    Json{{"device", device}, {"since", since}, {"ops", std::move(ops)}}.dump();
                const auto before = Clock::now();
                const auto r =
                    client.Post((prefix + "/api/sync").c_str(), headers, body, "application/json");
                mine.push_back(seconds(Clock::now() - before) * 1000);
                if (!r || r->status != 200)
                    std::fprintf(stderr, "sync failed\n");
                else
                    since = Json::parse(r->body).value("seq", since);
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
            std::lock_guard lock(mutex);
            timed.syncs.insert(timed.syncs.end(), mine.begin(), mine.end());
        });
    for (int s = 0; s < loadShops; ++s)
        threads.emplace_back([&, s] {
            const std::string path = "/s/load" + std::to_string(s) + "/shop/catalogue.json";
            httplib::Client client("127.0.0.1", port);
            client.set_keep_alive(true);
            client.set_read_timeout(60, 0);
            std::vector<double> mine;
            while (Clock::now() < end) {
                const auto before = Clock::now();
                const auto r = client.Get(path.c_str());
                mine.push_back(seconds(Clock::now() - before) * 1000);
                if (!r || r->status != 200) std::fprintf(stderr, "catalogue failed\n");
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
            std::lock_guard lock(mutex);
            timed.pages.insert(timed.pages.end(), mine.begin(), mine.end());
        });
    for (auto& t : threads)
        t.join();
    return timed;
}

void load(const char* backend, int port, const Load& hello) {
    constexpr auto duration = std::chrono::seconds(30);
    const Timed timed = mixedLoad(port, duration);
    const double elapsed = static_cast<double>(duration.count());
    const Load syncs = summary(timed.syncs, elapsed);
    const Load pages = summary(timed.pages, elapsed);
    std::printf(
        "| %s: 30 s of 32 devices over 4 shops (1,000 products with photos each) syncing a bill "
        "every 100 ms, a product changed every 100th sync | %.0f syncs/s, p50 %.2f ms, p99 %.2f "
        "ms, max %.0f ms, %d over 1 s | hello-world: p99 %.2f ms, max %.0f ms | %.1f | none over "
        "1 s |\n",
        backend, syncs.perSecond, syncs.p50, syncs.p99, syncs.max, syncs.overOneSecond, hello.p99,
        hello.max, syncs.max / hello.max);
    std::printf(
        "| %s: the shop pages' catalogue.json in the same run, 4 shoppers every 100 ms | p50 "
        "%.2f ms, p99 %.2f ms, max %.0f ms, %d over 1 s | the syncs above: p99 %.2f ms | %.2f | "
        "- |\n",
        backend, pages.p50, pages.p99, pages.max, pages.overOneSecond, syncs.p99,
        pages.p99 / syncs.p99);
}

struct Figures {
    bool ops = false;
    bool idle = false;
    bool slow = false;
    bool load = false;
};

void report(const char* backend, const std::string& url, const std::string& baselineUrl,
            const Load& hello, const Figures& figures) {
    const auto started = [&](ServiceProcess& service) {
        // Every shop of the bench is set up from this one address.
        if (service.start(QString::fromStdString(url), 0,
                          {QStringLiteral("--setups-per-day"), QStringLiteral("1000")}))
            return true;
        std::printf("%s: the service did not start\n", backend);
        return false;
    };
    ServiceProcess service;
    if (!started(service)) return;
    if (figures.ops) {
        const double viaService = serviceOpsPerSecond(service.port());
        const double direct = storageOpsPerSecond(baselineUrl);
        std::printf(
            "| %s: operations accepted, 10 devices, batches of 100 | %.0f ops/s | %.0f ops/s "
            "straight into the storage | %.2f | <= 2 |\n",
            backend, viaService, direct, direct / viaService);
    }
    if (figures.idle) {
        const Load idle = idleSyncs(service.port());
        std::printf(
            "| %s: idle syncs, 32 devices over 8 shops, 16 clients | %.0f /s, p50 %.2f ms, p99 "
            "%.2f ms | hello-world %.0f /s, p50 %.2f ms, p99 %.2f ms | %.2f | >= 0.5 |\n",
            backend, idle.perSecond, idle.p50, idle.p99, hello.perSecond, hello.p50, hello.p99,
            idle.perSecond / hello.perSecond);
    }
    if (figures.slow) slowConnections(backend, service.port());
    if (figures.load) load(backend, service.port(), hello);
    service.stop();
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Each figure shows as soon as it is measured, also when the output goes to a file.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    Figures figures;
    for (int i = 1; i < argc; ++i) {
        const std::string name = argv[i];
        figures.ops = figures.ops || name == "ops";
        figures.idle = figures.idle || name == "idle";
        figures.slow = figures.slow || name == "slow";
        figures.load = figures.load || name == "load";
    }
    if (argc == 1) figures = {true, true, true, true};
    QTemporaryDir dir;
    const Load hello = helloWorld();
    std::printf("| figure | value | baseline | ratio | target |\n|---|---|---|---|---|\n");
    report("SQLite", "sqlite:" + dir.filePath("service.db").toStdString(),
           "sqlite:" + dir.filePath("direct.db").toStdString(), hello, figures);
#if ZELMAR_WITH_POSTGRES
    PgCluster cluster;
    if (const auto problem = cluster.problem()) {
        std::printf("PostgreSQL left out: %s\n", problem->c_str());
        return 0;
    }
    report("PostgreSQL", cluster.createDatabase().toStdString(),
           cluster.createDatabase().toStdString(), hello, figures);
#else
    std::printf("PostgreSQL left out: the service is built without it\n");
#endif
    return 0;
}
