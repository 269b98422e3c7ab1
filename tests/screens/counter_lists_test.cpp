// The counter's other screens as their states drive them: the item search, the camera reader
// fed with a printed label, the bills list with its search, the bill view's actions, and the
// online orders with "Make bill".
#include <QAbstractItemModelTester>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QPdfDocument>
#include <QSignalSpy>
#include <QTest>
#include <QUrlQuery>

#include "backup/vault.h"
#include "documents/pdfs/pdfs.h"
#include "kit/shell.h"
#include "navigator.h"
#include "orders/online_orders_state.h"
#include "sales/bill_draft.h"
#include "sales/links.h"
#include "sales/sale_record.h"
#include "sales/sale_view_state.h"
#include "sales/sales_list_state.h"
#include "sales/scan_state.h"
#include "sales/variant_picker_state.h"
#include "stock/products.h"
#include "store/settings.h"
#include "test_support.h"

namespace {

QStringList column(const QAbstractItemModel& model, const char* role) {
    QStringList out;
    const int key = model.roleNames().key(role);
    for (int row = 0; row < model.rowCount(); ++row)
        out.push_back(model.data(model.index(row, 0), key).toString());
    return out;
}

QString toast() {
    return Shell::instance().toastText();
}

Record staff(std::initializer_list<const char*> perms) {
    Record user = Record::object();
    user["id"] = 9;
    user["username"] = "meena";
    user["name"] = "Meena";
    user["role"] = "staff";
    user["perms"] = Record::object();
    for (const char* perm : perms)
        user["perms"][perm] = true;
    return user;
}

class CounterLists : public FreshDb {
protected:
    void SetUp() override {
        FreshDb::SetUp();
        Auth::setUser(std::nullopt);
        Shell::instance().toast(QString());
        m_keys =
            fx::shop(R"({"name":"Polo Shirt","category":"Shirts","brand":"Kavi Looms"})",
                     {R"({"size":"M","color":"Red","qty":3,"salePrice":799,"barcode":"4400011"})",
                      R"({"qty":2,"salePrice":799,"barcode":"4400012"})"});
        fx::shop(R"({"name":"Slim Jeans","category":"Jeans"})",
                 {R"({"size":"32","qty":5,"salePrice":1999,"barcode":"4400021"})"});
    }
    void TearDown() override {
        Auth::setUser(std::nullopt);
        FreshDb::TearDown();
    }
    // A bill of one piece of the first variant for this customer, saved now.
    Record bill(const char* name, const char* phone) {
        BillDraft draft(QString::fromUtf8(name), QString::fromUtf8(phone));
        draft.addByBarcode(QStringLiteral("4400011"));
        return *draft.save();
    }
    std::vector<std::int64_t> m_keys;
};

// The search matches name, category, brand, size, colour and barcode as one types, changing
// rows in place; no match shows the message; a row picks its variant.
TEST_F(CounterLists, ThePickerFiltersAsOneTypes) {
    Db::transaction([](Db::Txn& txn) {
        Record orphan = Record::object();
        orphan["productId"] = 77;
        orphan["barcode"] = "999";
        Db::put(txn, Db::variants, std::nullopt, orphan);
    });
    VariantPickerState picker;
    QAbstractItemModelTester tester(picker.rows());
    EXPECT_EQ(column(*picker.rows(), "detail"),
              (QStringList{"Size: M  Color: Red  Stock: 3", "Size: -  Color: -  Stock: 2",
                           "Size: 32  Color: -  Stock: 5"}))
        << "a variant whose product is gone is left out";
    QSignalSpy resets(picker.rows(), &QAbstractItemModel::modelReset);
    struct Case {
        const char* search;
        int rows;
    };
    for (const Case& c : {Case{"KAVI", 2}, Case{"shirts red", 0}, Case{"red", 1},
                          Case{"4400021", 1}, Case{"32", 1}, Case{"", 3}}) {
        picker.setSearch(QString::fromUtf8(c.search));
        EXPECT_EQ(picker.rows()->rowCount(), c.rows) << c.search;
    }
    EXPECT_EQ(resets.count(), 0) << "a keystroke filters, it does not reload";
    picker.setSearch(QStringLiteral("zz"));
    EXPECT_EQ(picker.emptyText(), QStringLiteral("No items found. Add a product in Stock first."));

    Navigator shell;
    QSignalSpy closes(&Shell::instance(), &Shell::closeRequested);
    picker.setSearch(QStringLiteral("jeans"));
    picker.pick(0);
    ASSERT_EQ(closes.count(), 1);
    EXPECT_EQ(closes.at(0).at(0).toInt(), 3);
}

// The camera reader, fed a picture of a label that our own label sheet prints, reads its code
// and ends once; a second picture or a typed code after it changes nothing.
TEST_F(CounterLists, TheCameraReadsAPrintedLabelOnce) {
    Record variant = Db::joined(Db::variantsWithProduct().at(0));
    const QByteArray pdf = pdfs::buildLabelsPdf({{variant, *variant.find("product"), 1}});
    QBuffer buffer;
    buffer.setData(pdf);
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument document;
    document.load(&buffer);
    ASSERT_GT(document.pageCount(), 0);
    const QSizeF points = document.pagePointSize(0);
    QImage picture = document.render(0, (points * 3).toSize());
    ASSERT_FALSE(picture.isNull());
    // A photo of paper: the label on a white page, not a transparent one.
    QImage paper(picture.size(), QImage::Format_RGB32);
    paper.fill(Qt::white);
    QPainter(&paper).drawImage(0, 0, picture);

    EXPECT_EQ(ScanState::decode(QImage(640, 480, QImage::Format_RGB32)), QString());
    ScanState scan;
    EXPECT_FALSE(scan.cameraReady()) << "this machine has no camera";
    EXPECT_EQ(scan.cameraMessage(),
              QStringLiteral("Could not open the camera. Type the barcode number below, or use "
                             "a USB/Bluetooth scanner."));
    QSignalSpy ended(&scan, &ScanState::ended);
    scan.takeFrame(paper);
    QTRY_COMPARE(ended.count(), 1);
    EXPECT_EQ(ended.at(0).at(0).toString(), QStringLiteral("4400011"));
    scan.takeFrame(paper);
    scan.submit(QStringLiteral("123"));
    QTest::qWait(200);
    EXPECT_EQ(ended.count(), 1);
}

// The typed field: blanks around the code go, a blank entry does nothing.
TEST_F(CounterLists, ATypedCodeIsTrimmed) {
    ScanState scan;
    QSignalSpy ended(&scan, &ScanState::ended);
    scan.submit(QStringLiteral("   "));
    scan.submit(QStringLiteral("  2000123 "));
    ASSERT_EQ(ended.count(), 1);
    EXPECT_EQ(ended.at(0).at(0).toString(), QStringLiteral("2000123"));
}

// The list's search: digits of a mobile, a bill number in small letters; the count and the
// total follow the shown bills; rows change in place; an empty period says so.
TEST_F(CounterLists, TheBillsListSearchesWhatItLoaded) {
    for (int i = 1; i <= 11; ++i, Clock::advance(60'000))
        bill(i == 2 ? "Asha Rao" : "Ravi", i == 2 ? "9876543210" : "9000000000");
    SalesListState list;
    QAbstractItemModelTester tester(list.rows());
    EXPECT_EQ(list.countText(), QStringLiteral("11 bills"));
    EXPECT_EQ(column(*list.rows(), "title").value(0), QStringLiteral("INV-11  Ravi"))
        << "newest first";
    EXPECT_EQ(column(*list.rows(), "detail").value(0),
              QStringLiteral("05 Mar 2025, 04:17 PM \u2022 Cash \u2022 1 items"));
    QSignalSpy resets(list.rows(), &QAbstractItemModel::modelReset);
    list.setSearch(QStringLiteral("6543"));
    EXPECT_EQ(column(*list.rows(), "title"), QStringList{"INV-2  Asha Rao"});
    EXPECT_EQ(list.totalText(), QStringLiteral("\u20B9799.00"));
    list.setSearch(QStringLiteral("inv-1"));
    EXPECT_EQ(column(*list.rows(), "title"),
              (QStringList{"INV-11  Ravi", "INV-10  Ravi", "INV-1  Ravi"}));
    EXPECT_EQ(list.countText(), QStringLiteral("3 bills"));
    EXPECT_EQ(resets.count(), 0);

    list.range()->chooseThisMonth();
    EXPECT_EQ(list.countText(), QStringLiteral("3 bills")) << "the search stays";
    Clock::setForTests(QDateTime(QDate(2025, 3, 6), QTime(9, 0)));
    list.range()->chooseToday();
    EXPECT_EQ(list.countText(), QStringLiteral("0 bills"));
    EXPECT_EQ(list.totalText(), QStringLiteral("\u20B90.00"));
    EXPECT_EQ(list.emptyText(), QStringLiteral("No bills for these dates"));
}

// A bill saved on another device of the shop shows after sync raises the tick.
TEST_F(CounterLists, TheListFollowsSync) {
    SalesListState list;
    EXPECT_EQ(list.countText(), QStringLiteral("0 bills"));
    bill("Asha Rao", "9876543210");
    Db::tick().raise();
    EXPECT_EQ(list.countText(), QStringLiteral("1 bills"));
}

// The bill view: its title and file name; deleting asks first, then puts the stock back and
// closes; a user without the right sees no delete.
TEST_F(CounterLists, TheBillViewDeletesOnlyWhenAskedAndAllowed) {
    struct Name {
        const char* invoiceNo;
        const char* file;
    };
    for (const Name& n : {Name{"INV-3-15", "Bill_INV-3-15.pdf"}, Name{"A/7 b", "Bill_A_7_b.pdf"},
                          Name{"№5", "Bill__5.pdf"}}) {
        Record sale = Record::object();
        sale["invoiceNo"] = n.invoiceNo;
        EXPECT_EQ(SaleViewState::fileNameOf(sale), QString::fromUtf8(n.file));
    }
    const Record saved = bill("Asha Rao", "9876543210");
    EXPECT_EQ(fx::stockOf(m_keys[0]), 2);
    Auth::setUser(staff({"sale"}));
    SaleViewState view;
    view.setSale(saleToVariant(saved));
    EXPECT_EQ(view.title(), QStringLiteral("Bill INV-1"));
    EXPECT_FALSE(view.canDelete());

    Auth::setUser(staff({"sale", "sale_edit"}));
    SaleViewState allowed;
    allowed.setSale(saleToVariant(saved));
    EXPECT_TRUE(allowed.canDelete());
    Navigator shell;
    allowed.deleteBill();
    shell.answer(false);
    EXPECT_EQ(Db::all(Db::sales).size(), 1u);
    QSignalSpy closes(&Shell::instance(), &Shell::closeRequested);
    allowed.deleteBill();
    EXPECT_EQ(shell.questions.count(), 1);
    EXPECT_EQ(shell.questions.at(0).at(1).toString(), QStringLiteral("Delete bill?"));
    EXPECT_EQ(shell.questions.at(0).at(2).toString(),
              QStringLiteral("The items will be added back to stock."));
    shell.answer(true);
    EXPECT_TRUE(Db::all(Db::sales).empty());
    EXPECT_EQ(fx::stockOf(m_keys[0]), 3);
    EXPECT_EQ(closes.count(), 1);
}

// "Send on WhatsApp": offered only with a customer mobile; a number that is no Indian mobile is
// refused and nothing happens; else the bill's PDF lands in the data folder's "bills", the chat
// opens with the message, then the folder, in that order through the system's URL handler.
TEST_F(CounterLists, WhatsAppSendsTheBillToAValidMobileOnly) {
    Vault::start(m_dir.filePath(QStringLiteral("Documents/ZELMAR")));
    Db::saveSettings(Record{{"shopName", "Zelmar & Sons"}});
    std::vector<QUrl> opened;
    bool handled = true;
    links::setOpener([&](const QUrl& link) {
        opened.push_back(link);
        return handled;
    });
    const QString folder = m_dir.filePath(QStringLiteral("Documents/ZELMAR/bills"));

    SaleViewState none;
    none.setSale(saleToVariant(bill("Walk-in", "")));
    EXPECT_FALSE(none.canShare());

    SaleViewState wrong;
    wrong.setSale(saleToVariant(bill("Ravi", "12345 67890")));
    ASSERT_TRUE(wrong.canShare());
    wrong.sendOnWhatsApp();
    EXPECT_EQ(toast(), QStringLiteral("Cannot send on WhatsApp: \"12345 67890\" is not an Indian "
                                      "mobile number (10 digits starting with 6, 7, 8 or 9)"));
    EXPECT_TRUE(opened.empty());
    EXPECT_FALSE(QDir(folder).exists());

    SaleViewState view;
    view.setSale(saleToVariant(bill("Asha Rao", "+91 98765-43210")));
    view.sendOnWhatsApp();
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[0].toString(QUrl::FullyEncoded).left(39),
              QStringLiteral("https://wa.me/919876543210?text=Zelmar%"));
    EXPECT_EQ(QUrlQuery(opened[0]).queryItemValue(QStringLiteral("text"), QUrl::FullyDecoded),
              QStringLiteral("Zelmar & Sons\nBill INV-3 of 05 Mar 2025\nTotal: \u20B9799.00\n"
                             "Thank you for shopping with us"));
    EXPECT_EQ(opened[1], QUrl::fromLocalFile(folder));
    QFile saved(QDir(folder).filePath(QStringLiteral("Bill_INV-3.pdf")));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_TRUE(saved.readAll().startsWith("%PDF"));
    EXPECT_EQ(toast(), QStringLiteral("Saved Bill_INV-3.pdf in Documents \u203A ZELMAR \u203A "
                                      "bills. Attach it in the chat."));

    // A system without a handler for the link: the file is kept and the toast says where.
    opened.clear();
    handled = false;
    view.sendOnWhatsApp();
    EXPECT_EQ(opened.size(), 1u) << "no folder opened after a chat that could not open";
    EXPECT_TRUE(toast().startsWith(QStringLiteral("No program to open WhatsApp links was found.")));
    links::setOpener(nullptr);
}

class OnlineOrders : public CounterLists {
protected:
    std::int64_t order(const char* status, const char* at, std::vector<std::int64_t> variants) {
        return Db::transaction([&](Db::Txn& txn) {
            Record o = Record::object();
            o["status"] = status;
            o["name"] = "Asha Rao";
            o["phone"] = "9876543210";
            o["address"] = "12 Lake Road";
            o["at"] = at;
            o["total"] = 1598;
            o["items"] = Record::array();
            for (const std::int64_t v : variants)
                o["items"].push_back({{"variantId", v},
                                      {"name", "Polo Shirt"},
                                      {"size", "M"},
                                      {"color", "Red"},
                                      {"qty", 2},
                                      {"price", 799}});
            return Db::put(txn, Db::orders, std::nullopt, o);
        });
    }
};

// New orders come first whatever their dates, and open out; the cards' lines.
TEST_F(OnlineOrders, NewOrdersComeFirst) {
    order("billed", "2025-03-05T10:00:00.000", {m_keys[0]});
    order("new", "2025-03-01T10:00:00.000", {m_keys[0]});
    order("cancelled", "2025-03-04T10:00:00.000", {m_keys[0]});
    order("new", "2025-03-02T10:00:00.000", {m_keys[0]});
    Auth::setUser(staff({"sale"}));
    OnlineOrdersState orders;
    EXPECT_EQ(column(*orders.orders(), "heading"),
              (QStringList{"W-4  \u2022  Asha Rao", "W-2  \u2022  Asha Rao",
                           "W-1  \u2022  Asha Rao", "W-3  \u2022  Asha Rao"}));
    EXPECT_EQ(column(*orders.orders(), "expanded"),
              (QStringList{"true", "true", "false", "false"}));
    EXPECT_EQ(column(*orders.orders(), "summary").value(0),
              QStringLiteral("\u20B91,598.00  \u2022  02 Mar 2025, 10:00 AM"));
    EXPECT_EQ(column(*orders.orders(), "details").value(0),
              QStringLiteral("Mobile: 9876543210\nAddress: 12 Lake Road"));
    EXPECT_EQ(column(*orders.orders(), "itemAmounts").value(0), QStringLiteral("2 x \u20B9799.00"));
    EXPECT_TRUE(orders.canAct());
    Auth::setUser(staff({"stock"}));
    EXPECT_FALSE(OnlineOrdersState().canAct()) << "no buttons without sale";
}

// "Make bill": a deleted variant is left out and named; every one deleted opens nothing and the
// order stays new; the saved bill marks the order billed with its number.
TEST_F(OnlineOrders, MakeBillOpensTheBillAndMarksTheOrder) {
    Auth::setUser(staff({"sale"}));
    Db::transaction([&](Db::Txn& txn) { Db::del(txn, Db::variants, m_keys[1]); });
    order("new", "2025-03-05T10:00:00.000", {m_keys[1]});
    const auto both = order("new", "2025-03-05T11:00:00.000", {m_keys[0], m_keys[1]});
    OnlineOrdersState orders;
    Navigator shell;
    orders.makeBill(1);
    EXPECT_EQ(toast(), QStringLiteral("These products are no longer in stock records"));
    EXPECT_EQ(shell.pushes.count(), 0);

    orders.makeBill(0);
    EXPECT_EQ(toast(), QStringLiteral("Not found any more, left out: Polo Shirt M"));
    ASSERT_EQ(shell.pushes.count(), 1);
    const QVariantMap opened = shell.pushes.at(0).at(2).toMap();
    EXPECT_EQ(shell.pushes.at(0).at(1).toUrl(), Shell::screenUrl(QStringLiteral("NewSaleScreen")));
    EXPECT_EQ(opened.value(QStringLiteral("customerName")).toString(), QStringLiteral("Asha Rao"));
    EXPECT_EQ(opened.value(QStringLiteral("customerNumber")).toString(),
              QStringLiteral("9876543210"));
    const QVariantList lines = opened.value(QStringLiteral("startLines")).toList();
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines[0].toMap().value(QStringLiteral("qty")).toInt(), 2);

    shell.closeLast(QVariant());  // left without saving
    EXPECT_EQ((*Db::get(Db::orders, both))["status"], "new");
    orders.makeBill(0);
    shell.closeLast(QVariantMap{{QStringLiteral("invoiceNo"), QStringLiteral("INV-7")}});
    const Record marked = *Db::get(Db::orders, both);
    EXPECT_EQ(marked["status"], "billed");
    EXPECT_EQ(marked["invoiceNo"], "INV-7");
    EXPECT_EQ(marked["doneBy"], "Meena");
    EXPECT_EQ(column(*orders.orders(), "stateLine").value(1),
              QStringLiteral("Billed INV-7 by Meena"));

    orders.cancelOrder(0);
    shell.answer(true);
    EXPECT_EQ((*Db::get(Db::orders, both - 1))["status"], "cancelled");
}

// With no orders, the message says whether the online shop is on.
TEST_F(OnlineOrders, EmptyTextFollowsTheShopSwitch) {
    EXPECT_EQ(OnlineOrdersState().emptyText(),
              QStringLiteral("The online shop is off. Turn it on in Settings > Online shop."));
    Record on = Record::object();
    on["storeOn"] = true;
    Db::saveSettings(on);
    EXPECT_EQ(OnlineOrdersState().emptyText(),
              QStringLiteral("No online orders yet. They show here when a customer orders from "
                             "the shop page."));
}

}  // namespace
