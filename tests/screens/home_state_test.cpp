// The home screen's state: catalogue grouping and filter, columns, card lines, banners, the
// menu and bottom bar per permission, and the product sheet.
#include "home/home_state.h"
#include "home/product_sheet_state.h"

#include <functional>
#include <memory>

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include "kit/shell.h"
#include "online/sync.h"
#include "sales/cart.h"
#include "store/settings.h"
#include "test_support.h"
#include "users/auth.h"

namespace {

// Checks HomeState and the models it hands to the home screen, with the signed-in user, the cart
// and the database set up per test. Products and variants are saved first, because a HomeState
// reads them when it is built and again on load(). The helpers below turn any list model into
// plain values by role name, so the tests compare what a view would read. Product sheets come from
// the home state and put their pieces in the shared Cart, while toasts, pushed screens and resets
// are watched as signals of the shared Shell.
Record staff(std::initializer_list<const char*> perms) {
    Record user = Record::object();
    user["id"] = 9;
    user["username"] = "meena";
    user["name"] = "meena";
    user["role"] = "staff";
    user["perms"] = Record::object();
    for (const char* perm : perms)
        user["perms"][perm] = true;
    return user;
}

// The owner has no perms at all: the role alone opens every entry.
Record owner() {
    Record user = Record::object();
    user["id"] = -1;
    user["username"] = "tamsel";
    user["name"] = "Tamsel";
    user["role"] = "super";
    return user;
}

// A model's rows as QML reads them: each row's roles by name.
QVariantMap row(const QAbstractItemModel& model, int at) {
    // Goes through the model's own roleNames(), so a role that is renamed or dropped reads as an
    // empty value in the tests.
    QVariantMap out;
    const auto roles = model.roleNames();
    for (auto it = roles.begin(); it != roles.end(); ++it)
        out.insert(QString::fromUtf8(it.value()), model.data(model.index(at, 0), it.key()));
    return out;
}

// Values are compared as text, so a boolean role reads "true" or "false", as with "muted" and
// "current" below.
QStringList column(const QAbstractItemModel& model, const char* role) {
    QStringList out;
    for (int at = 0; at < model.rowCount(); ++at)
        out.push_back(row(model, at).value(QLatin1String(role)).toString());
    return out;
}

QStringList names(HomeState& home) {
    return column(*home.cards(), "name");
}

// A name that is not shown gives an empty map, whose values read as empty text or false. The first
// row wins where a name is there twice.
QVariantMap card(HomeState& home, const QString& name) {
    const int at = static_cast<int>(names(home).indexOf(name));
    return at < 0 ? QVariantMap() : row(*home.cards(), at);
}

// Returns a list, not one text, so that two chips checked at once would be noticed.
QStringList chosenChips(ChoiceModel& chips) {
    QStringList out;
    for (int at = 0; at < chips.rowCount(); ++at)
        if (row(chips, at).value(QStringLiteral("checked")).toBool())
            out.push_back(row(chips, at).value(QStringLiteral("text")).toString());
    return out;
}

class HomeStateTest : public FreshDb {
protected:
    // The cart and the user live outside the database, so a fresh database does not clear them.
    // Both are set here and cleared again in TearDown, or one test's user and cart would reach the
    // next.
    void SetUp() override {
        FreshDb::SetUp();
        Cart::clear();
        Auth::setUser(owner());
    }
    void TearDown() override {
        Cart::clear();
        Auth::setUser(std::nullopt);
        FreshDb::TearDown();
    }
    // Three products with variants and one, "Alone", with none. The odd values are there for the
    // tests: spaces around " Shirts ", a negative stock, a sold-out size, variants without a
    // barcode, and Jeans with no quantity, brand or size.
    static void catalogue() {
        fx::shop(R"({"name":"polo shirt","brand":"Coastline Knits","category":" Shirts "})",
                 {R"({"qty":2,"salePrice":499,"barcode":"2000017"})",
                  R"({"qty":-1,"salePrice":599,"barcode":"2000018"})"});
        fx::shop(R"({"name":"Kurta","brand":"Kapaswala","category":"kurtas"})",
                 {R"({"qty":0,"salePrice":899,"size":"M","color":"Rust"})",
                  R"({"qty":4,"salePrice":899,"size":"L"})"});
        fx::shop(R"({"name":"Jeans","category":"Jeans"})", {R"({"salePrice":1999})"});
        Db::transaction([](Db::Txn& txn) {
            Db::put(txn, Db::products, std::nullopt, Record::parse(R"({"name":"Alone"})"));
        });
    }
};

TEST_F(HomeStateTest, ItemsAreProductsWithVariantsByLowerCasedName) {
    catalogue();
    HomeState home;
    // Four products are saved but three show, since "Alone" has no variant to sell.
    EXPECT_EQ(names(home), (QStringList{"Jeans", "Kurta", "polo shirt"}));
    EXPECT_EQ(home.countText(), QStringLiteral("3 items"));
    EXPECT_EQ(home.heading(), QStringLiteral("All products"));
    EXPECT_TRUE(home.showCollection());
}

TEST_F(HomeStateTest, AVariantNamingItsProductAsARealNumberIsGrouped) {
    const auto keys = fx::shop(R"({"name":"Saree"})", {R"({"qty":1})"});
    Db::transaction([&](Db::Txn& txn) {
        // Copies the saved variant without its id, so the put adds a second row. Its productId is
        // now a real number, such as 1.0 in place of 1, and must still find the same product.
        Record variant = *Db::get(Db::variants, keys[0]);
        variant.erase("id");
        variant["productId"] = variant["productId"].get<double>();
        Db::put(txn, Db::variants, std::nullopt, variant);
    });
    HomeState home;
    ASSERT_EQ(home.items().size(), 1u);
    EXPECT_EQ(home.items()[0].variants.size(), 2u);
}

TEST_F(HomeStateTest, CategoriesAreTrimmedOnceInCharacterOrder) {
    catalogue();
    HomeState home;
    EXPECT_EQ(column(*home.categories(), "text"),
              (QStringList{"All", "Jeans", "Shirts", "kurtas"}));
    // "All" carries the empty value, the same one category() returns when nothing is chosen.
    EXPECT_EQ(column(*home.categories(), "value"), (QStringList{"", "Jeans", "Shirts", "kurtas"}));
    EXPECT_EQ(chosenChips(*home.categories()), QStringList{"All"});
    // The spies start after the first load, so they count only what the choice and the second load
    // do to the chips.
    QSignalSpy resets(home.categories(), &QAbstractItemModel::modelReset);
    QSignalSpy changes(home.categories(), &QAbstractItemModel::dataChanged);
    home.setCategory(QStringLiteral("Shirts"));
    EXPECT_EQ(names(home), QStringList{"polo shirt"});
    EXPECT_EQ(home.heading(), QStringLiteral("Shirts"));
    EXPECT_FALSE(home.showCollection());
    EXPECT_EQ(chosenChips(*home.categories()), QStringList{"Shirts"});
    EXPECT_EQ(changes.count(), 2) << "the check moves from one chip to another";
    home.load();
    EXPECT_EQ(resets.count(), 0) << "the same categories again leave the chips alone";
    EXPECT_EQ(home.category(), QStringLiteral("Shirts"));
}

TEST_F(HomeStateTest, AChosenCategoryThatIsGoneFallsBackToAll) {
    catalogue();
    HomeState home;
    home.setCategory(QStringLiteral("Jeans"));
    // Only the product is removed. Its variant stays behind without a product, and must not bring
    // a card back.
    Db::transaction([](Db::Txn& txn) {
        for (const Record& product : Db::all(Db::products))
            if (textField(product, "category") == QStringLiteral("Jeans"))
                Db::remove(txn, Db::products, product["id"].get<std::int64_t>());
    });
    home.load();
    EXPECT_EQ(home.category(), QString());
    EXPECT_EQ(chosenChips(*home.categories()), QStringList{"All"});
    EXPECT_EQ(names(home), (QStringList{"Kurta", "polo shirt"}));
}

// Keystrokes change which of the loaded items show: rows leave and come back in place.
TEST_F(HomeStateTest, KeystrokesRemoveAndInsertCardsWithoutAReset) {
    catalogue();
    HomeState home;
    // The tester checks the model's signals against its rows on each change and aborts on a
    // mismatch, so a wrong row range fails here and not in a view.
    QAbstractItemModelTester tester(home.cards(),
                                    QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy resets(home.cards(), &QAbstractItemModel::modelReset);
    QSignalSpy removed(home.cards(), &QAbstractItemModel::rowsRemoved);
    QSignalSpy inserted(home.cards(), &QAbstractItemModel::rowsInserted);
    // Each stroke starts from the rows the one before left, so the order matters: the list
    // shrinks, grows back, empties at "x" and fills again from nothing. "s" finds all three
    // because Kurta has it in its brand and category, though not in its name.
    const std::vector<std::pair<const char*, QStringList>> strokes = {
        {"ku", {"Kurta"}},
        {"", {"Jeans", "Kurta", "polo shirt"}},
        {"t", {"Kurta", "polo shirt"}},
        {"s", {"Jeans", "Kurta", "polo shirt"}},
        {"sh", {"polo shirt"}},
        {"2000017", {"polo shirt"}},
        {"x", {}},
        {"je", {"Jeans"}},
    };
    for (const auto& [text, found] : strokes) {
        home.setSearch(QString::fromUtf8(text));
        EXPECT_EQ(names(home), found) << text;
    }
    EXPECT_EQ(resets.count(), 0);
    EXPECT_GT(removed.count(), 0);
    EXPECT_GT(inserted.count(), 0);
}

// One search text and the card names it leaves, in the order shown.
struct SearchCase {
    const char* search;
    QStringList found;
};

class Search : public HomeStateTest, public ::testing::WithParamInterface<SearchCase> {};

TEST_P(Search, MatchesTextOrAWholeBarcode) {
    catalogue();
    HomeState home;
    home.setSearch(QString::fromUtf8(GetParam().search));
    EXPECT_EQ(names(home), GetParam().found);
    // The heading is the same when nothing is found, as in the last two cases.
    EXPECT_EQ(home.heading(), QStringLiteral("Search results"));
}

// The text is trimmed and matched without regard to case, in name, brand or category. "200001"
// begins both polo barcodes yet finds nothing, since a barcode counts only when whole. "shirt
// solly" finds nothing either: "shirt" alone would match, but no product has "solly".
INSTANTIATE_TEST_SUITE_P(Texts, Search,
                         ::testing::Values(SearchCase{"  POLO ", {"polo shirt"}},
                                           SearchCase{"coastline", {"polo shirt"}},
                                           SearchCase{"kurtas", {"Kurta"}},
                                           SearchCase{"2000018", {"polo shirt"}},
                                           SearchCase{"200001", {}},
                                           SearchCase{"shirt solly", {}}));

// The chosen number is the variant's place in its product, counted from 0.
struct ScanCase {
    const char* code;
    const char* product;  // "" when nothing opens
    int chosen;
};

class Scan : public HomeStateTest, public ::testing::WithParamInterface<ScanCase> {};

// A hand scanner at the catalogue types a whole code and Enter: its product's sheet opens on
// that variant, even one out of stock, and the field is empty for the next scan.
TEST_P(Scan, AWholeBarcodeOpensItsVariant) {
    catalogue();
    HomeState home;
    // The code goes through the search field first, as typed keys would, so the cards are already
    // filtered when the scan comes.
    home.setSearch(QString::fromUtf8(GetParam().code));
    ProductSheetState* sheet = home.scan(home.search());
    if (*GetParam().product == '\0') {
        EXPECT_EQ(sheet, nullptr);
        EXPECT_EQ(home.search(), QString::fromUtf8(GetParam().code)) << "the text stays to edit";
        return;
    }
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->name(), QString::fromUtf8(GetParam().product));
    EXPECT_EQ(sheet->chosen(), GetParam().chosen);
    EXPECT_EQ(home.search(), QString());
    // An emptied field also lifts the filter, so all three cards are back behind the sheet.
    EXPECT_EQ(names(home).size(), 3);
}

// 2000018 is the variant with stock -1 and still opens. Spaces and a tab around a code are
// dropped, but a code one digit short or one digit long opens nothing. The empty code must not
// match the variants that have no barcode.
INSTANTIATE_TEST_SUITE_P(Codes, Scan,
                         ::testing::Values(ScanCase{"2000018", "polo shirt", 1},
                                           ScanCase{" 2000017\t", "polo shirt", 0},
                                           ScanCase{"200001", "", 0}, ScanCase{"20000178", "", 0},
                                           ScanCase{"", "", 0}));

TEST_F(HomeStateTest, EmptyStatesTellNoMatchFromNoProducts) {
    {
        HomeState home;
        EXPECT_EQ(home.emptyText(), QStringLiteral("No products yet. Open Stock from the menu and "
                                                   "add your first product."));
    }
    // Even with the stock permission, staff get the short text without the hint to open Stock that
    // the owner sees.
    Auth::setUser(staff({"stock"}));
    // A new state is built for the new user, as the texts follow whoever is signed in when it
    // loads.
    EXPECT_EQ(HomeState().emptyText(), QStringLiteral("No products yet."));
    catalogue();
    HomeState home;
    EXPECT_EQ(home.emptyText(), QString());
    home.setSearch(QStringLiteral("saree"));
    EXPECT_EQ(home.emptyText(), QStringLiteral("Nothing matches this search."));
    EXPECT_EQ(home.countText(), QStringLiteral("0 items"));
}

TEST_F(HomeStateTest, CardLinesShowSummedStockAndLowestPrice) {
    Record patch = Record::object();
    // The limit is 2 pieces. The polo's variants sum to 2 - 1 = 1, which is low; Kurta's sum to 0
    // + 4 = 4, which is not.
    patch["lowStock"] = 2;
    Db::saveSettings(patch);
    catalogue();
    HomeState home;
    const QVariantMap polo = card(home, QStringLiteral("polo shirt"));
    EXPECT_EQ(polo.value("stockLine").toString(), QStringLiteral("1 in stock"));
    EXPECT_TRUE(polo.value("lowStock").toBool());
    // "from" stands only where prices differ: the polo has 499 and 599, while both Kurta sizes
    // cost 899.
    EXPECT_EQ(polo.value("priceLine").toString(), QStringLiteral("from ₹499.00"));
    const QVariantMap kurta = card(home, QStringLiteral("Kurta"));
    EXPECT_EQ(kurta.value("stockLine").toString(), QStringLiteral("4 in stock"));
    EXPECT_FALSE(kurta.value("lowStock").toBool());
    EXPECT_EQ(kurta.value("priceLine").toString(), QStringLiteral("₹899.00"));
    // Jeans were saved without a quantity, which counts as none in stock.
    EXPECT_EQ(card(home, QStringLiteral("Jeans")).value("stockLine").toString(),
              QStringLiteral("Out of stock"));
}

// Any subset to any other: removed and inserted runs leave exactly the new rows, and the
// model stays consistent for the views at every step.
TEST(CardModelRows, EverySubsetFollowsInPlace) {
    std::vector<Catalogue::Item> items(8);
    for (std::size_t i = 0; i < items.size(); ++i)
        items[i].product = Record::parse("{\"name\":\"item " + std::to_string(i) + "\"}");
    CardModel cards;
    QAbstractItemModelTester tester(&cards, QAbstractItemModelTester::FailureReportingMode::Fatal);
    // All eight items are handed over once; from here on show() only picks which of them are rows,
    // by their index.
    cards.setItems(std::move(items), 0, {0, 1, 2, 3, 4, 5, 6, 7});
    QSignalSpy resets(&cards, &QAbstractItemModel::modelReset);
    // Each step starts from the subset before it. They cover a full swap of odd for even, going to
    // nothing and back, growth at the front and in the middle, and a return to all eight. Every
    // list is in ascending order.
    const std::vector<std::vector<int>> subsets = {
        {1, 3, 5, 7}, {0, 2, 4, 6},       {},     {7},
        {0, 7},       {0, 1, 2, 5, 6, 7}, {3, 4}, {0, 1, 2, 3, 4, 5, 6, 7},
    };
    for (const std::vector<int>& subset : subsets) {
        cards.show(subset);
        QStringList expected;
        for (int i : subset)
            expected.push_back(QStringLiteral("item %1").arg(i));
        EXPECT_EQ(column(cards, "name"), expected);
        // The indices are checked besides the names, so the model's own record of what shows
        // agrees with its rows.
        EXPECT_EQ(cards.shown(), subset);
    }
    EXPECT_EQ(resets.count(), 0);
}

// Half pieces keep their decimals, whole numbers show none, and a stock below zero reads the same
// as zero.
TEST(CatalogueLines, StockIsWholeWhenWhole) {
    EXPECT_EQ(Catalogue::stockLine(3), QStringLiteral("3 in stock"));
    EXPECT_EQ(Catalogue::stockLine(2.5), QStringLiteral("2.5 in stock"));
    EXPECT_EQ(Catalogue::stockLine(0), QStringLiteral("Out of stock"));
    EXPECT_EQ(Catalogue::stockLine(-2), QStringLiteral("Out of stock"));
}

struct ColumnsCase {
    double width;
    int columns;
};

class Columns : public ::testing::TestWithParam<ColumnsCase> {};

// The widths sit around the steps. 570 / 190 is exactly 3, and 569 gives 2. 949 / 190 is just
// under 5 and gives 4. 1280 would hold 6 but stops at 5, and 200 would hold 1 but is raised to 2.
TEST_P(Columns, FitCardsOf190WithinTwoToFive) {
    EXPECT_EQ(Catalogue::columns(GetParam().width), GetParam().columns);
}

INSTANTIATE_TEST_SUITE_P(Widths, Columns,
                         ::testing::Values(ColumnsCase{1000, 5}, ColumnsCase{400, 2},
                                           ColumnsCase{1280, 5}, ColumnsCase{979, 5},
                                           ColumnsCase{949, 4}, ColumnsCase{570, 3},
                                           ColumnsCase{569, 2}, ColumnsCase{200, 2}));

// What one body width gives: the number of columns, the size of a cell and the margin at each
// side.
struct GridCase {
    double width;
    int columns;
    double cellWidth;
    double cellHeight;
    double sideMargin;
};

class GridSizes : public ::testing::TestWithParam<GridCase> {};

TEST_P(GridSizes, CellsShareTheCentredBody) {
    // This count is not bound by the five of columns(): a width of 1280 gives 6 here and 5 there.
    const Catalogue::Grid grid = Catalogue::grid(GetParam().width);
    EXPECT_EQ(grid.columns, GetParam().columns);
    // The sizes are whole numbers, so comparing doubles for exact equality holds.
    EXPECT_EQ(grid.cellWidth, GetParam().cellWidth);
    EXPECT_EQ(grid.cellHeight, GetParam().cellHeight);
    EXPECT_EQ(grid.sideMargin, GetParam().sideMargin);
}

// With the usual margin of 12 the cell width is rounded down: 1366 - 24 = 1342, and 1342 / 6 gives
// 223. At 1920 the cells stop widening and the margins take the rest: 8 x 217 = 1736, which leaves
// 184, or 92 at each side.
INSTANTIATE_TEST_SUITE_P(
    Widths, GridSizes,
    ::testing::Values(GridCase{1920, 8, 217, 312, 92}, GridCase{1366, 6, 223, 318, 12},
                      GridCase{1280, 6, 209, 303, 12}, GridCase{1000, 5, 195, 289, 12},
                      GridCase{400, 2, 188, 281, 12}, GridCase{700, 3, 225, 320, 12}));

TEST_F(HomeStateTest, OrdersBannerCountsNewOrdersForSellers) {
    const auto addOrders = [](int n, const char* status) {
        Db::transaction([&](Db::Txn& txn) {
            for (int i = 0; i < n; ++i) {
                Record order = Record::object();
                order["status"] = status;
                Db::put(txn, Db::orders, std::nullopt, order);
            }
        });
    };
    addOrders(1, "new");
    addOrders(3, "done");
    // The three done orders are not counted, and one order takes the singular.
    EXPECT_EQ(HomeState().ordersBanner(), QStringLiteral("1 new online order"));
    addOrders(1, "new");
    HomeState home;
    EXPECT_EQ(home.ordersBanner(), QStringLiteral("2 new online orders"));
    EXPECT_EQ(home.ordersBadge(), QStringLiteral("2 new"));
    Auth::setUser(staff({"stock"}));
    // The same state drops its count on the next load, as a user with only the stock permission is
    // told nothing about orders.
    home.load();
    EXPECT_EQ(home.newOrders(), 0);
    EXPECT_EQ(home.ordersBanner(), QString());
}

// A user's permissions and everything the home screen then offers: menu labels, bottom bar labels,
// whether they may sell, whether the catalogue shows, and the text shown in its place.
struct AccessCase {
    std::vector<const char*> perms;  // {"*"} for the owner
    QStringList menu;
    QStringList bottomBar;
    bool canSale;
    bool catalogue;
    const char* noAccess;
};

class Access : public HomeStateTest, public ::testing::WithParamInterface<AccessCase> {};

TEST_P(Access, MenuAndBottomBarFollowPermissions) {
    const AccessCase& c = GetParam();
    if (c.perms.size() == 1 && QLatin1String(c.perms[0]) == QLatin1String("*")) {
        Auth::setUser(owner());
    } else {
        // staff() takes a braced list and the case holds a vector, so the permissions are added
        // one by one to a user who starts with none.
        Record user = staff({});
        for (const char* perm : c.perms)
            user["perms"][perm] = true;
        Auth::setUser(user);
    }
    HomeState home;
    EXPECT_EQ(column(*home.menu(), "label"), c.menu);
    EXPECT_EQ(column(*home.quickBar(), "label"), c.bottomBar);
    // An empty bottom bar is hidden altogether.
    EXPECT_EQ(home.showQuickBar(), !c.bottomBar.isEmpty());
    EXPECT_EQ(home.canSale(), c.canSale);
    EXPECT_EQ(home.showCatalogue(), c.catalogue);
    EXPECT_EQ(home.noAccessText(), QString::fromUtf8(c.noAccess));
}

// The sale or the stock permission is enough for the catalogue, but only sale allows selling. The
// stock user has one screen to reach, so no bottom bar is made; adding reports brings it, with
// Home in front. The backup user has a menu but no catalogue and is sent to the menu, while a user
// with nothing is sent to the admin.
INSTANTIATE_TEST_SUITE_P(
    Users, Access,
    ::testing::Values(AccessCase{{"sale"},
                                 {"New Bill", "Sale Bills", "Online Orders"},
                                 {"Home", "New Bill", "Sale Bills"},
                                 true,
                                 true,
                                 ""},
                      AccessCase{{"stock"}, {"Stock"}, {}, false, true, ""},
                      AccessCase{{"stock", "reports"},
                                 {"Stock", "Reports"},
                                 {"Home", "Stock", "Reports"},
                                 false,
                                 true,
                                 ""},
                      AccessCase{{"backup"},
                                 {"Backup"},
                                 {},
                                 false,
                                 false,
                                 "Open the menu (top left) to use your features."},
                      AccessCase{
                          {},
                          {},
                          {},
                          false,
                          false,
                          "You do not have access to any feature yet. Please ask the admin."},
                      AccessCase{{"*"},
                                 {"New Bill", "Sale Bills", "Online Orders", "Purchase", "Expense",
                                  "General Purchase", "Stock", "Suppliers", "Reports", "Users",
                                  "Settings", "Backup", "Sync", "Recycle Bin"},
                                 {"Home", "New Bill", "Sale Bills", "Stock", "Reports"},
                                 true,
                                 true,
                                 ""}));

TEST_F(HomeStateTest, TheSyncIconShowsOnlyOnAJoinedDeviceAndFollowsTheStatus) {
    // The sync state is shared by the whole program, so it is put back to not joined both before
    // and after this test.
    Sync::reset();
    HomeState home;
    EXPECT_FALSE(home.syncShown());

    joinAs(2);
    QSignalSpy changed(&home, &HomeState::syncChanged);
    Db::tick().raise();  // what a join does once its data is in
    EXPECT_TRUE(home.syncShown());
    // A joined device shows its icon at once, but it is not ok until the status says so.
    EXPECT_FALSE(home.syncOk());

    Sync::status().set(QStringLiteral("ok"));
    EXPECT_TRUE(home.syncOk());
    EXPECT_EQ(home.syncTip(), Sync::statusText(QStringLiteral("ok")));
    Sync::status().set(QStringLiteral("offline"));
    EXPECT_FALSE(home.syncOk());
    // At least three: the tick, the change to ok and the change to offline. More are allowed, as
    // one step may signal twice.
    EXPECT_GE(changed.count(), 3);
    Sync::reset();
}

TEST_F(HomeStateTest, DrawerHeaderShowsTheUsersInitial) {
    Auth::setUser(staff({"sale"}));
    Record patch = Record::object();
    // A shop name of spaces only counts as no name, so the header falls back to "Shop".
    patch["shopName"] = "  ";
    Db::saveSettings(patch);
    HomeState home;
    // The name is "meena"; the initial is put in upper case.
    EXPECT_EQ(home.userInitial(), QStringLiteral("M"));
    // The version is written out here, so this line must move along with the version the state
    // reports.
    EXPECT_EQ(home.versionText(), QStringLiteral("Version 1.0.41"));
    EXPECT_EQ(home.shopName(), QStringLiteral("Shop"));
}

TEST_F(HomeStateTest, SheetOpensOnTheFirstVariantInStock) {
    catalogue();
    HomeState home;
    // The number is the card's place in the name order: 0 Jeans, 1 Kurta, 2 polo shirt.
    ProductSheetState* sheet = home.sheet(1);  // Kurta: M out of stock, L with 4
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(column(*sheet->chips(), "text"),
              (QStringList{QStringLiteral("M · Rust  (0)"), QStringLiteral("L  (4)")}));
    EXPECT_EQ(sheet->chosen(), 1);
    EXPECT_EQ(chosenChips(*sheet->chips()), QStringList{QStringLiteral("L  (4)")});
    EXPECT_EQ(column(*sheet->chips(), "muted"), (QStringList{"true", "false"}))
        << "a sold-out size is drawn quieter";
    EXPECT_EQ(sheet->quantity(), 1);
    // One piece is the least: lowering is offered only after the count was raised.
    EXPECT_FALSE(sheet->canLower());
    EXPECT_EQ(sheet->stockLine(), QStringLiteral("4 in stock"));
    EXPECT_EQ(sheet->subline(), QStringLiteral("Kapaswala · kurtas"));
    sheet->raise();
    sheet->raise();
    EXPECT_TRUE(sheet->canLower());
    // A sold-out variant can still be chosen; the sheet then says that it is out of stock.
    sheet->setChosen(0);
    EXPECT_EQ(sheet->quantity(), 1) << "another chip starts again at one piece";
    EXPECT_TRUE(sheet->outOfStock());
    EXPECT_EQ(sheet->stockLine(), QStringLiteral("Out of stock"));
    EXPECT_EQ(chosenChips(*sheet->chips()), QStringList{QStringLiteral("M · Rust  (0)")});

    ProductSheetState* jeans = home.sheet(0);
    // A variant with neither size nor colour is called "Standard".
    EXPECT_EQ(column(*jeans->chips(), "text"), QStringList{QStringLiteral("Standard  (0)")});
    EXPECT_EQ(jeans->chosen(), 0) << "nothing in stock: the first variant";
    // Jeans have no brand, so the line is the category alone, without the dot between the two.
    EXPECT_EQ(jeans->subline(), QStringLiteral("Jeans"));
}

TEST_F(HomeStateTest, AddToCartPutsTheChosenPiecesInTheCart) {
    catalogue();
    HomeState home;
    QSignalSpy counts(&home, &HomeState::cartCountChanged);
    ProductSheetState* sheet = home.sheet(2);  // polo shirt
    // Raised twice from 1 to 3, though the chosen variant has only 2 in stock: the sheet does not
    // stop at the stock.
    sheet->raise();
    sheet->raise();
    sheet->addToCart();
    ASSERT_EQ(Cart::lines().size(), 1u);
    EXPECT_EQ(Cart::lines()[0].qty, 3);
    EXPECT_EQ(textField(Cart::lines()[0].variant, "barcode"), QStringLiteral("2000017"));
    EXPECT_EQ(textField(Cart::lines()[0].variant["product"], "name"), QStringLiteral("polo shirt"))
        << "the cart keeps the variant with its product";
    // The count is of pieces, not lines: one line of 3 gives 3.
    EXPECT_EQ(home.cartCount(), 3);
    EXPECT_FALSE(counts.isEmpty());
}

// The catalogue is read without photos; a card's photo is read when its row is shown, and the
// sheet and the cart get the whole product, photo and all.
TEST_F(HomeStateTest, PhotosAreReadForTheCardsShownAndGoWithTheSheetAndTheCart) {
    // Only the text is passed along in this test, never decoded as a picture, so any bytes will
    // do.
    const std::string jpeg = QByteArray("not really a jpeg").toBase64().toStdString();
    const auto withPhoto = Db::save(Db::products, {{"name", "Saree"}, {"photo", jpeg}});
    const auto without = Db::save(Db::products, {{"name", "Stole"}});
    Db::save(Db::variants, {{"productId", withPhoto}, {"qty", 2}, {"barcode", "111"}});
    Db::save(Db::variants, {{"productId", without}, {"qty", 2}, {"barcode", "222"}});
    HomeState home;
    for (const auto& item : home.items())
        EXPECT_FALSE(item.product.contains("photo")) << "no photo held by the catalogue";
    // Reading the row is what asks for the photo. The card gets an address for the image, not the
    // picture's data.
    const QString shown =
        card(home, QStringLiteral("Saree")).value(QStringLiteral("photo")).toString();
    EXPECT_TRUE(shown.startsWith(QStringLiteral("image://photo/"))) << shown.toStdString();
    // A product without a photo gives an empty address, so the card has nothing to request.
    EXPECT_EQ(card(home, QStringLiteral("Stole")).value(QStringLiteral("photo")).toString(),
              QString());
    ProductSheetState* sheet = home.scan(QStringLiteral("111"));
    ASSERT_TRUE(sheet);
    // The sheet uses the same address as the card for the same photo.
    EXPECT_EQ(sheet->photo(), shown);
    sheet->addToCart();
    ASSERT_EQ(Cart::lines().size(), 1u);
    // The cart line holds the photo's data itself, though the item in the catalogue came without
    // it.
    EXPECT_EQ(Cart::lines()[0].variant["product"]["photo"], jpeg);
}

// What was read ahead at the start serves the first home screen once, and only while products
// and variants are as they were read; a change to them, or another database, makes it stale.
TEST_F(HomeStateTest, TheCatalogueReadAheadServesOnceWhileNothingChanged) {
    catalogue();
    Catalogue::readAhead();
    // Saving something other than products or variants must leave what was read ahead usable.
    Db::saveSettings({{"shopName", "Kapaswala"}});  // not the catalogue's
    const auto ahead = Catalogue::takeReadAhead();
    ASSERT_TRUE(ahead);
    // Compared with a plain read at this moment, so nothing is missing from what was read ahead.
    EXPECT_EQ(ahead->size(), Catalogue::read().size());
    EXPECT_FALSE(Catalogue::takeReadAhead()) << "taken once";

    // Each change is made after a new read ahead, so each must make it stale by itself. The last
    // one opens the same path again: even with the same data, the earlier read no longer counts.
    const struct {
        const char* what;
        std::function<void()> change;
    } stale[] = {
        {"a product saved",
         [] {
             Db::save(Db::products, {{"name", "Dhoti"}});
         }},
        {"a variant's stock moved",
         [] {
             Db::save(Db::variants, {{"productId", 1}, {"qty", 1}});
         }},
        {"the database opened again", [this] { Db::open(path()); }},
    };
    for (const auto& c : stale) {
        SCOPED_TRACE(c.what);
        Catalogue::readAhead();
        c.change();
        EXPECT_FALSE(Catalogue::takeReadAhead());
    }
    // Here the home state itself meets a stale read. It must read again, or the product saved in
    // between would have no card. The product needs a variant as well, since without one it is not
    // an item.
    Catalogue::readAhead();
    Db::save(Db::products, {{"name", "Dhoti"}});
    Db::save(Db::variants, {{"productId", Db::all(Db::products).back()["id"]}, {"qty", 1}});
    // names() takes a reference it may change, which a temporary cannot bind to; the pointer gives
    // it a real object that lives to the end of the line.
    EXPECT_TRUE(names(*std::make_unique<HomeState>()).contains(QStringLiteral("Dhoti")));
}

TEST_F(HomeStateTest, StockOnlyUsersCannotFillTheCart) {
    catalogue();
    Auth::setUser(staff({"stock"}));
    HomeState home;
    ProductSheetState* sheet = home.sheet(0);
    EXPECT_FALSE(sheet->canSale());
    // Both actions are called directly, past any hidden button, so the refusal has to be in the
    // state itself.
    sheet->addToCart();
    sheet->billNow();
    EXPECT_TRUE(Cart::lines().empty());
}

TEST_F(HomeStateTest, EmptyCartIsToldNotOpened) {
    QSignalSpy toasts(&Shell::instance(), &Shell::toastChanged);
    // Exactly one toast: opening an empty cart explains itself and does not do so twice.
    HomeState().openCart();
    ASSERT_EQ(toasts.count(), 1);
    EXPECT_EQ(Shell::instance().toastText(),
              QStringLiteral("The cart is empty. Tap a product to add it."));
}

TEST_F(HomeStateTest, LogoutLeavesOnlyALoginScreen) {
    Shell::instance().setNavigatorReady(true);
    QSignalSpy resets(&Shell::instance(), &Shell::resetRequested);
    HomeState().logout();
    // Turned off before the checks, so that a failed ASSERT, which leaves the test at once, cannot
    // carry the flag into the next one.
    Shell::instance().setNavigatorReady(false);
    EXPECT_FALSE(Auth::user());
    ASSERT_EQ(resets.count(), 1);
    EXPECT_EQ(resets.at(0).at(1).toUrl(), Shell::screenUrl(QStringLiteral("LoginScreen")));
    // A missing value would read as false too, so this only rules out that the login screen is
    // told it is the first opening.
    EXPECT_FALSE(resets.at(0).at(2).toMap().value(QStringLiteral("firstOpen")).toBool());
}

TEST_F(HomeStateTest, ScreensOpenedFromHomeReloadItWhenTheyClose) {
    Shell::instance().setNavigatorReady(true);
    QSignalSpy pushes(&Shell::instance(), &Shell::pushRequested);
    HomeState home;
    // The pushed signal carries the page's id, its address and its properties, in that order; the
    // id is what reports the closing below.
    home.openEntry(QStringLiteral("stock"));
    ASSERT_EQ(pushes.count(), 1);
    EXPECT_EQ(pushes.at(0).at(2).toMap().value(QStringLiteral("title")).toString(),
              QStringLiteral("Stock"));
    catalogue();
    // Saving products does not by itself reload the cards; the close of the page does.
    EXPECT_EQ(home.cards()->rowCount(), 0);
    Shell::instance().pageClosed(pushes.at(0).at(0).toInt(), QVariant());
    Shell::instance().setNavigatorReady(false);
    EXPECT_EQ(home.cards()->rowCount(), 3);
}

// The key to open and what must then be pushed. Title and kind are not looked at when no screen is
// expected.
struct EntryCase {
    const char* key;
    const char* screen;  // nullptr: nothing opens
    const char* title;
    const char* kind;
};

class Entries : public HomeStateTest, public ::testing::WithParamInterface<EntryCase> {};

// Entries open by their key; a label, an unknown key or an entry this user may not open
// opens nothing.
TEST_P(Entries, OpenByKeyWhereTheUserMay) {
    // The user may sell and enter expenses but not open stock, so "stock" is a known key that is
    // refused.
    Auth::setUser(staff({"sale", "expense"}));
    Shell::instance().setNavigatorReady(true);
    QSignalSpy pushes(&Shell::instance(), &Shell::pushRequested);
    HomeState home;
    home.openEntry(QString::fromUtf8(GetParam().key));
    Shell::instance().setNavigatorReady(false);
    if (!GetParam().screen) {
        EXPECT_EQ(pushes.count(), 0);
        return;
    }
    ASSERT_EQ(pushes.count(), 1);
    const QVariantMap properties = pushes.at(0).at(2).toMap();
    EXPECT_EQ(pushes.at(0).at(1).toUrl(), Shell::screenUrl(QString::fromUtf8(GetParam().screen)));
    EXPECT_EQ(properties.value(QStringLiteral("title")).toString(),
              QString::fromUtf8(GetParam().title));
    // A screen pushed without a kind reads as empty text here, which is what the New Bill case
    // expects.
    EXPECT_EQ(properties.value(QStringLiteral("kind")).toString(),
              QString::fromUtf8(GetParam().kind));
}

// "New Bill" is the label of "newSale" and must not work as a key. "home" is in the bottom bar,
// but it is the screen already showing, so it opens nothing.
INSTANTIATE_TEST_SUITE_P(Keys, Entries,
                         ::testing::Values(EntryCase{"newSale", "NewSaleScreen", "New Bill", ""},
                                           EntryCase{"expense", "ExpensesScreen", "Expense",
                                                     "expense"},
                                           EntryCase{"New Bill", nullptr, nullptr, nullptr},
                                           EntryCase{"stock", nullptr, nullptr, nullptr},
                                           EntryCase{"home", nullptr, nullptr, nullptr}));

TEST_F(HomeStateTest, MenuRowsCarryTheirKeysAndTheOrdersBadge) {
    Db::transaction([](Db::Txn& txn) {
        Record order = Record::object();
        order["status"] = "new";
        Db::put(txn, Db::orders, std::nullopt, order);
    });
    Auth::setUser(staff({"sale"}));
    HomeState home;
    EXPECT_EQ(column(*home.menu(), "key"), (QStringList{"newSale", "bills", "orders"}));
    EXPECT_EQ(column(*home.menu(), "badge"), (QStringList{"", "", "1 new"}));
    EXPECT_EQ(column(*home.quickBar(), "key"), (QStringList{"home", "newSale", "bills"}));
    // Only Home is marked as the current place.
    EXPECT_EQ(column(*home.quickBar(), "current"), (QStringList{"true", "false", "false"}));

    QSignalSpy resets(home.menu(), &QAbstractItemModel::modelReset);
    QSignalSpy changes(home.menu(), &QAbstractItemModel::dataChanged);
    // A second new order moves the badge from "1 new" to "2 new" while keys and labels stay the
    // same, so the next load has one row to change.
    Db::transaction([](Db::Txn& txn) {
        Record order = Record::object();
        order["status"] = "new";
        Db::put(txn, Db::orders, std::nullopt, order);
    });
    home.load();
    EXPECT_EQ(column(*home.menu(), "badge"), (QStringList{"", "", "2 new"}));
    EXPECT_EQ(resets.count(), 0) << "a new badge changes its row only";
    EXPECT_EQ(changes.count(), 1);
}

TEST_F(HomeStateTest, AFailedLoadKeepsTheCatalogueAndSaysSo) {
    catalogue();
    HomeState home;
    QSignalSpy toasts(&Shell::instance(), &Shell::toastChanged);
    // A failed open also leaves the earlier database closed, so the load that follows has nothing
    // to read from.
    EXPECT_ANY_THROW(Db::open(m_dir.path()));  // a folder is no database: nothing is open
    home.load();
    ASSERT_EQ(toasts.count(), 1);
    EXPECT_EQ(Shell::instance().toastText(),
              QStringLiteral("Could not load the catalogue. Try again."));
    // The cards from the last good load are still there, not an empty list.
    EXPECT_EQ(names(home), (QStringList{"Jeans", "Kurta", "polo shirt"}));
}

}  // namespace
