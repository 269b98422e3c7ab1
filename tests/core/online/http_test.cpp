// The HTTP client against a real server on loopback: answers, refusals and silence.
#include <condition_variable>
#include <mutex>

#include <gtest/gtest.h>
#include <QCoroTask>

#include "local_server.h"
#include "online/http.h"

namespace {

// Sends real requests with Http::send and checks what the reply says about status, headers, body
// and failure. sendNow blocks until the coroutine has finished, so each test reads top to bottom.
// The tests register their handlers first, start the server next and only then send.
Http::Reply sendNow(Http::Request request) {
    return QCoro::waitFor(Http::send(std::move(request)));
}

}  // namespace

TEST(Http, PostsTheBodyAndHeadersAndReadsAnyStatus) {
    LocalServer local;
    local.server().Post("/echo", [](const httplib::Request& req, httplib::Response& res) {
        // Returning the request's header under another name lets one reply prove both directions.
        res.set_header("X-Seen", req.get_header_value("Authorization"));
        res.set_content(req.body, "application/json");
    });
    local.server().Get("/missing", [](const httplib::Request&, httplib::Response& res) {
        res.status = 404;
        res.set_content("{\"error\":\"no\"}", "application/json");
    });
    local.start();

    // No method is given and the handler answers only POST, so this also pins POST as the default.
    const auto ok = sendNow({.url = QUrl(QString::fromStdString(local.base() + "/echo")),
                             .headers = {{"Authorization", "Bearer k"}},
                             .body = "{\"a\":1}"});
    EXPECT_TRUE(ok.reached());
    EXPECT_EQ(ok.status, 200);
    EXPECT_EQ(ok.body, "{\"a\":1}");
    // The server wrote "X-Seen"; finding it as "x-seen" shows that the lookup ignores case.
    EXPECT_EQ(ok.header("x-seen"), "Bearer k");

    const auto missing =
        sendNow({.url = QUrl(QString::fromStdString(local.base() + "/missing")), .method = "GET"});
    EXPECT_TRUE(missing.reached());
    EXPECT_EQ(missing.status, 404);
    EXPECT_EQ(missing.body, "{\"error\":\"no\"}");
}

TEST(Http, RedirectsCanBeLeftToTheCaller) {
    LocalServer local;
    local.server().Post("/exec", [](const httplib::Request&, httplib::Response& res) {
        res.set_redirect("/elsewhere", 302);
    });
    local.start();
    const auto reply = sendNow(
        {.url = QUrl(QString::fromStdString(local.base() + "/exec")), .followRedirects = false});
    // Nothing is registered at /elsewhere, so a client that followed the redirect would not report
    // 302.
    EXPECT_EQ(reply.status, 302);
    EXPECT_EQ(reply.header("Location"), "/elsewhere");
}

TEST(Http, NoServerAndASilentServerAreTold) {
    int freePort = 0;
    {
        // The inner scope destroys the server before the request goes out, leaving a port number
        // that was just in use and now has no listener.
        LocalServer closed;
        closed.start();
        freePort = closed.port();
    }
    const auto refused =
        sendNow({.url = QUrl(QStringLiteral("http://127.0.0.1:%1/x").arg(freePort))});
    EXPECT_EQ(refused.failure, Http::Reply::Failure::NoConnection);

    // The handler refers to these three locals, so they are declared before the server and outlive
    // it.
    std::mutex mutex;
    std::condition_variable released;
    bool done = false;
    LocalServer silent;
    silent.server().Post("/slow", [&](const httplib::Request&, httplib::Response&) {
        std::unique_lock lock(mutex);
        released.wait(lock, [&] { return done; });
    });
    silent.start();
    const auto timedOut = sendNow({.url = QUrl(QString::fromStdString(silent.base() + "/slow")),
                                   .timeout = std::chrono::milliseconds(300)});
    EXPECT_EQ(timedOut.failure, Http::Reply::Failure::TimedOut);
    {
        // The client has given up by now, but the handler still waits. Setting the flag under the
        // lock and then notifying lets it return before the server is destroyed; otherwise it
        // would wait forever.
        std::lock_guard lock(mutex);
        done = true;
    }
    released.notify_all();
}
