// The device's clients against the real service process: an online order reaches a synced
// device with the service's prices, the e-mail code client gets its code through a real SMTP
// exchange, and the updater installs what `publish` put on the service.
#include <gtest/gtest.h>
#include <QCryptographicHash>
#include <QFile>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "await_task.h"
#include "clock.h"
#include "online/http.h"
#include "online/sync.h"
#include "online/update.h"
#include "raw_client.h"
#include "service_process.h"
#include "smtp_receiver.h"
#include "store/db.h"
#include "store/settings.h"
#include "users/otp.h"

namespace {

using Json = nlohmann::ordered_json;
const QString password = QStringLiteral("shop-secret-1");

// Stands in for the user's answer when Sync::join asks for consent, so the join goes ahead without
// a dialog.
QCoro::Task<bool> yes() {
    co_return true;
}

// Runs the device's code in the test process and the service as a separate process, each with its
// own database in one temporary folder. Members are destroyed in reverse order, so m_service goes
// before the folder that holds its database.
class ServiceClients : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        Db::init(m_dir.filePath(QStringLiteral("device.db")));
        // The sync state is shared by the whole process, so it is cleared before and after each
        // test to keep one test's shop out of the next.
        Sync::reset();
    }
    void TearDown() override {
        Sync::reset();
        // Kept-alive connections would hold the service's stop back until they time out.
        Http::manager().clearConnectionCache();
    }

    // Port 0 lets the system choose a free port, so tests do not collide; the address must
    // therefore be read from m_service after the start. Further command-line options go in through
    // the parameter.
    bool startService(const QStringList& more = {}) {
        return m_service.start(QStringLiteral("sqlite:") + m_dir.filePath("service.db"), 0, more);
    }

    QTemporaryDir m_dir;
    ServiceProcess m_service;
};

TEST_F(ServiceClients, AnOnlineOrderReachesTheDeviceAtItsNextSync) {
    ASSERT_TRUE(startService()) << m_service.output().toStdString();
    // The port is known once the service runs, so the root is set here, before setup and join have
    // to reach it.
    Sync::setServiceRoot(m_service.root());
    const auto productId = Db::save(
        Db::products, Record{{"name", "Cotton Kurta"}, {"gst", -1}, {"photo", "/9j/4AAQSkZJRg=="}});
    Record variant{{"productId", productId}, {"size", "M"},      {"color", "Blue"},
                   {"barcode", "K1"},        {"salePrice", 499}, {"qty", 4}};
    const auto mId = Db::save(Db::variants, variant);
    // The same record is altered for the second variant, so product, color and quantity carry over
    // and just size, barcode and price differ.
    variant["size"] = "L";
    variant["barcode"] = "K2";
    variant["salePrice"] = 549.5;
    const auto lId = Db::save(Db::variants, variant);
    // The shop is switched on before the first sync, so that this setting travels to the service
    // together with the products.
    Db::saveSettings(Record{{"storeOn", true}});
    // The order matters: the shop is set up on the service, this device joins it with the same
    // password, and then the sync sends the local records that the catalogue is built from.
    wait(Sync::setup(password));
    ASSERT_TRUE(wait(Sync::join(password, yes)));
    wait(Sync::run(true));

    // A customer (here a plain HTTP client, as the page's script is) orders two items, naming a
    // price of its own for one of them.
    RawClient customer(m_service.port());
    const RawReply catalogue = customer.get("/shop/catalogue.json");
    // Two variants were saved, but they belong to one product and appear as one catalogue entry.
    ASSERT_EQ(catalogue.json["products"].size(), 1u) << catalogue.text;
    Json items = Json::array();
    // The customer's price of 1 must have no effect; the order checked below carries 499, the
    // price saved for this variant.
    items.push_back({{"variantId", mId}, {"qty", 2}, {"price", 1}});
    items.push_back({{"variantId", lId}, {"qty", 1}});
    const RawReply placed = customer.postTo("/shop/order", Json{{"name", "Asha Rao"},
                                                                {"phone", "98200 11111"},
                                                                {"address", "12 MG Road, Pune"},
                                                                {"items", items}});
    ASSERT_TRUE(placed.ok()) << placed.text;

    // The order exists on the service alone until this second sync brings it to the device.
    wait(Sync::run(true));
    const auto orders = Db::all(Db::orders);
    ASSERT_EQ(orders.size(), 1u);
    const Record& o = orders[0];
    // The number shown to the customer is the record's ID with "W-" in front, so the shop can find
    // the order from it.
    EXPECT_EQ(placed.json["order"].get<std::string>(), "W-" + std::to_string(o["id"].get<int>()));
    EXPECT_EQ(o["status"], "new");
    EXPECT_EQ(o["name"], "Asha Rao");
    // The service removes the space from the phone number, and the note that the customer left out
    // arrives as an empty text.
    EXPECT_EQ(o["phone"], "9820011111");
    EXPECT_EQ(o["address"], "12 MG Road, Pune");
    EXPECT_EQ(o["note"], "");
    // Comparing the dumped text is stricter than comparing values: the order of the fields counts,
    // and 499 would not match 499.0.
    EXPECT_EQ(o["items"].dump(), Json::array({{{"variantId", mId},
                                               {"name", "Cotton Kurta"},
                                               {"size", "M"},
                                               {"color", "Blue"},
                                               {"qty", 2},
                                               {"price", 499}},
                                              {{"variantId", lId},
                                               {"name", "Cotton Kurta"},
                                               {"size", "L"},
                                               {"color", "Blue"},
                                               {"qty", 1},
                                               {"price", 549.5}}})
                                     .dump());
    // Two pieces at 499 and one at 549.5 make 998 + 549.5 = 1547.5; with the customer's own price
    // it would have been 551.5.
    EXPECT_EQ(o["total"], 1547.5);
    // The order leaves the stock alone: the bill made from it sells the pieces.
    EXPECT_EQ((*Db::get(Db::variants, mId))["qty"], 4);
}

