// ShopApp's navigator as the shell drives it: pages close with their values, the lock screen
// stays until it closes itself, and a reset closes every page.
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>

#include "app_state.h"
#include "kit/shell.h"
#include "test_support.h"

namespace {

class ShopAppNavigation : public FreshDb {
protected:
    void SetUp() override {
        FreshDb::SetUp();
        m_engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        m_engine.load(QUrl(QStringLiteral("qrc:/qt/qml/Zelmar/ShopApp.qml")));
        ASSERT_EQ(m_engine.rootObjects().size(), 1);
        ASSERT_TRUE(shell.navigatorReady());
    }
    QObject* stack() {
        QObject* window = m_engine.rootObjects().constFirst();
        for (QQuickItem* item : window->findChildren<QQuickItem*>())
            if (item->inherits("QQuickStackView")) return item;
        ADD_FAILURE() << "no navigator";
        return window;
    }
    int depth() { return stack()->property("depth").toInt(); }
    QString topTitle() {
        auto* top = stack()->property("currentItem").value<QObject*>();
        return top ? top->property("title").toString() : QString();
    }
    QQmlApplicationEngine m_engine;
    Shell& shell = Shell::instance();
};

TEST_F(ShopAppNavigation, APageClosesWithItsValue) {
    std::vector<QVariant> heard;
    ui::push(QStringLiteral("Reports"), {}, [&](const QVariant& value) { heard.push_back(value); });
    shell.close(5);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].toInt(), 5);
    shell.close(6);  // only the first screen is left: it stays
    EXPECT_EQ(heard.size(), 1u);
}

TEST_F(ShopAppNavigation, ThePageUnderTheLockWaitsUntilTheLockCloses) {
    std::vector<QVariant> heard;
    ui::push(QStringLiteral("Reports"), {}, [&](const QVariant& value) { heard.push_back(value); });
    QSignalSpy pushes(&shell, &Shell::pushRequested);
    ASSERT_TRUE(shell.openLock());
    const int lock = pushes.at(0).at(0).toInt();
    shell.close(1);  // aimed at the page below: the lock screen covers it and stays
    EXPECT_TRUE(heard.empty());
    EXPECT_FALSE(shell.closable(lock));
    shell.closeLock();
    EXPECT_TRUE(shell.closable(lock));
    EXPECT_TRUE(heard.empty());
    shell.close(2);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].toInt(), 2);
}

TEST_F(ShopAppNavigation, ResetClosesEveryPage) {
    int closed = 0;
    ui::push(QStringLiteral("Reports"), {}, [&](const QVariant&) { ++closed; });
    ui::push(QStringLiteral("Stock"), {}, [&](const QVariant&) { ++closed; });
    shell.resetTo(QStringLiteral("LoginScreen"), {{QStringLiteral("firstOpen"), false}});
    EXPECT_EQ(closed, 2);
    EXPECT_EQ(depth(), 1);
}

// The navigator draws what the shell keeps: as many pages, and the shell's top page on top.
TEST_F(ShopAppNavigation, TheNavigatorFollowsTheShellsPages) {
    EXPECT_EQ(depth(), 1);
    ui::push(QStringLiteral("Reports"));
    ASSERT_TRUE(shell.openLock());
    EXPECT_EQ(depth(), 3);
    EXPECT_EQ(topTitle(), QString()) << "the lock screen has no title";
    shell.close();
    EXPECT_EQ(depth(), 3);
    shell.closeLock();
    EXPECT_EQ(depth(), 2);
    EXPECT_EQ(topTitle(), QStringLiteral("Reports"));
    shell.replace(QStringLiteral("Stock"), {});
    EXPECT_EQ(depth(), 2);
    EXPECT_EQ(topTitle(), QStringLiteral("Stock"));
    shell.close();
    EXPECT_EQ(depth(), 1);
    EXPECT_EQ(static_cast<int>(shell.pages().size()), depth());
}

}  // namespace
