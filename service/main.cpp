// zelmar-service: the shop web service. Serves sync, the shop page, e-mail codes and desktop
// updates of every shop in its database over HTTP or HTTPS until SIGINT or SIGTERM; `publish`
// puts a new desktop release into its releases folder.
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <thread>

#include <sys/socket.h>

#include <curl/curl.h>
#include <httplib.h>

#include "api.h"
#include "connection_watch.h"
#include "email_codes.h"
#include "mailer.h"
#include "releases.h"
#include "room_server.h"
#include "routes.h"
#include "shop_page.h"
#include "storage/storage.h"

namespace {

struct Options {
    std::string db = "sqlite:zelmar-service.db";
    std::string host = "127.0.0.1";
    int port = 8080;
    std::string cert;
    std::string key;
    int threads = 64;
    int perAddress = -1;  // the default: 64, or no limit behind a proxy
    bool behindProxy = false;
    std::string releases = "releases";
    service::SetupRules setup;
    service::MailSettings mail;
};

const char* const usage = R"(Usage: zelmar-service [options]
  --db URL         sqlite:PATH (default sqlite:zelmar-service.db) or postgresql://...
  --host ADDRESS   address to listen on (default 127.0.0.1)
  --port N         port to listen on (default 8080; 0 picks a free one)
  --cert FILE      certificate (PEM) for HTTPS; needs --key
  --key FILE       private key (PEM) for HTTPS
  --threads N      requests served at once (default 64)
  --connections-per-address N
                   connections open at once from one client address (default 64; 0 for no
                   limit, the default with --behind-proxy)
  --behind-proxy   take the client's address from X-Forwarded-For (for the wrong-password
                   limit); only behind a reverse proxy that sets it
  --releases DIR   folder of the published desktop release (default releases)
  --setup-token-file FILE     a new shop's setup must send the first line of FILE as
                              setupToken (for a shared service)
  --setups-per-day N          shops one client address may set up a day (default 5)
  --smtp-server HOST          mail server for the e-mail codes (none: codes are refused)
  --smtp-port N               its port (default 587; 465 for TLS from the start)
  --smtp-user NAME            login at the mail server (then only over TLS)
  --smtp-password-file FILE   file that holds the login's password (or set
                              ZELMAR_SMTP_PASSWORD)
  --smtp-from ADDRESS         sender address of the code mails
  --help           this text
Prints "listening on URL" once it accepts requests.

Usage: zelmar-service publish --installer FILE --build N [--version TEXT] [--notes TEXT]
                              [--releases DIR]
Copies the installer into the releases folder and writes its version.json.
)";

// Over HTTPS each connection holds a thread of the library's pool, also while it sends its
// request or idles; the backlog is widened as for plain HTTP.
class WideSslServer : public httplib::SSLServer {
public:
    using httplib::SSLServer::SSLServer;
    void widenBacklog() { ::listen(svr_sock_, SOMAXCONN); }
};

[[noreturn]] void fail(const std::string& message) {
    std::cerr << "zelmar-service: " << message << "\n";
    std::exit(2);
}

// The first line of the file, so a secret never shows in the process list.
std::string firstLine(const std::string& path, const std::string& what) {
    std::ifstream in(path);
    std::string line;
    if (!in || !std::getline(in, line)) fail("cannot read " + what + " from " + path);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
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
        else if (arg == "--connections-per-address")
            o.perAddress = number(value(), "number of connections");
        else if (arg == "--behind-proxy")
            o.behindProxy = true;
        else if (arg == "--releases")
            o.releases = value();
        else if (arg == "--setup-token-file") {
            o.setup.token = firstLine(value(), "the setup token");
            if (o.setup.token.empty()) fail("the setup token file is empty");
        } else if (arg == "--setups-per-day")
            o.setup.perDay = std::max(1, number(value(), "number of setups"));
        else if (arg == "--smtp-server")
            o.mail.server = value();
        else if (arg == "--smtp-port")
            o.mail.port = number(value(), "SMTP port");
        else if (arg == "--smtp-user")
            o.mail.user = value();
        else if (arg == "--smtp-password-file")
            o.mail.password = firstLine(value(), "the SMTP password");
        else if (arg == "--smtp-from")
            o.mail.from = value();
        else if (arg == "--help") {
            std::cout << usage;
            std::exit(0);
        } else
            fail("unknown option " + arg + "\n" + usage);
    }
    if (o.cert.empty() != o.key.empty()) fail("--cert and --key go together");
    if (o.mail.password.empty())
        if (const char* password = std::getenv("ZELMAR_SMTP_PASSWORD")) o.mail.password = password;
    if (!o.mail.server.empty() && o.mail.from.empty()) fail("--smtp-server needs --smtp-from");
    return o;
}

