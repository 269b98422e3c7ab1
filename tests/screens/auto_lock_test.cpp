// The auto-lock decision: how long away locks, what counts as away, and when it never locks.
#include "app/auto_lock.h"

#include <vector>

#include "app_state.h"
#include "store/settings.h"
#include "test_support.h"

namespace {

// Checks when coming back to the app must bring up the lock, with a clock that the tests move by
// hand, so no real time passes. The tests send lifecycle events to an AutoLock, advance the clock
// in between and read the answer to Resumed. That answer also depends on the saved setting, the
// logged-in user and whether a lock screen is showing, all of which live outside the AutoLock and
// are set by the fixture or the test. The last group checks separately how application and window
// states become one lifecycle value.
Record loggedIn() {
    Record user = Record::object();
    user["id"] = 7;
    user["username"] = "asha";
    return user;
}

class AutoLockTest : public FreshDb {
protected:
    void SetUp() override {
        FreshDb::SetUp();
        // With nobody logged in nothing locks, and the cases that expect no lock would pass for
        // the wrong reason.
        Auth::setUser(loggedIn());
        AppState::setLockShowing(false);
    }
    void TearDown() override {
        AppState::setLockShowing(false);
        FreshDb::TearDown();
    }
    // Takes a Record rather than a number so that a case can store a fraction, text or null, as
    // the table below does.
    static void setAutoLock(Record minutes) {
        Record patch = Record::object();
        patch["autoLock"] = std::move(minutes);
        Db::saveSettings(patch);
    }
    // Away for the given time between hiding and coming back.
    bool awayFor(qint64 milliseconds) {
        // Leaving must not lock by itself; the decision falls on the return.
        EXPECT_FALSE(m_lock.onLifecycle(Lifecycle::Hidden));
        Clock::advance(milliseconds);
        return m_lock.onLifecycle(Lifecycle::Resumed);
    }
    AutoLock m_lock;
};

struct AwayCase {
    const char* name;
    Record autoLock;
    qint64 awayMs;
    bool locks;
};

class AwayTime : public AutoLockTest, public ::testing::WithParamInterface<AwayCase> {};

TEST_P(AwayTime, LocksOnlyAfterTheSetTime) {
    setAutoLock(GetParam().autoLock);
    EXPECT_EQ(awayFor(GetParam().awayMs), GetParam().locks);
}

constexpr qint64 kSecond = 1000;
constexpr qint64 kMinute = 60 * kSecond;

// The cases sit on both sides of the limit, which itself counts as long enough: with 5 minutes,
// 299,000 ms away stays open and 300,000 ms locks. Null plays the missing setting. The case names
// become test names, so they must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Settings, AwayTime,
    ::testing::Values(AwayCase{"ZeroNeverLocks", 0, 10 * 60 * kMinute, false},
                      AwayCase{"NegativeNeverLocks", -1, 10 * 60 * kMinute, false},
                      AwayCase{"FiveMinutesLess1s", 5, 4 * kMinute + 59 * kSecond, false},
                      AwayCase{"FiveMinutesExactly", 5, 5 * kMinute, true},
                      AwayCase{"HalfMinuteAt29s", 0.5, 29 * kSecond, false},
                      AwayCase{"HalfMinuteAt30s", 0.5, 30 * kSecond, true},
                      // round(0.51 × 60) = 31 s
                      AwayCase{"RoundedSecondsAt30s", 0.51, 30 * kSecond, false},
                      AwayCase{"RoundedSecondsAt31s", 0.51, 31 * kSecond, true},
                      AwayCase{"TypedAsText", "1", kMinute, true},
                      AwayCase{"MissingCountsAsFive", nullptr, 4 * kMinute, false},
                      AwayCase{"MissingLocksAtFive", nullptr, 5 * kMinute, true}),
    [](const ::testing::TestParamInfo<AwayCase>& param) { return param.param.name; });

TEST_F(AutoLockTest, DefaultSettingIsFiveMinutes) {
    EXPECT_EQ(AutoLock::lockAfterSeconds(), 300);
    EXPECT_FALSE(awayFor(4 * kMinute + 59 * kSecond));
    // The first absence is not carried over: this one starts at zero and reaches the 300 seconds
    // alone.
    EXPECT_TRUE(awayFor(5 * kMinute));
}

TEST_F(AutoLockTest, AwayCountsFromTheFirstOfHiddenAndPaused) {
    setAutoLock(5);
    EXPECT_FALSE(m_lock.onLifecycle(Lifecycle::Hidden));
    Clock::advance(3 * kMinute);
    // Hidden at 0 and Resumed at 3 + 2 = 5 minutes locks. If Paused started the count again, only
    // 2 minutes would have passed.
    EXPECT_FALSE(m_lock.onLifecycle(Lifecycle::Paused));
    Clock::advance(2 * kMinute);
    EXPECT_TRUE(m_lock.onLifecycle(Lifecycle::Resumed));
}

TEST_F(AutoLockTest, InactiveIsNotAway) {
    setAutoLock(0.5);
    EXPECT_FALSE(m_lock.onLifecycle(Lifecycle::Inactive));
    Clock::advance(10 * kMinute);
    EXPECT_FALSE(m_lock.onLifecycle(Lifecycle::Resumed));
}

TEST_F(AutoLockTest, ComingBackClearsTheTimeAway) {
    setAutoLock(5);
    EXPECT_FALSE(awayFor(kMinute));
    // Front since then: a later return without leaving again does not lock.
    Clock::advance(10 * kMinute);
    // Had the earlier start been kept, this would count as 11 minutes away and lock.
    EXPECT_FALSE(m_lock.onLifecycle(Lifecycle::Resumed));
}

TEST_F(AutoLockTest, NoSecondLockScreen) {
    AppState::setLockShowing(true);
    // An hour is far beyond the default five minutes, so only the lock screen already showing
    // prevents the lock.
    EXPECT_FALSE(awayFor(60 * kMinute));
}

TEST_F(AutoLockTest, NobodyLoggedInNeverLocks) {
    Auth::setUser(std::nullopt);
    EXPECT_FALSE(awayFor(60 * kMinute));
}

struct LifecycleCase {
    Qt::ApplicationState application;
    QWindow::Visibility window;
    Lifecycle expected;
};

class LifecycleOf : public ::testing::TestWithParam<LifecycleCase> {};

TEST_P(LifecycleOf, CombinesApplicationAndWindow) {
    EXPECT_EQ(lifecycleOf(GetParam().application, GetParam().window), GetParam().expected);
}

// Suspended wins over a minimised window and gives Paused, while a hidden window wins over an
// active application and gives Hidden.
INSTANTIATE_TEST_SUITE_P(
    States, LifecycleOf,
    ::testing::Values(
        LifecycleCase{Qt::ApplicationActive, QWindow::Windowed, Lifecycle::Resumed},
        LifecycleCase{Qt::ApplicationActive, QWindow::Maximized, Lifecycle::Resumed},
        LifecycleCase{Qt::ApplicationInactive, QWindow::Windowed, Lifecycle::Inactive},
        // A minimised desktop window is away, whatever the application says.
        LifecycleCase{Qt::ApplicationInactive, QWindow::Minimized, Lifecycle::Hidden},
        LifecycleCase{Qt::ApplicationActive, QWindow::Hidden, Lifecycle::Hidden},
        LifecycleCase{Qt::ApplicationHidden, QWindow::Windowed, Lifecycle::Hidden},
        LifecycleCase{Qt::ApplicationSuspended, QWindow::Minimized, Lifecycle::Paused}));

}  // namespace
