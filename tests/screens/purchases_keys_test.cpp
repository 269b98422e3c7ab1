// The back office as staff work it with a keyboard and a hand scanner: the real ShopApp in a
// window, driven by key events alone.
#include <QEventLoop>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QTimer>

#include "auth_support.h"
#include "kit/shell.h"
#include "qml_warnings.h"
#include "shop_window.h"
#include "test_support.h"

namespace {

class PurchasesKeys : public FreshDb {
protected:
    void SetUp() override {
        FreshDb::SetUp();
        fx::shop(
            R"({"name":"Polo Shirt"})",
            {R"({"qty":5,"salePrice":799,"size":"M","barcode":"4400011","purchasePrice":300.0})"});
        fx::shop(R"({"name":"Slim Jeans"})",
                 {R"({"qty":3,"salePrice":1999,"size":"32","barcode":"4400021"})"});
        auth_test::actAsOwner();
        m_window = openShopWindow(m_engine);
        ASSERT_NE(m_window, nullptr);
        Shell::instance().replace(QStringLiteral("HomeScreen"), {});
        spin(400);
    }
    void TearDown() override {
        Auth::setUser(std::nullopt);
        FreshDb::TearDown();
    }

    QObject* top() {
        for (QQuickItem* item : m_window->findChildren<QQuickItem*>())
            if (item->inherits("QQuickStackView"))
                return item->property("currentItem").value<QObject*>();
        return nullptr;
    }
    QObject* book() { return top()->property("book").value<QObject*>(); }
    QString topTitle() { return top() ? top()->property("title").toString() : QString(); }
    void key(int k, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(m_window, static_cast<Qt::Key>(k), modifiers);
        spin();
    }
    void type(const char* text) { typeKeys(m_window, QString::fromLatin1(text)); }
    // The label of the field, or the text or tooltip of the control, that holds the keyboard.
    QString focused() {
        QQuickItem* item = m_window->activeFocusItem();
        for (QQuickItem* up = item; up; up = up->parentItem())
            if (const QString label = up->property("label").toString(); !label.isEmpty())
                return label;
        for (const char* name : {"tip", "text"})
            if (const QString text = item ? item->property(name).toString() : QString();
                !text.isEmpty())
                return text;
        return item ? QString::fromLatin1(item->metaObject()->className()) : QString();
    }
    // The stock screen's total of pieces, opened over the page on top and closed again with
    // Escape.
    QString stockTotals() {
        ui::push(QStringLiteral("StockScreen"));
        spin(400);
        QObject* stock = top()->property("stock").value<QObject*>();
        const QString totals = stock ? stock->property("totals").toString() : QString();
        key(Qt::Key_Escape);
        spin(400);
        return totals.section(QStringLiteral("  \u2022"), 0, 0);
    }
    // Whether a popup (dialog) of the top page is open.
    bool dialogOpen() {
        for (QObject* child : top()->findChildren<QObject*>())
            if (child->inherits("QQuickPopup") && child->property("opened").toBool() &&
                QString::fromLatin1(child->metaObject()->className())
                    .contains(QLatin1String("Dialog")))
                return true;
        return false;
    }

    QmlWarnings m_warnings;
    QQmlApplicationEngine m_engine;
    QQuickWindow* m_window = nullptr;
};

// Two scanned items from a supplier added on the spot, saved with Ctrl+S: stock rises. Deleted
// from the list with its question answered by keys: stock is back.
TEST_F(PurchasesKeys, ABillOfTwoScannedItemsFromANewSupplierRaisesStockAndItsDeleteTakesItBack) {
    ui::push(QStringLiteral("PurchasesScreen"));
    spin(400);
    ASSERT_EQ(topTitle(), QStringLiteral("Purchase"));
    key(Qt::Key_N, Qt::ControlModifier);
    spin(400);
    ASSERT_EQ(topTitle(), QStringLiteral("New Purchase"));
    ASSERT_EQ(focused(), QStringLiteral("Barcode (scan or type, then Enter)"));

    // The scanner: a code and Enter open the add-item dialog on "Pieces", its 1 selected.
    type("4400011");
    key(Qt::Key_Return);
    spin(300);
    ASSERT_TRUE(dialogOpen());
    EXPECT_EQ(focused(), QStringLiteral("Pieces"));
    type("3");
    key(Qt::Key_Return);
    spin(300);
    EXPECT_FALSE(dialogOpen());
    EXPECT_EQ(focused(), QStringLiteral("Barcode (scan or type, then Enter)"));
    type("4400021");
    key(Qt::Key_Return);
    spin(300);
    key(Qt::Key_Tab);
    EXPECT_EQ(focused(), QStringLiteral("Rate (excl. GST, per piece)"));
    type("1,250.50");
    key(Qt::Key_Return);
    spin(300);
    QObject* state = top()->property("purchase").value<QObject*>();
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->property("lineCount").toInt(), 2);
    EXPECT_EQ(state->property("totalText").toString(), QStringLiteral("\u20b92,258.03"));

