// The Reports screen as staff work it with a keyboard: from the home screen's quick bar to a
// month's report, a different period and back, and the PDF saved to a file.
#include <QEventLoop>
#include <QFileInfo>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "auth_support.h"
#include "doc_tools.h"
#include "kit/files.h"
#include "kit/shell.h"
#include "qml_warnings.h"
#include "shop_window.h"
#include "test_support.h"

namespace {

// Opens the real shop window on prepared data and works it by key presses. The tests find controls
// by what they show, send keys to whatever holds the focus, and read the results from the
// properties of the screen's state.
class ReportsKeys : public FreshDb {
protected:
    void SetUp() override {
        FreshDb::SetUp();
        // Two sales fall in March up to the 5th, one on the 5th itself, and the third lies in
        // February. The month therefore counts 2 bills and today 1.
        for (const char* date : {"2025-03-01T10:00:00", "2025-03-05T18:30:00", "2025-02-27"}) {
            Record s = docs::sale({{"Linen Kurta", "M", "", "6109", 1, 1299, 0}});
            s["date"] = date;
            Db::save(Db::sales, s);
        }
        Db::save(Db::expenses, {{"date", "2025-03-03"}, {"amount", 400}, {"category", "Tea"}});
        auth_test::actAsOwner();
        m_window = openShopWindow(m_engine);
        ASSERT_NE(m_window, nullptr);
        Shell::instance().replace(QStringLiteral("HomeScreen"), {});
        spin(400);
    }
    void TearDown() override {
        // The picker set by the test refers to its local variables, so it must not stay behind
        // when they are gone.
        files::setSavePicker({});
        Auth::setUser(std::nullopt);
        FreshDb::TearDown();
    }

    // Finds the stack view by its class name and returns the screen on top, or null when the
    // window has no stack.
    QObject* top() {
        for (QQuickItem* item : m_window->findChildren<QQuickItem*>())
            if (item->inherits("QQuickStackView"))
                return item->property("currentItem").value<QObject*>();
        return nullptr;
    }
    // Turns the event loop after the key, so that focus and screen have reacted before the next
    // check.
    void key(int k) {
        QTest::keyClick(m_window, static_cast<Qt::Key>(k));
        spin();
    }
    // Names the focused control by the first of its tip, text and label that is not empty; a
    // property the item lacks reads as empty. Failing those, it gives the class name, which makes
    // a lost focus easy to trace.
    QString focused() {
        QQuickItem* item = m_window->activeFocusItem();
        if (!item) return QStringLiteral("(nothing)");
        for (const char* name : {"tip", "text", "label"})
            if (const QString text = item->property(name).toString(); !text.isEmpty()) return text;
        return QString::fromLatin1(item->metaObject()->className());
    }
    // Tabs until the control with this text or tooltip holds the keyboard.
    bool tabTo(const QString& control) {
        // Presses nothing if the control already has the focus. The limit of 30 tabs ends the
        // search when the control cannot be reached.
        for (int i = 0; i < 30 && focused() != control; ++i)
            key(Qt::Key_Tab);
        return focused() == control;
    }
    // Waits for the screen's state to finish what it is doing.
    bool settled(QObject* reports) {
        // Polls up to 400 times, 25 ms apart, so about 10 seconds. It returns at once when nothing
        // is running, so the load or export must have begun before the call.
        for (int i = 0; i < 400; ++i) {
            if (!reports->property("loading").toBool() && !reports->property("exporting").toBool())
                return true;
            spin(25);
        }
        return false;
    }

    // Declared before the engine and so destroyed after it, which keeps the collector in place
    // while the engine is torn down.
    QmlWarnings m_warnings;
    QQmlApplicationEngine m_engine;
    QQuickWindow* m_window = nullptr;
};

TEST_F(ReportsKeys, AMonthsReportAndItsPdfByKeys) {
    QTemporaryDir dir;
    QString suggested;
    // Takes the place of the save dialog: notes the suggested name and answers straight away with
    // that name in the temporary folder.
    files::setSavePicker([&](const QString& name, std::function<void(const QString&)> chosen) {
        suggested = name;
        chosen(dir.filePath(name));
    });
    ASSERT_TRUE(tabTo(QStringLiteral("Reports")));  // the quick bar's entry
    key(Qt::Key_Return);
    spin(500);
    ASSERT_EQ(top()->property("title").toString(), QStringLiteral("Reports"))
        << QmlWarnings::text().toStdString();
    QObject* reports = top()->property("reports").value<QObject*>();
    ASSERT_NE(reports, nullptr);
    ASSERT_TRUE(settled(reports));
    EXPECT_EQ(reports->property("saleCaption").toString(), QStringLiteral("Sale (2 bills)"));
    EXPECT_EQ(reports->property("expensesValue").toString(), QStringLiteral("₹400.00"));

    ASSERT_TRUE(tabTo(QStringLiteral("Today")));
    key(Qt::Key_Return);
    ASSERT_TRUE(settled(reports));
    EXPECT_EQ(reports->property("saleCaption").toString(), QStringLiteral("Sale (1 bills)"));
    // The arrow moves just the focus; the period changes when Space is pressed.
    key(Qt::Key_Right);  // along the chips to "This month"
    ASSERT_EQ(focused(), QStringLiteral("This month"));
    key(Qt::Key_Space);
    ASSERT_TRUE(settled(reports));
    EXPECT_EQ(reports->property("saleCaption").toString(), QStringLiteral("Sale (2 bills)"));

    ASSERT_TRUE(tabTo(QStringLiteral("PDF")));
    key(Qt::Key_Return);
    ASSERT_TRUE(settled(reports));
    EXPECT_EQ(suggested, QStringLiteral("ZELMAR_Report_01Mar25_05Mar25.pdf"));
    // The export can be finished before the file is written, so the PDF is read once the toast has
    // confirmed the save.
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return Shell::instance().toastText() == "Saved: " + suggested; }));
    const QString text = docs::squeezed(docs::pdfText(dir.filePath(suggested)));
    docs::expectInOrder(text, {"01 Mar 2025 to 05 Mar 2025", "Sale bills 2",
                               "Sales register (2 bills)", "01-03-2025", "05-03-2025", "Tea"});

    key(Qt::Key_Escape);  // back home
    spin(500);
    EXPECT_NE(top()->property("title").toString(), QStringLiteral("Reports"));
    // Covers the whole run, from opening the window through both screens and the export.
    EXPECT_EQ(QmlWarnings::text().toStdString(), "");
}

}  // namespace
