// The window's lifecycle as ShopApp hands it over: minimising and coming back after the
// auto-lock time opens the lock screen on the navigator.
#include "app/shop_app_state.h"

#include <QSignalSpy>

#include "app_state.h"
#include "kit/shell.h"
#include "test_support.h"

namespace {

class ShopAppStateTest : public FreshDb {
protected:
    void SetUp() override {
        FreshDb::SetUp();
        // What both tests start from: a signed-in user, no lock showing, and a navigator marked
        // ready although no window is loaded. Shell is one shared instance, so TearDown takes that
        // mark back before the next test.
        Record user = Record::object();
        user["id"] = 2;
        Auth::setUser(user);
        AppState::setLockShowing(false);
        Shell::instance().setNavigatorReady(true);
    }
    void TearDown() override {
        Shell::instance().setNavigatorReady(false);
        FreshDb::TearDown();
    }
    int locksOpened(const QSignalSpy& pushes) const {
        int count = 0;
        // The second argument of pushRequested is the page's URL, so a push of another page is not
        // counted.
        for (const auto& push : pushes)
            if (push.at(1).toUrl() == Shell::screenUrl(QStringLiteral("LockScreen"))) ++count;
        return count;
    }
};

TEST_F(ShopAppStateTest, MinimisedForFiveMinutesLocksOnReturn) {
    ShopAppState app;
    app.setApplicationState(Qt::ApplicationActive);
    // Made once the app is already active, so it hears only the pushes that the steps below cause.
    QSignalSpy pushes(&Shell::instance(), &Shell::pushRequested);
    app.setWindowVisibility(QWindow::Minimized);
    app.setApplicationState(Qt::ApplicationInactive);
    // Moves the test clock on by 300,000 ms instead of waiting.
    Clock::advance(5 * 60 * 1000);
    app.setWindowVisibility(QWindow::Windowed);
    EXPECT_EQ(locksOpened(pushes), 0);  // shown again but not yet in front
    app.setApplicationState(Qt::ApplicationActive);
    EXPECT_EQ(locksOpened(pushes), 1);
}

TEST_F(ShopAppStateTest, SwitchingToAnotherWindowIsNotAway) {
    ShopAppState app;
    app.setApplicationState(Qt::ApplicationActive);
    QSignalSpy pushes(&Shell::instance(), &Shell::pushRequested);
    // Only the application's state changes here; the window is never minimised. That is why even
    // an hour, twelve times the wait in the test above, opens no lock.
    app.setApplicationState(Qt::ApplicationInactive);
    Clock::advance(60 * 60 * 1000);
    app.setApplicationState(Qt::ApplicationActive);
    EXPECT_EQ(locksOpened(pushes), 0);
}

}  // namespace
