// The shell bridge: what reaches the navigator, and that every caller hears back exactly once.
#include "kit/shell.h"

#include <QSignalSpy>

#include "test_support.h"

namespace {

class ShellTest : public FreshDb {
protected:
    void SetUp() override {
        FreshDb::SetUp();
        Shell::instance().setNavigatorReady(true);
    }
    void TearDown() override {
        Shell::instance().setNavigatorReady(false);
        FreshDb::TearDown();
    }
    Shell& shell = Shell::instance();
};

TEST_F(ShellTest, PushReachesTheNavigatorAndTheCloseValueComesBack) {
    QSignalSpy pushes(&shell, &Shell::pushRequested);
    std::vector<QVariant> heard;
    ui::push(QStringLiteral("LoginScreen"), {{QStringLiteral("firstOpen"), false}},
             [&](const QVariant& value) { heard.push_back(value); });
    ASSERT_EQ(pushes.count(), 1);
    const int page = pushes.at(0).at(0).toInt();
    EXPECT_EQ(pushes.at(0).at(1).toUrl(),
              QUrl(QStringLiteral("qrc:/qt/qml/Zelmar/LoginScreen.qml")));
    EXPECT_FALSE(pushes.at(0).at(2).toMap().value(QStringLiteral("firstOpen")).toBool());
    shell.pageClosed(page, 42);
    shell.pageClosed(page, 43);  // a page closes once
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].toInt(), 42);
}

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
    shell.answer(question, false);
    EXPECT_EQ(answers, std::vector<bool>{true});
}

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

TEST_F(ShellTest, OnlyTheLockItselfClosesTheLockScreen) {
    QSignalSpy pushes(&shell, &Shell::pushRequested);
    QSignalSpy closes(&shell, &Shell::closeRequested);
    shell.closeLock();  // no lock screen: nothing to close
    EXPECT_EQ(closes.count(), 0);
    ASSERT_TRUE(shell.openLock());
    const int lock = pushes.at(0).at(0).toInt();
    EXPECT_FALSE(shell.closable(lock));
    shell.closeLock();
    ASSERT_EQ(closes.count(), 1);
    EXPECT_TRUE(closes.at(0).at(1).toBool());
    shell.pageClosed(lock, QVariant());
    EXPECT_TRUE(shell.closable(lock));
}

}  // namespace