    // Escape with lines entered asks first; "No" (where the keyboard starts) stays.
    key(Qt::Key_Escape);
    spin(300);
    key(Qt::Key_Return);
    spin(300);
    ASSERT_EQ(topTitle(), QStringLiteral("New Purchase"));
    EXPECT_EQ(focused(), QStringLiteral("Barcode (scan or type, then Enter)"));
    // So does the Back key (a mouse's side button), which would otherwise leave at once.
    key(Qt::Key_Back);
    spin(300);
    key(Qt::Key_Return);
    spin(300);
    ASSERT_EQ(top()->property("purchase").value<QObject*>(), state)
        << "the same bill, not a new one";
    EXPECT_EQ(focused(), QStringLiteral("Barcode (scan or type, then Enter)"));

    // A scan while a button has the keyboard lands in the barcode field, not on the button.
    key(Qt::Key_Backtab);
    ASSERT_EQ(focused(), QStringLiteral("Create new product"));
    type("4400099");
    EXPECT_EQ(focused(), QStringLiteral("Barcode (scan or type, then Enter)"));
    key(Qt::Key_Return);  // no such code: a toast, nothing added
    spin(300);
    EXPECT_FALSE(dialogOpen());
    EXPECT_EQ(Shell::instance().toastText(),
              QStringLiteral("Barcode not found. Create a new product first."));
    EXPECT_EQ(topTitle(), QStringLiteral("New Purchase"));
    EXPECT_EQ(state->property("lineCount").toInt(), 2);

    // Back through the form in reading order to the supplier, and a new supplier from the chooser.
    QStringList back;
    for (int i = 0; i < 6; ++i) {
        key(Qt::Key_Backtab);
        back << focused();
    }
    EXPECT_EQ(back.join(QStringLiteral(" | ")).toStdString(),
              "Create new product | Scan | From stock (F3) | 05 Mar 2025 | Supplier bill no | "
              "Select supplier");
    key(Qt::Key_Return);
    spin(400);
    ASSERT_EQ(top()->property("suppliers").value<QObject*>()->property("title").toString(),
              QStringLiteral("Select supplier"));
    key(Qt::Key_N, Qt::ControlModifier);
    spin(300);
    EXPECT_EQ(focused(), QStringLiteral("Name"));
    type("Noor Fabrics");
    key(Qt::Key_Tab);
    type("9825012345");
    key(Qt::Key_Return);  // Enter is "Save"
    spin(300);
    ASSERT_EQ(Db::all(Db::suppliers).size(), 1u);
    key(Qt::Key_Return);  // the new supplier's row holds the keyboard: Enter picks it
    spin(400);
    ASSERT_EQ(topTitle(), QStringLiteral("New Purchase"));
    EXPECT_EQ(state->property("supplierText").toString(), QStringLiteral("Noor Fabrics"));
    EXPECT_EQ(focused(), QStringLiteral("Barcode (scan or type, then Enter)"));

    key(Qt::Key_S, Qt::ControlModifier);
    spin(400);
    ASSERT_EQ(topTitle(), QStringLiteral("Purchase"));
    ASSERT_EQ(Db::all(Db::purchases).size(), 1u);
    EXPECT_EQ(Db::all(Db::purchases)[0]["supplierName"], "Noor Fabrics");
    EXPECT_EQ(fx::stockOf(1).dump(), "8.0");
    EXPECT_EQ(fx::stockOf(2).dump(), "4.0");
    EXPECT_EQ((*Db::get(Db::variants, 2))["purchasePrice"], 1250.5);
    EXPECT_EQ(stockTotals(), QStringLiteral("Total: 12.0 pcs")) << "5 + 3 pieces, and 4 bought";