int publish(int argc, char** argv) {
    service::Release release;
    std::string releases = "releases";
    bool haveBuild = false;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        const auto value = [&]() -> std::string {
            if (i + 1 >= argc) fail(arg + " needs a value");
            return argv[++i];
        };
        if (arg == "--installer")
            release.installer = value();
        else if (arg == "--build") {
            release.build = number(value(), "build number");
            haveBuild = true;
        } else if (arg == "--version")
            release.version = value();
        else if (arg == "--notes")
            release.notes = value();
        else if (arg == "--releases")
            releases = value();
        else
            fail("unknown option " + arg + "\n" + usage);
    }
    if (release.installer.empty() || !haveBuild) fail("publish needs --installer and --build");
    if (const auto problem = service::publishRelease(releases, release)) fail(*problem);
    std::cout << "published build " << release.build << " in " << releases << std::endl;
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::string(argv[1]) == "publish") return publish(argc, argv);
    const Options options = parse(argc, argv);
    curl_global_init(CURL_GLOBAL_DEFAULT);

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
    service::Api api(*storage, options.setup);
    service::ShopPage shop(*storage);
    api.onCatalogueChange([&shop](const std::string& name) { shop.changed(name); });
    service::EmailCodes::Mail mail;
    if (!options.mail.server.empty())
        mail = [settings = options.mail](const std::string& to, const std::string& code) {
            auto problem =
                service::sendMail(settings, to, "Your ZELMAR code", service::codeMailText(code));
            // The operator needs to know why mail fails; the reason never holds the code.
            if (problem) std::cerr << "zelmar-service: mail not sent: " << *problem << std::endl;
            return problem;
        };
    service::EmailCodes codes(
        mail, [] { return std::chrono::steady_clock::now(); },
        // The root shop takes codes before its sync is set up: a lone device recovers through it.
        [&storage](const std::string& name) {
            return name.empty() || storage->credentials(name).has_value();
        });

    std::unique_ptr<httplib::Server> server;
    std::function<void()> widenBacklog;
    const int threads = options.threads;
    if (options.cert.empty()) {
        // A request must arrive whole within 10 s of the connection's opening or last answer,
        // and a second more for every 16 KB it brings; a connection may idle 5 s.
        service::WaitingRoom::Limits limits;
        limits.perAddress = static_cast<std::size_t>(
            options.perAddress >= 0 ? options.perAddress : (options.behindProxy ? 0 : 64));
        auto plain = std::make_unique<service::RoomServer>(limits, threads);
        widenBacklog = [s = plain.get()] { s->widenBacklog(); };
        server = std::move(plain);
    } else {
        auto ssl = std::make_unique<WideSslServer>(options.cert.c_str(), options.key.c_str());
        if (!ssl->is_valid()) fail("cannot use the certificate and key");
        widenBacklog = [s = ssl.get()] { s->widenBacklog(); };
        server = std::move(ssl);
        server->new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
    }
    // Replies go out at once instead of waiting for the client's delayed acknowledgement.
    server->set_tcp_nodelay(true);
    // Devices and the load balancer keep connections open for many requests.
    server->set_keep_alive_max_count(1000);
    server->set_keep_alive_timeout(5);
    server->set_read_timeout(5);

    const int port = options.port == 0
                         ? server->bind_to_any_port(options.host)
                         : (server->bind_to_port(options.host, options.port) ? options.port : -1);
    if (port < 0) fail("cannot listen on " + options.host + ":" + std::to_string(options.port));
    widenBacklog();
    // A request must arrive whole within 10 s of the connection's last reply (or its opening),
    // and a few more for every 16 KB it brings.
    service::ConnectionWatch watch(port, std::chrono::seconds(10), 16 * 1024);
    service::installRoutes(
        *server, {api, shop, codes},
        {.behindProxy = options.behindProxy, .releases = options.releases, .watch = &watch});

    std::atomic<bool> ended = false;
    std::thread stopper([&] {
        int signal = 0;
        sigwait(&signals, &signal);
        // The library forgets a stop asked for before it runs its accept loop, and a signal may
        // come as soon as the line below is out: the stop waits until the loop runs (or ended).
        while (!server->is_running() && !ended)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        server->stop();
    });

    std::cout << "listening on " << (options.cert.empty() ? "http" : "https") << "://"
              << options.host << ":" << port << std::endl;
    server->listen_after_bind();
    ended = true;
    // The stopper is done with the server before it goes: a loop that ended by itself wakes it.
    pthread_kill(stopper.native_handle(), SIGTERM);
    stopper.join();
    // The requests still being served finish before what they use goes away.
    server.reset();
    return 0;
}