TEST_F(ServiceClients, TheCodeClientPassesWithAMailedCode) {
    // The receiver must exist before the service starts, because its port is passed on the
    // service's command line.
    SmtpReceiver smtp;
    ASSERT_TRUE(startService({"--smtp-server", "127.0.0.1", "--smtp-port",
                              QString::number(smtp.port()), "--smtp-from", "codes@zelmar.test"}))
        << m_service.output().toStdString();
    Record config = Record::object();
    config["url"] = m_service.base() + "/api";
    // Setting the address is enough here: the code client needs no joined shop and no password.
    Db::setSyncConfig(config);

    EXPECT_EQ(QCoro::waitFor(Otp::send(QStringLiteral(" Asha@Example.com "))), std::nullopt);
    const auto mails = smtp.waitFor(1);
    ASSERT_EQ(mails.size(), 1u);
    // The sender and recipient come from the SMTP exchange, angle brackets included, while the
    // subject and the code are looked for in the message data.
    EXPECT_EQ(mails[0].from, "<codes@zelmar.test>");
    EXPECT_EQ(mails[0].to, std::vector<std::string>{"<asha@example.com>"});
    EXPECT_NE(mails[0].data.find("Subject: Your ZELMAR code"), std::string::npos);
    const auto found = QRegularExpression(QStringLiteral("code is ([0-9]{6})\\."))
                           .match(QString::fromStdString(mails[0].data));
    ASSERT_TRUE(found.hasMatch()) << mails[0].data;
    const QString code = found.captured(1);
    // Picks a six-digit code that is certain to be wrong, even when the mailed code happens to be
    // 000000.
    const QString wrong = code == "000000" ? "000001" : "000000";

    // A wrong try does not use up the code, since the right one passes next, spaces and all. The
    // successful check does use it up: the same code is refused the third time.
    EXPECT_EQ(QCoro::waitFor(Otp::check(QStringLiteral("asha@example.com"), wrong)),
              QStringLiteral("The code is wrong"));
    EXPECT_EQ(QCoro::waitFor(Otp::check(QStringLiteral("asha@example.com"), " " + code + " ")),
              std::nullopt);
    EXPECT_EQ(QCoro::waitFor(Otp::check(QStringLiteral("asha@example.com"), code)),
              QStringLiteral("No code is waiting for this email. Send a new one."));
    // The code must not appear in what the service process prints.
    EXPECT_FALSE(m_service.output().contains(code.toUtf8()));

    // Five codes an hour to one address.
    for (int i = 2; i <= 5; ++i)
        EXPECT_EQ(QCoro::waitFor(Otp::send(QStringLiteral("asha@example.com"))), std::nullopt);
    EXPECT_EQ(QCoro::waitFor(Otp::send(QStringLiteral("asha@example.com"))),
              QStringLiteral("Too many codes were sent. Wait an hour and try again."));
    EXPECT_EQ(smtp.waitFor(5).size(), 5u);
}

