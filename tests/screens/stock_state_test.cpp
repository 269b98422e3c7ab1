// The stock screen's state: the list in name order with its variant rows, the search and the
// low-stock filter, the totals they leave alone, the barcode lookup and the permissions.
#include "stock/stock_state.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include "auth_support.h"
#include "kit/shell.h"
#include "model_rows.h"
#include "store/settings.h"
#include "test_support.h"

// Drives StockState directly, without a window, and reads back its row model, totals line and
// button flags. The fixture fills a fresh database first, and a test builds its StockState
// afterwards, so the object starts from that data and from the user acting at the time. Input goes
// in through calls such as toggle, setSearch and openBarcode; results come back as model rows,
// texts or the push signals of the shared Shell. Expected numbers are worked out from the
// fixture's quantities and prices, so a change there must be carried into the tests.
static void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

using model_rows::column;
using model_rows::row;

namespace {

// The stock adds up to 5 + 2 + 5 + 4 + 1 = 17 pieces. At cost that is 7 x 400 + 9 x 900 + 1 x 100
// = 11,000, where the last term comes from the variant without a product.
class StockStateTest : public FreshDb {
protected:
    void SetUp() override {
        FreshDb::SetUp();
        Record patch = Record::object();
        // The limit has to part the shirt's 2.0 from the 4.0 and 5.0 of the other variants, or the
        // low-stock expectations no longer hold.
        patch["lowStock"] = 3;
        Db::saveSettings(patch);
        fx::shop(
            R"({"name":"shirt","brand":"Kapaswala","category":"Shirts"})",
            {R"({"size":"M","color":"Red","qty":5.0,"purchasePrice":400.0,"barcode":"2000001","salePrice":799.0})",
             R"({"size":"L","color":"Blue","qty":2.0,"purchasePrice":400.0,"barcode":"2000002"})"});
        fx::shop(R"({"name":"Jeans","brand":"Indigo Lane"})",
                 {R"({"size":"32","qty":5.0,"purchasePrice":900.0,"barcode":"2000003"})",
                  R"({"size":"34","qty":4.0,"purchasePrice":900.0,"barcode":"2000004"})"});
        fx::shop(R"({"name":"Apron","brand":"Kapaswala"})", {});
        // A variant whose product is gone still counts in the totals.
        Db::save(Db::variants, fx::json(R"({"productId":99,"qty":1.0,"purchasePrice":100.0})"));
        auth_test::actAsOwner();
    }
    void TearDown() override {
        Auth::setUser(std::nullopt);
        FreshDb::TearDown();
    }
};

QStringList titles(StockState& stock) {
    return column(*stock.rows(), "title");
}

TEST_F(StockStateTest, ListsProductsByNameAndOpensThemToTheirVariants) {
    StockState stock;
    // The tester checks the model's own signals and indexes at each change below, so a wrong
    // insert or remove fails even where the row count comes out right.
    QAbstractItemModelTester tester(stock.rows());
    EXPECT_EQ(titles(stock), (QStringList{"Apron", "Jeans", "shirt"})) << "names in lower case";
    EXPECT_EQ(row(*stock.rows(), 2).value("subtitle").toString(),
              QStringLiteral("Shirts Kapaswala  \u2022  2 variants  \u2022  Stock: 7.0"));
    EXPECT_EQ(stock.totals(), QStringLiteral("Total: 17.0 pcs  \u2022  \u20b911,000.00  "));
    EXPECT_EQ(stock.lowChip(), QStringLiteral("Low stock only (\u2264 3)"));

    // Row 2 is the shirt. Its two variants open beneath it as rows 3 and 4, which makes 3 + 2 = 5
    // rows.
    stock.toggle(2);
    ASSERT_EQ(stock.rows()->rowCount(), 5);
    const QVariantMap red = row(*stock.rows(), 3);
    EXPECT_EQ(red.value("title").toString(), QStringLiteral("Size: M   Color: Red"));
    EXPECT_EQ(red.value("subtitle").toString(),
              QStringLiteral("Barcode: 2000001  \u2022  MRP \u20b9799.00"));
    EXPECT_EQ(red.value("qty").toString(), QStringLiteral("5.0"));
    EXPECT_FALSE(red.value("low").toBool());
    EXPECT_TRUE(row(*stock.rows(), 4).value("low").toBool()) << "2.0 is at most 3";
    EXPECT_EQ(row(*stock.rows(), 4).value("title").toString(),
              QStringLiteral("Size: L   Color: Blue"));

    // A reload (sync's tick) keeps the product open.
    Db::tick().raise();
    EXPECT_EQ(stock.rows()->rowCount(), 5);
    // The variants sit below their product, so the shirt is still row 2 and the same call closes
    // it.
    stock.toggle(2);
    EXPECT_EQ(stock.rows()->rowCount(), 3);
}

TEST_F(StockStateTest, SearchAndLowStockFilterLeaveTheTotalsAlone) {
    StockState stock;
    QAbstractItemModelTester tester(stock.rows());
    const QString totals = stock.totals();
    struct Case {
        const char* search;
        bool low;
        QStringList shown;
    };
    const std::vector<Case> cases = {
        {"red", false, {"shirt"}},                 // a variant's colour, any case
        {"2000003", false, {"Jeans"}},             // a whole barcode
        {"kapaswala", false, {"Apron", "shirt"}},  // a brand
        {"", true, {"shirt"}},  // 5.0 and 2.0 pass; 5.0 and 4.0 do not; no variants never
        {"blue ", false, {}},   // the search is not trimmed
        {"nothing", false, {}},
    };
    // Made after the first load, so the zero expected below covers just the changes of search and
    // filter.
    QSignalSpy resets(stock.rows(), &QAbstractItemModel::modelReset);
    for (const Case& c : cases) {
        // One StockState runs through all the cases, so each starts from the search and filter of
        // the one before. The step to "blue ", for example, first searches with the low-stock
        // filter still on.
        stock.setSearch(QString::fromUtf8(c.search));
        stock.setLowOnly(c.low);
        EXPECT_EQ(titles(stock), c.shown) << c.search << " low " << c.low;
        EXPECT_EQ(stock.totals(), totals);
    }
    EXPECT_EQ(resets.count(), 0) << "a keystroke changes rows in place";
    // The last search has emptied the list, and the text is the same as in a shop without
    // products.
    EXPECT_EQ(stock.emptyText(), QStringLiteral("No products. Press + below to add a product."));
}

using EmptyStock = FreshDb;

TEST_F(EmptyStock, SaysHowToAddAProduct) {
    auth_test::actAsOwner();
    StockState stock;
    EXPECT_EQ(stock.rows()->rowCount(), 0);
    EXPECT_EQ(stock.emptyText(), QStringLiteral("No products. Press + below to add a product."));
    EXPECT_EQ(stock.totals(), QStringLiteral("Total: 0.0 pcs  \u2022  \u20b90.00  "));
}

// A scanned code opens its product's editor, for a user who may edit stock and a product that
// still exists; an unknown code says so.
TEST_F(StockStateTest, ABarcodeOpensTheEditorOfItsProduct) {
    Shell& shell = Shell::instance();
    shell.begin(Shell::screenUrl(QStringLiteral("StockScreen")), {});
    // Made after begin, so it counts just the pages that the stock states below ask for.
    QSignalSpy pushes(&shell, &Shell::pushRequested);
    {
        StockState stock;
        stock.openBarcode(QStringLiteral("2000003"));
        ASSERT_EQ(pushes.count(), 1);
        EXPECT_EQ(pushes.at(0).at(1).toUrl(),
                  Shell::screenUrl(QStringLiteral("ProductEditScreen")));
        // Jeans is the second product the fixture saves, hence the id 2.
        EXPECT_EQ(pushes.at(0).at(2).toMap().value("productId").toLongLong(), 2);

        stock.openBarcode(QStringLiteral("999"));
        EXPECT_EQ(shell.toastText(), QStringLiteral("This barcode is not in stock"));
        // No product has the id 77, so the code finds a variant but no product to edit.
        Db::save(Db::variants, fx::json(R"({"productId":77,"barcode":"2000077"})"));
        stock.openBarcode(QStringLiteral("2000077"));
        EXPECT_EQ(pushes.count(), 1) << "the product is gone: nothing to open";
    }
    const auto id = auth_test::addUser("ravi", QStringLiteral("p"), "staff",
                                       {{"perms", fx::json(R"({"stock":true})")}});
    auth_test::actAs(id);
    // Made after the change of user, so it meets the staff user from the start. The spy keeps
    // counting: its 1 is the owner's push, and these three calls must add nothing.
    StockState readOnly;
    readOnly.openBarcode(QStringLiteral("2000003"));
    readOnly.newProduct();
    readOnly.edit(0);
    EXPECT_EQ(pushes.count(), 1) << "without stock_edit nothing opens";
    // Shell is shared and outlives the test, so the ready flag must not carry over into the next
    // one.
    shell.setNavigatorReady(false);
}

TEST_F(StockStateTest, PermissionsDecideTheEditAndLabelButtons) {
    struct Case {
        Record perms;
        bool edit, labels;
    };
    // The two extra rights are granted one at a time, so a button tied to the wrong right shows
    // up.
    for (const Case& c : {Case{fx::json(R"({"stock":true})"), false, false},
                          Case{fx::json(R"({"stock":true,"stock_edit":true})"), true, false},
                          Case{fx::json(R"({"stock":true,"labels":true})"), false, true}}) {
        // Each pass adds a user, so the count in the name keeps the names distinct.
        const auto id = auth_test::addUser("staff" + std::to_string(Db::count(Db::users)),
                                           QStringLiteral("p"), "staff", {{"perms", c.perms}});
        auth_test::actAs(id);
        StockState stock;
        EXPECT_EQ(stock.canEdit(), c.edit) << c.perms.dump();
        EXPECT_EQ(stock.canLabels(), c.labels) << c.perms.dump();
    }
}

}  // namespace
