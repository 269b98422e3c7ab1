// The sync screen's state against the real shop web service on loopback: the password check,
// the two questions of connecting and what answering no leaves, the unreachable service, and
// turning off with and without changes waiting.
#include "admin/sync_state.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "build_settings.h"
#include "kit/shell.h"
#include "online/sync.h"
#include "service_process.h"
#include "test_support.h"

namespace {

// Runs SyncState's connecting and turning off to the end and checks the toast, the questions asked
// and whether sync is on. The fixture stands in for the person at the screen: it listens for the
// Shell's confirm requests, notes each one and answers it with m_yes, so a test sets m_yes before
// the call that will ask. Tests that need a service start a real one on its own database file and
// point Sync at it. Sync and Shell are shared by the whole process, so their state is put back
// before and after each test.
class SyncScreenTest : public FreshDb {
protected:
    void SetUp() override {
        FreshDb::SetUp();
        Sync::reset();
        Shell::instance().setNavigatorReady(true);
        // Every question is answered as the test says, and remembered.
        m_answering =
            QObject::connect(&Shell::instance(), &Shell::confirmRequested,
                             [this](int id, const QString& title, const QString& message) {
                                 // Title and message are joined here, and the expected questions
                                 // below are written in the same form.
                                 m_asked << title + " | " + message;
                                 // Answered from inside the signal, so the waiting coroutine can
                                 // go on without a dialog. m_yes is read at this moment, so a
                                 // later change of it applies to the next question.
                                 Shell::instance().answer(id, m_yes);
                             });
    }
    void TearDown() override {
        // The handler captures this test object while Shell lives on, so it must be cut before the
        // object goes.
        QObject::disconnect(m_answering);
        Shell::instance().setNavigatorReady(false);
        Sync::reset();
        Sync::setServiceRoot(QString::fromUtf8(BuildSettings::serviceRoot));
        FreshDb::TearDown();
    }
    void startService() {
        ASSERT_TRUE(m_service.start(QStringLiteral("sqlite:") +
                                    m_serviceDir.filePath(QStringLiteral("service.db"))));
        // The root is taken from the service after its start, when it is known to be running.
        Sync::setServiceRoot(m_service.root());
    }
    // Runs an event loop until the coroutine ends, so a test can go on to check the outcome in the
    // next line.
    bool connectWith(SyncState& sync, const QString& password) {
        return QCoro::waitFor(sync.runConnect(password));
    }
    QString toast() const { return Shell::instance().toastText(); }

