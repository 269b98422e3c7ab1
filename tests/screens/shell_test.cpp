// The shell bridge: what reaches the navigator, the page stack's rules, and that every caller
// hears back exactly once.
#include "kit/shell.h"

#include <QSignalSpy>

#include "test_support.h"

namespace {

// Shell is a single instance shared by the tests, so SetUp starts a new page stack with one page
// on it, and TearDown takes the navigator away again.
class ShellTest : public FreshDb {
protected:
    void SetUp() override {
        FreshDb::SetUp();
        shell.begin(Shell::screenUrl(QStringLiteral("HomeScreen")), {});
        firstPage = shell.pages().at(0);
    }
    void TearDown() override {
        // Taking the navigator away answers callers still waiting. It has to happen here, while
        // the fixture lives, because the callbacks from pushNamed write into its `closings`.
        Shell::instance().setNavigatorReady(false);
        FreshDb::TearDown();
    }
    // Pushes a page whose closing values land in `closings`, each as "name=value".
    int pushNamed(const QString& name) {
        // The new page is on the stack by the time push returns, so its number can be read off the
        // top. A page closed without a value gives an invalid QVariant, whose text is empty:
        // "Reports=" as against "Reports=5".
        ui::push(name, {}, [this, name](const QVariant& value) {
            closings.push_back(name + QLatin1Char('=') + value.toString());
        });
        return shell.pages().back();
    }
    Shell& shell = Shell::instance();
    int firstPage = 0;
    QStringList closings;
};

TEST_F(ShellTest, PushReachesTheNavigatorAndTheCloseValueComesBack) {
    QSignalSpy pushes(&shell, &Shell::pushRequested);
    std::vector<QVariant> values;
    ui::push(QStringLiteral("LoginScreen"), {{QStringLiteral("firstOpen"), false}},
             [&](const QVariant& value) { values.push_back(value); });
    ASSERT_EQ(pushes.count(), 1);
    // The signal carries the page number, the URL, the page's properties and, last, whether it
    // opens over everything. The number is what the navigator hands back in pageClosed.
    const int page = pushes.at(0).at(0).toInt();
    EXPECT_EQ(pushes.at(0).at(1).toUrl(),
              QUrl(QStringLiteral("qrc:/qt/qml/Zelmar/LoginScreen.qml")));
    EXPECT_FALSE(pushes.at(0).at(2).toMap().value(QStringLiteral("firstOpen")).toBool());
    shell.pageClosed(page, 42);
    shell.pageClosed(page, 43);  // a page closes once
    ASSERT_EQ(values.size(), 1u);
    EXPECT_EQ(values[0].toInt(), 42);
}

// "Reports" leads to the plain page, while a name such as "LoginScreen" leads to its own QML file.
// The name asked for is passed on as the title.
TEST_F(ShellTest, AScreenStillToComeOpensThePlainPageWithItsTitle) {
    QSignalSpy pushes(&shell, &Shell::pushRequested);
    ui::push(QStringLiteral("Reports"));
    ASSERT_EQ(pushes.count(), 1);
    EXPECT_EQ(pushes.at(0).at(1).toUrl(), QUrl(QStringLiteral("qrc:/qt/qml/Zelmar/PlainPage.qml")));
    EXPECT_EQ(pushes.at(0).at(2).toMap().value(QStringLiteral("title")).toString(),
              QStringLiteral("Reports"));
}

TEST_F(ShellTest, ConfirmAnswersOnce) {
    QSignalSpy questions(&shell, &Shell::confirmRequested);
    std::vector<bool> answers;
    ui::confirm(QStringLiteral("Delete?"), QStringLiteral("Sure?"),
                [&](bool yes) { answers.push_back(yes); });
    ASSERT_EQ(questions.count(), 1);
    EXPECT_EQ(questions.at(0).at(1).toString(), QStringLiteral("Delete?"));
    const int question = questions.at(0).at(0).toInt();
    shell.answer(question, true);
    // The opposite answer on purpose: were it heard, the list would hold true and then false.
    shell.answer(question, false);
    EXPECT_EQ(answers, std::vector<bool>{true});
}

// The callbacks run before confirm and push return, so the results can be checked straight away. A
// push that cannot happen closes with an invalid value, and the lock reports false instead of
// opening.
TEST_F(ShellTest, WithoutAWindowEveryCallerHearsNoAtOnce) {
    shell.setNavigatorReady(false);
    std::vector<bool> answers;
    int closes = 0;
    ui::confirm(QStringLiteral("Delete?"), QString(), [&](bool yes) { answers.push_back(yes); });
    ui::push(QStringLiteral("Reports"), {}, [&](const QVariant& value) {
        EXPECT_FALSE(value.isValid());
        ++closes;
    });
    EXPECT_EQ(answers, std::vector<bool>{false});
    EXPECT_EQ(closes, 1);
    EXPECT_FALSE(shell.openLock());
}

// Here the question and the page are already open when the window goes. Their callers get the same
// answers as if there had been no window, so none is left waiting.
TEST_F(ShellTest, AWindowThatGoesAnswersWhatWasWaiting) {
    std::vector<bool> answers;
    int closes = 0;
    ui::confirm(QStringLiteral("Delete?"), QString(), [&](bool yes) { answers.push_back(yes); });
    ui::push(QStringLiteral("Reports"), {}, [&](const QVariant&) { ++closes; });
    shell.setNavigatorReady(false);
    EXPECT_EQ(answers, std::vector<bool>{false});
    EXPECT_EQ(closes, 1);
}

TEST_F(ShellTest, TheSameToastTextShowsAgain) {
    QSignalSpy toasts(&shell, &Shell::toastChanged);
    ui::toast(QStringLiteral("Added to the cart"));
    const int first = shell.toastSerial();
    ui::toast(QStringLiteral("Added to the cart"));
    EXPECT_EQ(toasts.count(), 2);
    // The text alone does not change the second time; the serial going up by one is what tells the
    // two toasts apart.
    EXPECT_EQ(shell.toastSerial(), first + 1);
    EXPECT_EQ(shell.toastText(), QStringLiteral("Added to the cart"));
}

TEST_F(ShellTest, LockOpensOverEverything) {
    QSignalSpy pushes(&shell, &Shell::pushRequested);
    EXPECT_TRUE(shell.openLock());
    ASSERT_EQ(pushes.count(), 1);
    EXPECT_EQ(pushes.at(0).at(1).toUrl(),
              QUrl(QStringLiteral("qrc:/qt/qml/Zelmar/LockScreen.qml")));
    EXPECT_TRUE(pushes.at(0).at(3).toBool());
}

TEST_F(ShellTest, TheFirstPageAloneStaysWhenClosed) {
    QSignalSpy pops(&shell, &Shell::popRequested);
    const int reports = pushNamed(QStringLiteral("Reports"));
    EXPECT_EQ(shell.pages(), (std::vector<int>{firstPage, reports}));
    // close() takes no page number: it acts on the top page and hands its value to that page's
    // opener. The 5 reaches Reports, while the 6 meets the first page and gives neither a pop nor
    // a callback.
    shell.close(5);
    shell.close(6);  // only the first page is left: it stays
    EXPECT_EQ(pops.count(), 1);
    EXPECT_EQ(shell.pages(), std::vector<int>{firstPage});
    EXPECT_EQ(closings, QStringList{"Reports=5"});
}

TEST_F(ShellTest, OnlyTheLockItselfClosesTheLockScreen) {
    QSignalSpy pops(&shell, &Shell::popRequested);
    shell.closeLock();  // no lock screen: nothing to close
    EXPECT_EQ(pops.count(), 0);
    const int reports = pushNamed(QStringLiteral("Reports"));
    ASSERT_TRUE(shell.openLock());
    const int lock = shell.pages().back();
    EXPECT_FALSE(shell.closable(lock));
    // With the lock on top, close() does nothing at all. It does not reach past the lock to
    // Reports either, so the opener of Reports hears nothing.
    shell.close(1);  // aimed at the page below: the lock covers it and stays
    EXPECT_EQ(pops.count(), 0);
    shell.closeLock();
    EXPECT_EQ(pops.count(), 1);
    // The number no longer stands for an open lock screen, so the ban on closing it ends with the
    // lock.
    EXPECT_TRUE(shell.closable(lock));
    EXPECT_EQ(shell.pages(), (std::vector<int>{firstPage, reports}))
        << "the page under it comes back";
    EXPECT_TRUE(closings.isEmpty()) << "and its opener goes on waiting";
    shell.closeLock();  // the lock is gone: Reports is no lock screen
    EXPECT_EQ(pops.count(), 1);
}

TEST_F(ShellTest, APageOverTheLockGoesFirst) {
    ASSERT_TRUE(shell.openLock());
    pushNamed(QStringLiteral("ForgotPasswordScreen"));
    shell.closeLock();  // the lock is not on top: it waits
    // The first page, the lock and the page above it: closeLock works only when the lock itself is
    // on top.
    EXPECT_EQ(shell.pages().size(), 3u);
    // An ordinary page over the lock closes as usual, and its opener gets the value. That puts the
    // lock back on top, where closeLock can take it.
    shell.close(QStringLiteral("back"));
    shell.closeLock();
    EXPECT_EQ(shell.pages(), std::vector<int>{firstPage});
    EXPECT_EQ(closings, QStringList{"ForgotPasswordScreen=back"});
}

TEST_F(ShellTest, ReplaceTellsTheOldTopPageItsOpenerWithoutAValue) {
    QSignalSpy replaces(&shell, &Shell::replaceRequested);
    pushNamed(QStringLiteral("Reports"));
    shell.replace(QStringLiteral("Stock"), {});
    ASSERT_EQ(replaces.count(), 1);
    // The stack keeps its depth: the new page takes the place of Reports, and the first page below
    // is untouched.
    EXPECT_EQ(shell.pages(), (std::vector<int>{firstPage, replaces.at(0).at(0).toInt()}));
    EXPECT_EQ(closings, QStringList{"Reports="});
}

TEST_F(ShellTest, ResetClosesEveryPageTopFirstAndTheLockWithThem) {
    QSignalSpy resets(&shell, &Shell::resetRequested);
    pushNamed(QStringLiteral("Reports"));
    pushNamed(QStringLiteral("Stock"));
    ASSERT_TRUE(shell.openLock());
    shell.resetTo(QStringLiteral("LoginScreen"), {});
    ASSERT_EQ(resets.count(), 1);
    EXPECT_EQ(shell.pages(), std::vector<int>{resets.at(0).at(0).toInt()});
    // Stock was opened last and is told first. The lock leaves no entry, as it was not opened
    // through pushNamed.
    EXPECT_EQ(closings, (QStringList{"Stock=", "Reports="}));
    // The lock was still open at the reset. Its hold must go with it, or the login page could not
    // be closed.
    EXPECT_TRUE(shell.closable(shell.pages().back()));
}

}  // namespace