TEST_F(ServiceClients, WithoutAMailServerTheCodeClientShowsWhy) {
    ASSERT_TRUE(startService()) << m_service.output().toStdString();
    Record config = Record::object();
    config["url"] = m_service.base() + "/api";
    Db::setSyncConfig(config);
    // The service was started without SMTP options. Its explanation reaches the user word for
    // word, because the client shows the error text from a reply.
    EXPECT_EQ(QCoro::waitFor(Otp::send(QStringLiteral("asha@example.com"))),
              QStringLiteral("This server cannot send email codes: no mail server is set up. Ask "
                             "the owner or an admin to set a new password for you (menu > "
                             "Users)."));
}

TEST_F(ServiceClients, TheUpdaterInstallsWhatPublishPutOnTheService) {
    const QString releases = m_dir.filePath(QStringLiteral("releases"));
    ASSERT_TRUE(startService({"--releases", releases})) << m_service.output().toStdString();
    QStringList started;
    int exitCode = -1;
    const QString temp = m_dir.filePath(QStringLiteral("temp"));
    ASSERT_TRUE(QDir().mkpath(temp));
    // The last two entries replace starting a program and quitting the app. They record what was
    // asked, so the test can follow an update to its end without running an installer or ending
    // the test process.
    Updater::setEnvironment({m_service.root(), temp,
                             [&](const QString& program, const QStringList& arguments) {
                                 started = QStringList{program} + arguments;
                                 return true;
                             },
                             [&](int code) { exitCode = code; }});
    // Before anything is published, the updater reports no update rather than an error.
    EXPECT_EQ(QCoro::waitFor(Updater::latest()), std::nullopt);

    QByteArray bytes(500000, 'z');
    // One different byte makes the content uneven, so a download with shifted or reordered pieces
    // would not compare equal.
    bytes[1234] = 'q';
    const QString file = m_dir.filePath(QStringLiteral("setup.exe"));
    {
        // The inner block closes the file, which writes out buffered data before the publish
        // process reads it.
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QProcess publish;
    // Publishing runs as its own process on the same releases folder while the service stays up,
    // so the service must notice the new build without a restart.
    publish.start(QStringLiteral(ZELMAR_SERVICE_EXE),
                  {"publish", "--installer", file, "--build", "42", "--notes", "Faster bills",
                   "--releases", releases});
    ASSERT_TRUE(publish.waitForFinished(60000));
    ASSERT_EQ(publish.exitCode(), 0) << publish.readAllStandardError().toStdString();

    const auto info = QCoro::waitFor(Updater::latest());
    ASSERT_TRUE(info);
    EXPECT_EQ((*info)["key"], "desktop 42");
    // The published build number becomes the last part of the version: build 42 is shown as 1.0.42
    // beside the installed 1.0.41.
    EXPECT_EQ(Updater::versionLine(*info), QStringLiteral("Version 1.0.42 (you have 1.0.41)"));
    EXPECT_EQ((*info)["notes"], "Faster bills");

    std::vector<double> fractions;
    wait(Updater::installDesktopUpdate(*info, [&](std::optional<double> f) {
        // Progress may arrive without a value, so just the known fractions are kept; the last of
        // them must be 1.0.
        if (f) fractions.push_back(*f);
    }));
    EXPECT_EQ(started, (QStringList{Updater::installerPath(), QStringLiteral("/SILENT")}));
    // exitCode began at -1, so 0 proves that the updater asked the app to quit.
    EXPECT_EQ(exitCode, 0);
    ASSERT_FALSE(fractions.empty());
    EXPECT_DOUBLE_EQ(fractions.back(), 1.0);
    QFile downloaded(Updater::installerPath());
    ASSERT_TRUE(downloaded.open(QIODevice::ReadOnly));
    EXPECT_EQ(downloaded.readAll(), bytes);
}

}  // namespace