    // Declared before the service, so it is destroyed after it and the database file's directory
    // outlasts the process object using it.
    QTemporaryDir m_serviceDir;
    ServiceProcess m_service;
    QMetaObject::Connection m_answering;
    QStringList m_asked;
    bool m_yes = true;
};

const QString startQuestion = QStringLiteral(
    "Start sync for this shop? | Sync is not set up yet. This creates it with the password you "
    "typed. Keep the password safe: every other phone and computer needs it to connect.");
const QString replaceQuestion = QStringLiteral(
    "Replace the data on this device? | The shop already has synced data. The data saved on this "
    "device will be removed and replaced with the shop data.");

TEST_F(SyncScreenTest, AShortPasswordIsRefusedBeforeAnyCall) {
    Sync::setServiceRoot(QStringLiteral("http://127.0.0.1:1"));
    SyncState sync;
    // Eleven characters as typed but seven without the spaces, so the length is judged on the
    // trimmed password. The toast is about the password and not about reaching the server, which
    // shows that the check comes first.
    EXPECT_FALSE(connectWith(sync, QStringLiteral("  1234567  ")));
    EXPECT_EQ(toast(), "The sync password must be at least 8 characters");
    EXPECT_TRUE(m_asked.isEmpty());
    EXPECT_FALSE(sync.busy());
}

TEST_F(SyncScreenTest, NoServiceSaysSo) {
    Sync::setServiceRoot(QStringLiteral("http://127.0.0.1:1"));
    SyncState sync;
    EXPECT_FALSE(connectWith(sync, QStringLiteral("shop-pass-1")));
    EXPECT_EQ(toast(), "Could not reach the sync server. Check the internet connection.");
    EXPECT_FALSE(sync.on());
    EXPECT_FALSE(sync.busy());
}

TEST_F(SyncScreenTest, TheFirstDeviceIsAskedToStartAndNoLeavesItOff) {
    startService();
    SyncState sync;
    // Counts over both attempts: none after the no, one after the yes.
    QSignalSpy connected(&sync, &SyncState::connected);
    m_yes = false;
    EXPECT_FALSE(connectWith(sync, QStringLiteral("shop-pass-1")));
    EXPECT_EQ(m_asked, QStringList{startQuestion});
    EXPECT_FALSE(sync.on());
    EXPECT_EQ(connected.count(), 0);

    m_yes = true;
    m_asked.clear();
    EXPECT_TRUE(connectWith(sync, QStringLiteral(" shop-pass-1 ")));
    EXPECT_EQ(m_asked, QStringList{startQuestion}) << "an empty device is not asked to replace";
    EXPECT_TRUE(sync.on());
    EXPECT_EQ(connected.count(), 1);
    EXPECT_EQ(toast(), "This device is connected");
    EXPECT_TRUE(sync.details().startsWith("Device number "));
    EXPECT_FALSE(sync.busy());
}

TEST_F(SyncScreenTest, AServiceThatAsksForASetupTokenGetsTheOneTyped) {
    const QString tokenFile = m_serviceDir.filePath(QStringLiteral("token"));
    QFile file(tokenFile);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("marigold-7731\n");
    // Closing writes the buffered token to disk, which must happen before the service is started
    // with this file.
    file.close();
    ASSERT_TRUE(m_service.start(
        QStringLiteral("sqlite:") + m_serviceDir.filePath(QStringLiteral("service.db")), 0,
        {QStringLiteral("--setup-token-file"), tokenFile}));
    Sync::setServiceRoot(m_service.root());
    SyncState sync;
    // Three tries on one service: no token, a wrong one, then the right one. A refused try must
    // leave the shop unmade, or the last could not be the one that adds it. The spaces typed
    // around the token and the newline in its file do not count.
    EXPECT_FALSE(QCoro::waitFor(sync.runConnect(QStringLiteral("shop-pass-1"))));
    EXPECT_EQ(toast(), "This sync server needs its setup token to add a shop.");
    EXPECT_FALSE(QCoro::waitFor(
        sync.runConnect(QStringLiteral("shop-pass-1"), QStringLiteral("marigold-0000"))));
    EXPECT_FALSE(sync.on());
    EXPECT_TRUE(QCoro::waitFor(
        sync.runConnect(QStringLiteral("shop-pass-1"), QStringLiteral(" marigold-7731 "))));
    EXPECT_TRUE(sync.on());
    EXPECT_EQ(toast(), "This device is connected");
}

TEST_F(SyncScreenTest, ALaterDeviceWithDataIsAskedToReplaceIt) {
    startService();
    SyncState sync;
    // One database plays both devices. It first sets up the shop and sends a supplier, then
    // disconnects and gains a record of its own, so the second connect meets a shop with data from
    // a device with data.
    ASSERT_TRUE(connectWith(sync, QStringLiteral("shop-pass-1")));
    Db::save(Db::suppliers, fx::json(R"({"name": "Shree Looms"})"));
    QCoro::waitFor(sync.runSyncNow());
    QCoro::waitFor(Sync::disconnect());
    Db::save(Db::suppliers, fx::json(R"({"name": "Only here"})"));
    // Taken before the question, so the comparison at the end would show any record removed or
    // added by the refused connect.
    const auto before = Db::all(Db::suppliers);

    m_asked.clear();
    m_yes = false;
    EXPECT_FALSE(connectWith(sync, QStringLiteral("shop-pass-1")));
    EXPECT_EQ(m_asked, QStringList{replaceQuestion});
    EXPECT_FALSE(sync.on());
    EXPECT_EQ(Db::all(Db::suppliers), before) << "no leaves the device as it was";
}

TEST_F(SyncScreenTest, TurningOffSaysHowManyChangesWillNotBeSent) {
    Record config = Record::object();
    config["url"] = "http://127.0.0.1:1/api";
    config["key"] = "k";
    config["device"] = 2;
    config["since"] = 0;
    // The config is written straight to the database, which turns sync on without a service. It
    // comes before the suppliers are saved, so that their changes are counted as waiting.
    Db::setSyncConfig(config);
    // Asked while nothing is waiting, so the text has no sentence about unsent changes.
    SyncState none;
    EXPECT_EQ(none.turnOffQuestion(),
              "The data stays on this device, but it will stop updating from other devices.");
    for (const char* name : {"A", "B", "C"}) {
        Record supplier = Record::object();
        supplier["name"] = name;
        Db::save(Db::suppliers, supplier);
    }
    SyncState sync;
    // The fixture answers yes by default. Three suppliers saved since the config give the 3 in the
    // question.
    QCoro::waitFor(sync.runTurnOff());
    ASSERT_EQ(m_asked.size(), 1);
    EXPECT_EQ(m_asked[0],
              "Turn off sync on this device? | The data stays on this device, but it will stop "
              "updating from other devices. 3 changes not sent yet will not reach the other "
              "devices.");
    EXPECT_FALSE(sync.on());
    EXPECT_EQ(Db::all(Db::suppliers).size(), 3u) << "the data stays";
}

}  // namespace
