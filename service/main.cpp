// zelmar-service: the shop web service. Serves the sync calls of every shop in its database
// over HTTP or HTTPS until SIGINT or SIGTERM.
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <thread>

#include <httplib.h>

#include "api.h"
#include "routes.h"
#include "storage/storage.h"

namespace {

struct Options {
    std::string db = "sqlite:zelmar-service.db";
    std::string host = "127.0.0.1";
    int port = 8080;
    std::string cert;
    std::string key;
    int threads = 16;
    bool behindProxy = false;
};

const char* const usage = R"(Usage: zelmar-service [options]
  --db URL         sqlite:PATH (default sqlite:zelmar-service.db) or postgresql://...
  --host ADDRESS   address to listen on (default 127.0.0.1)
  --port N         port to listen on (default 8080; 0 picks a free one)
  --cert FILE      certificate (PEM) for HTTPS; needs --key
  --key FILE       private key (PEM) for HTTPS
  --threads N      requests served at once (default 16)
  --behind-proxy   take the client's address from X-Forwarded-For (for the wrong-password
                   limit); only behind a reverse proxy that sets it
  --help           this text
Prints "listening on URL" once it accepts requests.
)";

[[noreturn]] void fail(const std::string& message) {
    std::cerr << "zelmar-service: " << message << "\n";
    std::exit(2);
}

int number(const std::string& text, const char* what) {
    try {
        std::size_t used = 0;
        const int value = std::stoi(text, &used);
        if (used == text.size() && value >= 0) return value;
    } catch (const std::exception&) {
    }
    fail(std::string("bad ") + what + ": " + text);
}

Options parse(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const auto value = [&]() -> std::string {
            if (i + 1 >= argc) fail(arg + " needs a value");
            return argv[++i];
        };
        if (arg == "--db")
            o.db = value();
        else if (arg == "--host")
            o.host = value();
        else if (arg == "--port")
            o.port = number(value(), "port");
        else if (arg == "--cert")
            o.cert = value();
        else if (arg == "--key")
            o.key = value();
        else if (arg == "--threads")
            o.threads = std::max(1, number(value(), "thread count"));
        else if (arg == "--behind-proxy")
            o.behindProxy = true;
        else if (arg == "--help") {
            std::cout << usage;
            std::exit(0);
        } else
            fail("unknown option " + arg + "\n" + usage);
    }
    if (o.cert.empty() != o.key.empty()) fail("--cert and --key go together");
    return o;
}

}  // namespace

int main(int argc, char** argv) {
    const Options options = parse(argc, argv);

    // Signals are taken by one thread that stops the server, so the stop runs outside any
    // signal handler.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    std::unique_ptr<service::Storage> storage;
    try {
        storage = service::open_storage(options.db);
    } catch (const std::exception& e) {
        fail(e.what());
    }
    service::Api api(*storage);

    std::unique_ptr<httplib::Server> server;
    if (options.cert.empty()) {
        server = std::make_unique<httplib::Server>();
    } else {
        auto ssl = std::make_unique<httplib::SSLServer>(options.cert.c_str(), options.key.c_str());
        if (!ssl->is_valid()) fail("cannot use the certificate and key");
        server = std::move(ssl);
    }
    const int threads = options.threads;
    server->new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
    // Replies go out at once instead of waiting for the client's delayed acknowledgement.
    server->set_tcp_nodelay(true);
    service::installRoutes(*server, api, {.behindProxy = options.behindProxy});

    const int port = options.port == 0
                         ? server->bind_to_any_port(options.host)
                         : (server->bind_to_port(options.host, options.port) ? options.port : -1);
    if (port < 0) fail("cannot listen on " + options.host + ":" + std::to_string(options.port));

    std::thread stopper([&] {
        int signal = 0;
        sigwait(&signals, &signal);
        server->stop();
    });
    stopper.detach();

    std::cout << "listening on " << (options.cert.empty() ? "http" : "https") << "://"
              << options.host << ":" << port << std::endl;
    server->listen_after_bind();
    return 0;
}
