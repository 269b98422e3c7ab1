// Program start: the database is open and loaded before the later steps run, in their order;
// begun in the background, the open leaves the UI thread free and a login pressed meanwhile
// waits for it.
#include "app/start.h"

#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include "auth_support.h"
#include "kit/shell.h"
#include "login/login_state.h"
#include "store/settings.h"
#include "test_support.h"
#include "users/auth.h"

namespace {

// Start::steps() is shared by the whole process and the tests fill it with lambdas that refer to
// their own locals. It is emptied before and after each test so that no later start can call into
// a test that has ended.
class StartTest : public FreshDb {
protected:
    void SetUp() override {
        FreshDb::SetUp();
        Start::steps() = {};
    }
    void TearDown() override {
        Start::steps() = {};
        Shell::instance().setNavigatorReady(false);
        FreshDb::TearDown();
    }
};

// Waits for a begun opening to finish; false when it did not within 10 s.
bool waitForOpening() {
    // Asked first because a spy made after the signal has gone out hears nothing, and the wait
    // would then run its full 10 s and report false.
    if (Start::opening().ready()) return true;
    QSignalSpy finished(&Start::opening(), &Start::Opening::finished);
    return finished.wait(10000);
}

TEST_F(StartTest, StepsRunInOrderAfterTheDatabaseOpens) {
    std::vector<std::string> ran;
    // The checks sit inside the returned step, so they look at the store at the moment the step
    // runs, not after the whole start.
    auto note = [&](const char* step) {
        return [&ran, step] {
            EXPECT_TRUE(Db::isOpen());
            EXPECT_FALSE(Db::settings().is_null());
            ran.emplace_back(step);
        };
    };
    Start::steps().dataFolder = note("dataFolder");
    Start::steps().purgeBin = note("purgeBin");
    Start::steps().sync = note("sync");
    Start::run(path());
    EXPECT_EQ(ran, (std::vector<std::string>{"dataFolder", "purgeBin", "sync"}));
}

TEST_F(StartTest, UnsetStepsAreSkipped) {
    bool synced = false;
    // The other two steps stay empty as SetUp left them; the run has to pass over both and still
    // reach this one.
    Start::steps().sync = [&] { synced = true; };
    Start::run(path());
    EXPECT_TRUE(synced);
}

TEST_F(StartTest, AFailingStepStopsTheStart) {
    bool synced = false;
    // This step comes before sync, so its exception leaves run() with sync not yet called.
    Start::steps().purgeBin = [] { throw std::runtime_error("disk full"); };
    Start::steps().sync = [&] { synced = true; };
    EXPECT_THROW(Start::run(path()), std::runtime_error);
    EXPECT_FALSE(synced);
}

TEST_F(StartTest, BegunInTheBackgroundTheStepsRunOnThisThreadAfterTheOpen) {
    // Saved before the opening begins; each step then expects to read this name back, which shows
    // the settings are there by the time it runs.
    Db::saveSettings({{"shopName", "Kapaswala Textiles"}});
    std::vector<std::string> ran;
    QThread* const here = QThread::currentThread();
    auto note = [&](const char* step) {
        return [&ran, here, step] {
            EXPECT_EQ(QThread::currentThread(), here);
            EXPECT_EQ(textField(Db::settings(), "shopName"), "Kapaswala Textiles");
            ran.emplace_back(step);
        };
    };
    Start::steps().dataFolder = note("dataFolder");
    Start::steps().purgeBin = note("purgeBin");
    Start::steps().sync = note("sync");
    bool failed = false;
    Start::begin(path(), [&](std::exception_ptr) { failed = true; });
    // No events have been processed since begin(), so the opening can't count as ready yet,
    // however quickly the background work ends.
    EXPECT_FALSE(Start::opening().ready());
    EXPECT_TRUE(ran.empty()) << "the steps wait for this thread's event loop";
    // The wait turns this thread's event loop, and the steps run inside it.
    ASSERT_TRUE(waitForOpening());
    EXPECT_FALSE(failed);
    EXPECT_EQ(ran, (std::vector<std::string>{"dataFolder", "purgeBin", "sync"}));
}

TEST_F(StartTest, AFailureInTheBackgroundIsHandedOverAndTheOpeningNeverFinishes) {
    struct Case {
        const char* what;
        bool badPath;
    };
    // The first round fails before any step is reached. The second opens a good path and fails in
    // purgeBin, which runs before sync, so sync stays uncalled in both.
    for (const Case c : {Case{"the open", true}, Case{"a step", false}}) {
        SCOPED_TRACE(c.what);
        // A file where the database's folder should be: the folder can't be made.
        const QString blocked = m_dir.filePath(QStringLiteral("blocked"));
        QFile(blocked).open(QIODevice::WriteOnly);
        bool synced = false;
        Start::steps().purgeBin = [&] {
            // Throws only in the second round, so a failure in the first can come only from the
            // open.
            if (!c.badPath) throw std::runtime_error("disk full");
        };
        Start::steps().sync = [&] { synced = true; };
        QSignalSpy finished(&Start::opening(), &Start::Opening::finished);
        std::exception_ptr failure;
        Start::begin(c.badPath ? blocked + QStringLiteral("/tillora.db") : path(),
                     [&](std::exception_ptr e) { failure = e; });
        // Waits for the callback, not for finished, which is not emitted when the start fails; the
        // macro keeps processing events so that the callback can arrive.
        QTRY_VERIFY_WITH_TIMEOUT(failure != nullptr, 10000);
        EXPECT_FALSE(synced);
        EXPECT_TRUE(finished.isEmpty());
        EXPECT_FALSE(Start::opening().ready());
        // What a later test finds: an open store.
        Start::opening().settle();
        Db::open(path());
    }
}

TEST_F(StartTest, ALoginPressedWhileTheStoreOpensWaitsBusyThenLogsIn) {
    Db::saveSettings({{"shopName", "Kapaswala Textiles"}, {"ownerEmail", "owner@example.com"}});
    Shell::instance().setNavigatorReady(true);
    QSignalSpy replaces(&Shell::instance(), &Shell::replaceRequested);
    // From here to waitForOpening no events are processed, so every check in between sees the
    // store as still opening.
    Start::begin(path(), {});
    // The screen draws before the store is open: it shows no name and reads nothing.
    LoginState login;
    EXPECT_EQ(login.shopName(), QString());
    EXPECT_FALSE(login.showNewDevice());
    login.setUserId(QStringLiteral("tamsel"));
    login.setPassword(auth_test::ownerPassword);
    login.login();
    EXPECT_TRUE(login.busy()) << "the press waits for the store";
    EXPECT_EQ(login.error(), QString());
    EXPECT_FALSE(Auth::user());
    // Made after the press, so a redraw it hears belongs to the opening or to the login that
    // waited, not to the press itself.
    QSignalSpy redrawn(&login, &LoginState::redrawn);
    ASSERT_TRUE(waitForOpening());
    EXPECT_FALSE(login.busy());
    EXPECT_FALSE(redrawn.isEmpty());
    EXPECT_EQ(login.shopName(), QStringLiteral("Kapaswala Textiles"));
    EXPECT_TRUE(login.showNewDevice());
    EXPECT_TRUE(Auth::user()) << "the waiting login ran";
    // Exactly one replace: the waiting press logged in once, not once on the press and again after
    // the opening.
    ASSERT_EQ(replaces.count(), 1);
    EXPECT_EQ(replaces.at(0).at(1).toUrl(), Shell::screenUrl(QStringLiteral("HomeScreen")));
}

}  // namespace
