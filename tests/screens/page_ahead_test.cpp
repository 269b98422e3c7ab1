// A page made ahead in its hidden place: taken whole whenever it is asked for, begun only while
// wanted, and made again once the navigator lets a taken one go.
#include "kit/page_ahead.h"

#include <QCoreApplication>
#include <QFile>
#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QTemporaryDir>
#include <QTest>

#include "test_support.h"

namespace {

class PageAheadTest : public FreshDb {
protected:
    void SetUp() override {
        FreshDb::SetUp();
        ASSERT_TRUE(m_files.isValid());
        // Enough items that the window's incubation takes more than one slice.
        write("Page.qml",
              "import QtQuick\n"
              "Item { property bool ahead: false\n"
              "  Repeater { model: 400; Rectangle { width: 10; height: 10 } } }\n");
        write("Main.qml",
              "import QtQuick\nimport Zelmar\n"
              "Window { width: 300; height: 200; visible: true\n"
              "  PageAhead { objectName: 'ahead'; source: 'Page.qml'; place: place;\n"
              "              properties: ({ ahead: true }) }\n"
              "  Item { id: place; objectName: 'place'; width: 300; height: 200;\n"
              "         visible: false; enabled: false }\n"
              "  Item { objectName: 'stack' } }\n");
        m_engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        m_engine.load(QUrl::fromLocalFile(m_files.filePath(QStringLiteral("Main.qml"))));
        ASSERT_EQ(m_engine.rootObjects().size(), 1);
        QObject* window = m_engine.rootObjects().constFirst();
        ahead = window->findChild<PageAhead*>(QStringLiteral("ahead"));
        place = window->findChild<QQuickItem*>(QStringLiteral("place"));
        stack = window->findChild<QQuickItem*>(QStringLiteral("stack"));
        ASSERT_TRUE(ahead && place && stack);
        page = QUrl::fromLocalFile(m_files.filePath(QStringLiteral("Page.qml")));
    }
    void write(const char* name, const char* text) {
        QFile file(m_files.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    // The making begins once the event that turned it on is done.
    void begin() {
        ahead->setActive(true);
        QCoreApplication::processEvents();
    }

    QTemporaryDir m_files;
    QQmlApplicationEngine m_engine;
    PageAhead* ahead = nullptr;
    QQuickItem* place = nullptr;
    QQuickItem* stack = nullptr;
    QUrl page;
};

TEST_F(PageAheadTest, ATakeBeforeThePageIsWholeFinishesIt) {
    begin();
    ASSERT_FALSE(ahead->ready());
    EXPECT_EQ(ahead->take(QUrl(QStringLiteral("qrc:/other.qml"))), nullptr);
    auto* taken = qobject_cast<QQuickItem*>(ahead->take(page));
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(taken->parentItem(), place);
    EXPECT_TRUE(taken->property("ahead").toBool());
    EXPECT_EQ(taken->childItems().size(), 400 + 1);  // the rectangles and their repeater
    EXPECT_EQ(ahead->take(page), nullptr) << "one page, taken once";
}

// Turned off, it begins nothing; a page already begun is made to its end and kept.
TEST_F(PageAheadTest, TurnedOffItBeginsNoPageAndKeepsTheOneBegun) {
    ahead->setActive(true);
    ahead->setActive(false);
    QTest::qWait(100);
    EXPECT_EQ(ahead->take(page), nullptr);

    begin();
    ahead->setActive(false);
    QTRY_VERIFY(ahead->ready());
    EXPECT_NE(ahead->take(page), nullptr);
}

// The navigator puts a page it did not make back where it came from when it lets it go.
TEST_F(PageAheadTest, ATakenPageComingBackIsThrownAwayAndAnotherMade) {
    begin();
    const QPointer<QQuickItem> taken = qobject_cast<QQuickItem*>(ahead->take(page));
    ASSERT_TRUE(taken);
    taken->setParentItem(stack);
    QTRY_VERIFY(ahead->ready());
    EXPECT_TRUE(taken) << "still shown";
    taken->setParentItem(place);
    QTRY_VERIFY(!taken);
    EXPECT_TRUE(ahead->ready());
}

}  // namespace
