// The service behind Debian's nginx with the proxy settings of service/deploy: orders from the
// page pass with the host the browser used, and bodies past every limit stop at nginx.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>
#include <unistd.h>

#include "raw_client.h"
#include "service_process.h"

namespace {

using Json = nlohmann::ordered_json;

// Listening on port 0 makes the system choose an unused port. The probe socket closes when the
// function returns, which leaves the number free for nginx to bind.
int freePort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

TEST(BehindNginx, TheDeployedProxySettingsPassOrdersAndStopHugeBodies) {
    const QString nginx = QStringLiteral("/usr/sbin/nginx");
    if (!QFile::exists(nginx)) GTEST_SKIP() << "nginx is not installed";
    // Declared before the service and the proxy, so it is destroyed after them: the database, the
    // nginx configuration and nginx's temporary files all live in this folder.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ServiceProcess service;
    ASSERT_TRUE(service.start(QStringLiteral("sqlite:") + dir.filePath(QStringLiteral("s.db")), 0,
                              {QStringLiteral("--behind-proxy")}))
        << service.output().toStdString();

    const int port = freePort();
    const QString temp = dir.path();
    QFile conf(dir.filePath(QStringLiteral("nginx.conf")));
    ASSERT_TRUE(conf.open(QIODevice::WriteOnly));
    // Each arg() call fills the lowest marker still left, so the calls must stay in the order %1
    // to %5. With "daemon off" nginx remains the very process QProcess started, so terminate()
    // reaches it. Started as root, nginx would by default run its worker as another user, who
    // cannot enter the owner-only temporary folder; hence "user root;" in that case and nothing
    // otherwise.
    conf.write(
        QStringLiteral(
            "daemon off; worker_processes 1; pid %1/nginx.pid; error_log %1/error.log;\n"
            "%4 events {}\n"
            "http { access_log off; client_body_temp_path %1/body; proxy_temp_path %1/proxy;\n"
            "fastcgi_temp_path %1/f; uwsgi_temp_path %1/u; scgi_temp_path %1/s;\n"
            "upstream zelmar_service { server 127.0.0.1:%2; keepalive 8; }\n"
            "server { listen 127.0.0.1:%3; include %5/zelmar-proxy.conf; } }\n")
            .arg(temp)
            .arg(service.port())
            .arg(port)
            .arg(::geteuid() == 0 ? QStringLiteral("user root;") : QString())
            .arg(QStringLiteral(ZELMAR_DEPLOY_DIR))
            .toUtf8());
    // Closing flushes the text to disk before nginx reads it.
    conf.close();
    QProcess proxy;
    proxy.start(nginx, {QStringLiteral("-p"), temp, QStringLiteral("-c"), conf.fileName()});
    ASSERT_TRUE(proxy.waitForStarted(10000));
    // Bounded wait until nginx listens.
    bool listening = false;
    for (int i = 0; i < 100 && !listening; ++i) {
        // A 200 needs both nginx and the service behind it to answer. The pauses add up to at most
        // 100 times 100 ms, about 10 seconds.
        listening = RawClient(port).get("/api/status").status == 200;
        if (!listening) QThread::msleep(100);
    }
    ASSERT_TRUE(listening) << proxy.readAllStandardError().toStdString();

    RawClient c(port);
    ASSERT_TRUE(c.post("setup", Json{{"key", "shop-secret-1"}}).ok());
    // Refused for its missing number, so the page's origin matched the host nginx passed on.
    const RawReply order = c.postTo("/shop/order", Json{{"name", "Asha Rao"}});
    EXPECT_EQ(order.error(), "Enter a 10-digit mobile number.") << order.text;
    // The body is 34 * 1024 * 1024 = 35,651,584 bytes of spaces, sent with the right password, so
    // the 413 is not about the key.
    EXPECT_EQ(c.post("sync", std::string(34 * 1024 * 1024, ' '), "shop-secret-1").status, 413);

    proxy.terminate();
    proxy.waitForFinished(10000);
}

}  // namespace