    // The list: Enter opens the bill, Delete asks, Tab to "Yes", Enter deletes.
    QObject* list = top()->property("purchases").value<QObject*>();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->property("countText").toString(), QStringLiteral("1 purchase bills"));
    EXPECT_TRUE(focused().startsWith(QLatin1String("PurchaseRow"))) << focused().toStdString();
    key(Qt::Key_Return);
    key(Qt::Key_Delete);
    spin(300);
    key(Qt::Key_Tab);
    EXPECT_EQ(focused(), QStringLiteral("Yes"));
    key(Qt::Key_Return);
    spin(300);
    EXPECT_TRUE(Db::all(Db::purchases).empty());
    EXPECT_EQ(fx::stockOf(1).dump(), "5.0");
    EXPECT_EQ(fx::stockOf(2).dump(), "3.0");
    EXPECT_EQ(list->property("emptyText").toString(), QStringLiteral("No purchases"));
    EXPECT_EQ(stockTotals(), QStringLiteral("Total: 8.0 pcs"));
    EXPECT_EQ(QmlWarnings::text().toStdString(), "");
}

// F3 searches the catalogue; Enter takes the first match into the add-item dialog, and Escape
// there adds nothing and gives the barcode field the keyboard again.
TEST_F(PurchasesKeys, F3FindsAnItemByNameForTheAddItemDialog) {
    ui::push(QStringLiteral("NewPurchaseScreen"));
    spin(400);
    key(Qt::Key_F3);
    spin(400);
    ASSERT_EQ(topTitle(), QStringLiteral("Select item"));
    type("jeans");
    key(Qt::Key_Return);
    spin(400);
    ASSERT_EQ(topTitle(), QStringLiteral("New Purchase"));
    ASSERT_TRUE(dialogOpen());
    EXPECT_EQ(focused(), QStringLiteral("Pieces"));
    QObject* state = top()->property("purchase").value<QObject*>();
    EXPECT_EQ(state->property("item").value<QObject*>()->property("title").toString(),
              QStringLiteral("Slim Jeans 32 "));
    key(Qt::Key_Escape);
    spin(300);
    EXPECT_FALSE(dialogOpen());
    EXPECT_EQ(topTitle(), QStringLiteral("New Purchase"))
        << "Escape closed the dialog, not the page";
    EXPECT_EQ(state->property("lineCount").toInt(), 0);
    EXPECT_EQ(focused(), QStringLiteral("Barcode (scan or type, then Enter)"));
    EXPECT_EQ(QmlWarnings::text().toStdString(), "");
}

// The menu opens each book by its kind, and Enter in the entry dialog saves.
TEST_F(PurchasesKeys, TheMenuOpensEachBookAndEnterSavesAnEntry) {
    QObject* home = top()->property("home").value<QObject*>();
    ASSERT_NE(home, nullptr);
    QMetaObject::invokeMethod(home, "openEntry", Q_ARG(QString, QStringLiteral("generalPurchase")));
    spin(400);
    ASSERT_EQ(book()->property("title").toString(), QStringLiteral("General Purchase"));
    key(Qt::Key_N, Qt::ControlModifier);
    spin(300);
    EXPECT_EQ(focused(), QStringLiteral("Item bought (e.g. hangers, bags)"));
    type("Bags");
    key(Qt::Key_Tab);
    key(Qt::Key_Tab);
    EXPECT_EQ(focused(), QStringLiteral("Amount (\u20b9)"));
    type("2,400");
    key(Qt::Key_Return);
    spin(300);
    ASSERT_EQ(Db::all(Db::general).size(), 1u);
    EXPECT_EQ(Db::all(Db::general)[0]["amount"], 2400.0);
    key(Qt::Key_Escape);
    spin(400);
    QMetaObject::invokeMethod(home, "openEntry", Q_ARG(QString, QStringLiteral("expense")));
    spin(400);
    ASSERT_EQ(book()->property("title").toString(), QStringLiteral("Expenses"));
    EXPECT_EQ(book()->property("countText").toString(), QStringLiteral("0 entries"));
    EXPECT_EQ(QmlWarnings::text().toStdString(), "");
}

}  // namespace
