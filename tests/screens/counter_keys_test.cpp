// The counter by keyboard alone, in the real ShopApp window: log in, F2, scan three codes (one
// twice), give a line a discount in the edit dialog, add the customer, Ctrl+S, the bill view
// printed with Ctrl+P, back, and the bill found again in the bills list by a part of the
// customer's mobile; and the bill view's e-way bill form opened, filled in and left by keys.
#include <QFile>
#include <QImage>
#include <QPrinter>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <ostream>

#include "auth_support.h"
#include "backup/vault.h"
#include "doc_tools.h"
#include "kit/printing.h"
#include "kit/shell.h"
#include "qml_warnings.h"
#include "sales/cart.h"
#include "sales/held_bills.h"
#include "shop_window.h"
#include "store/settings.h"
#include "test_support.h"

static void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace {

class CounterKeys : public FreshDb {
protected:
    void SetUp() override {
        FreshDb::SetUp();
        Cart::clear();
        // The data-folder question of the first start was answered long ago.
        Vault::start(m_dir.filePath(QStringLiteral("Documents/ZELMAR")));
        Vault::turnOn();
        Vault::turnOff();
        fx::shop(R"({"name":"Polo Shirt","gst":5})",
                 {R"({"qty":3,"salePrice":799,"size":"M","barcode":"4400011"})"});
        fx::shop(R"({"name":"Slim Jeans","gst":12})",
                 {R"({"qty":5,"salePrice":1999,"size":"32","barcode":"4400021"})"});
        fx::shop(R"({"name":"Printed Dupatta","gst":5})",
                 {R"({"qty":1,"salePrice":549,"barcode":"4400031"})"});
        m_window = openShopWindow(m_engine);
        ASSERT_NE(m_window, nullptr);
        ASSERT_TRUE(waitFor("LoginScreen"));
    }
    void TearDown() override {
        Cart::clear();
        Auth::setUser(std::nullopt);
        FreshDb::TearDown();
    }

    QQuickItem* stack() const {
        for (QQuickItem* item : m_window->findChildren<QQuickItem*>())
            if (item->inherits("QQuickStackView")) return item;
        return nullptr;
    }
    QQuickItem* top() const { return stack()->property("currentItem").value<QQuickItem*>(); }
    // The top page is the named screen and the navigator has settled.
    bool waitFor(const char* screen) {
        return QTest::qWaitFor([&] {
            QQuickItem* page = top();
            return page && !stack()->property("busy").toBool() &&
                   QString::fromLatin1(page->metaObject()->className())
                       .startsWith(QLatin1String(screen) + QLatin1Char('_'));
        });
    }
    // What holds the keyboard: a field's name, else a control's tooltip or text.
    QString focused() const {
        QQuickItem* item = m_window->activeFocusItem();
        if (!item) return QStringLiteral("(nothing)");
        if (!item->objectName().isEmpty()) return QLatin1Char('[') + item->objectName() + ']';
        for (const char* name : {"tip", "text", "label"}) {
            const QString text = item->property(name).toString();
            if (!text.isEmpty()) return text;
        }
        for (QQuickItem* up = item->parentItem(); up; up = up->parentItem())
            if (const QString label = up->property("label").toString(); !label.isEmpty())
                return QLatin1Char('[') + label + ']';
        return QString::fromLatin1(item->metaObject()->className());
    }
    void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(m_window, static_cast<Qt::Key>(key), modifiers);
        QTest::qWait(20);
    }
    void type(const QString& text) {
        for (const QChar c : text)
            QTest::keyClick(m_window, c.toLatin1());
        QTest::qWait(20);
    }
    // Tab until the named stop holds the keyboard; the stops passed on the way when it never
    // came.
    ::testing::AssertionResult tabTo(const QString& stop) {
        QStringList passed;
        for (int i = 0; i < 40; ++i) {
            if (focused() == stop) return ::testing::AssertionSuccess();
            passed.push_back(focused());
            press(Qt::Key_Tab);
        }
        return ::testing::AssertionFailure() << passed.join(QStringLiteral(" | ")).toStdString();
    }

    // Ctrl+P once the preview has its pages, printed through the print seam into a PDF file
    // under the test's folder; its text comes back in `text`.
    ::testing::AssertionResult printedByCtrlP(QObject* preview, const QString& file,
                                              QString& text) {
        if (!QTest::qWaitFor([&] { return preview->property("status").toInt() == 2; }))
            return ::testing::AssertionFailure() << "the preview never showed its pages";
        const QString printed = m_dir.filePath(file);
        printing::setPrinterChooser([&](QPrinter& printer) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(printed);
            return true;
        });
        press(Qt::Key_P, Qt::ControlModifier);
        const bool written =
            QTest::qWaitFor([&] { return QFile::exists(printed); }, 10000) &&
            QTest::qWaitFor([&] { return !preview->property("busy").toBool(); }, 10000);
        printing::setPrinterChooser(nullptr);
        if (!written)
            return ::testing::AssertionFailure() << "nothing printed to " << file.toStdString();
        text = docs::pdfText(printed);
        return ::testing::AssertionSuccess();
    }

    // Logged in as the owner, F2 from the home screen: a new bill with the barcode field ready.
    ::testing::AssertionResult ownerOnANewBill() {
        auth_test::actAsOwner();
        Shell::instance().replace(QStringLiteral("HomeScreen"), {});
        if (!waitFor("HomeScreen")) return ::testing::AssertionFailure() << "no home screen";
        press(Qt::Key_F2);
        if (!waitFor("NewSaleScreen")) return ::testing::AssertionFailure() << "no new bill";
        if (!QTest::qWaitFor([&] { return focused() == QLatin1String("[barcode]"); }))
            return ::testing::AssertionFailure()
                   << "the keyboard is on " << focused().toStdString();
        return ::testing::AssertionSuccess();
    }

    QmlWarnings m_warnings;
    QQmlApplicationEngine m_engine;
    QQuickWindow* m_window = nullptr;
};

// Tab walks the new bill in reading order: the barcode row, each card and its remove button, the
// customer, the payment chips, the save button, and the bar's back arrow last; Backtab the
// other way round.
TEST_F(CounterKeys, TabWalksTheBillInReadingOrder) {
    ASSERT_TRUE(ownerOnANewBill());
    type(QStringLiteral("4400021"));
    press(Qt::Key_Return);
    QStringList forth{focused()};
    for (int i = 0; i < 20; ++i) {
        press(Qt::Key_Tab);
        if (focused() == forth.constFirst()) break;
        forth.push_back(focused());
    }
    EXPECT_EQ(forth.join(QStringLiteral(" | ")).toStdString(),
              "[barcode] | Scan with camera | Search by name (F3) | Slim Jeans  32  | "
              "One less (Delete) | Customer details (optional) | Cash | UPI | Card | Credit | "
              "Save Bill  \u20B91,999.00 | Back (Esc) | Hold");
    // Backtab from the barcode field: the same stops from the last to the second.
    QStringList back{focused()};
    for (int i = 0; i < 20; ++i) {
        press(Qt::Key_Backtab);
        if (focused() == back.constFirst()) break;
        back.insert(1, focused());
    }
    EXPECT_EQ(back, forth);
    EXPECT_EQ(QmlWarnings::text().toStdString(), "");
}

TEST_F(CounterKeys, ABillFromScanToTheBillsList) {
    type(QStringLiteral("tamsel"));
    press(Qt::Key_Tab);
    type(QStringLiteral("zelmar1234"));
    press(Qt::Key_Return);
    ASSERT_TRUE(waitFor("RecoveryEmailScreen"));
    press(Qt::Key_Escape);
    ASSERT_TRUE(waitFor("HomeScreen"));

    press(Qt::Key_F2);
    ASSERT_TRUE(waitFor("NewSaleScreen"));
    QTRY_COMPARE(focused(), QStringLiteral("[barcode]"));
    for (const char* code : {"4400011", "4400021", "4400011", "4400031"}) {
        type(QString::fromLatin1(code));
        press(Qt::Key_Return);
    }
    QObject* bill = top()->property("bill").value<QObject*>();
    ASSERT_NE(bill, nullptr);
    const auto* lines = bill->property("lines").value<QAbstractItemModel*>();
    ASSERT_EQ(lines->rowCount(), 3);
    EXPECT_EQ(focused(), QStringLiteral("[barcode]")) << "ready for the next scan";

    // The first card, its edit dialog, the discount field; Enter is OK.
    ASSERT_TRUE(tabTo(QStringLiteral("Polo Shirt  M ")));
    press(Qt::Key_Return);
    QTRY_COMPARE(focused(), QStringLiteral("[Qty]"));
    press(Qt::Key_Tab);
    press(Qt::Key_Tab);
    ASSERT_EQ(focused(), QStringLiteral("[Discount %]"));
    press(Qt::Key_A, Qt::ControlModifier);
    type(QStringLiteral("10"));
    press(Qt::Key_Return);
    QTRY_COMPARE(focused(), QStringLiteral("[barcode]"));
    EXPECT_EQ(lines->data(lines->index(0, 0), Qt::UserRole + 2).toString(),
              QStringLiteral("2 x \u20B9799.00  (-10%)   GST 5%"));

    // Escape closes the dialog, and only the dialog; F3 opens the item search, Escape leaves it.
    ASSERT_TRUE(tabTo(QStringLiteral("Slim Jeans  32 ")));
    press(Qt::Key_Return);
    QTRY_COMPARE(focused(), QStringLiteral("[Qty]"));
    press(Qt::Key_Escape);
    QTRY_COMPARE(focused(), QStringLiteral("[barcode]"));
    ASSERT_TRUE(waitFor("NewSaleScreen"));
    press(Qt::Key_F3);
    ASSERT_TRUE(waitFor("VariantPicker"));
    QTRY_COMPARE(focused(), QStringLiteral("[search]"));
    press(Qt::Key_Escape);
    ASSERT_TRUE(waitFor("NewSaleScreen"));
    QTRY_COMPARE(focused(), QStringLiteral("[barcode]"));
    EXPECT_EQ(lines->rowCount(), 3);

    // A code typed while a button holds the keyboard still lands in the barcode field.
    press(Qt::Key_Tab);
    ASSERT_EQ(focused(), QStringLiteral("Scan with camera"));
    type(QStringLiteral("4400031"));
    press(Qt::Key_Return);
    QTest::qWait(300);
    ASSERT_TRUE(waitFor("NewSaleScreen")) << "the scanner's Enter pressed the camera button";
    EXPECT_EQ(lines->data(lines->index(2, 0), Qt::UserRole + 2).toString().left(1),
              QStringLiteral("2"));
    QTRY_COMPARE(focused(), QStringLiteral("[barcode]"));

    ASSERT_TRUE(tabTo(QStringLiteral("Customer details (optional)")));
    press(Qt::Key_Return);
    press(Qt::Key_Tab);
    ASSERT_EQ(focused(), QStringLiteral("[Customer name]"));
    type(QStringLiteral("Asha Rao"));
    press(Qt::Key_Tab);
    type(QStringLiteral("9876543210"));

    press(Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(waitFor("SaleViewScreen"));
    EXPECT_EQ(top()->property("title").toString(), QStringLiteral("Bill INV-1"));
    const auto sales = Db::all(Db::sales);
    ASSERT_EQ(sales.size(), 1u);
    // 2 × 799 less 10 %, 1,999 and 2 × 549, rounded to the rupee.
    EXPECT_EQ(numberField(sales[0], "grandTotal"), 4535);
    EXPECT_EQ(sales[0]["customerPhone"], "9876543210");

    // Ctrl+P prints the bill, here into a PDF file through the print seam, and the total reads
    // back from it.
    QString text;
    ASSERT_TRUE(printedByCtrlP(
        top()->property("view").value<QObject*>()->property("preview").value<QObject*>(),
        QStringLiteral("printed.pdf"), text));
    EXPECT_TRUE(text.contains(QStringLiteral("Rs. 4535.00"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("INV-1"))) << text.toStdString();

    press(Qt::Key_Escape);
    ASSERT_TRUE(waitFor("HomeScreen")) << "back to the screen that opened the bill";
    ASSERT_TRUE(tabTo(QStringLiteral("Sale Bills")));
    press(Qt::Key_Return);
    ASSERT_TRUE(waitFor("SalesListScreen"));
    QTRY_COMPARE(focused(), QStringLiteral("[search]"));
    type(QStringLiteral("6543"));
    const auto* bills =
        top()->property("list").value<QObject*>()->property("rows").value<QAbstractItemModel*>();
    ASSERT_EQ(bills->rowCount(), 1);
    EXPECT_EQ(bills->data(bills->index(0, 0), Qt::UserRole + 1).toString(),
              QStringLiteral("INV-1  Asha Rao"));
    EXPECT_EQ(QmlWarnings::text().toStdString(), "");
}

// With a UPI ID, the "UPI" chip opens the QR code for the bill's total: the window as the
// customer sees it reads back as the payment link; Escape closes only the dialog.
TEST_F(CounterKeys, TheUpiChipShowsTheCodeToScan) {
    Db::saveSettings(Record{{"upiId", "zelmar@okbank"}, {"upiName", "Zelmar Clothing"}});
    ASSERT_TRUE(ownerOnANewBill());
    type(QStringLiteral("4400021"));
    press(Qt::Key_Return);
    ASSERT_TRUE(tabTo(QStringLiteral("UPI")));
    press(Qt::Key_Space);
    QTRY_COMPARE(focused(), QStringLiteral("Close"));
    QQuickItem* qr = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        for (QQuickItem* item : m_window->findChildren<QQuickItem*>())
            if (item->objectName() == QLatin1String("upiQr") &&
                item->property("status").toInt() == 1)
                qr = item;
        return qr && qr->height() > 100;
    })) << (qr ? qr->height() : -1)
        << " " << m_window->height();
    QTest::qWait(300);  // the dialog's opening motion ends
    EXPECT_EQ(docs::readQr(m_window->grabWindow()),
              "upi://pay?pa=zelmar@okbank&pn=Zelmar%20Clothing&am=1999.00&cu=INR");
    press(Qt::Key_Escape);
    QTRY_COMPARE(focused(), QStringLiteral("[barcode]"));
    EXPECT_TRUE(waitFor("NewSaleScreen"));
    EXPECT_EQ(QmlWarnings::text().toStdString(), "");
}

// Two customers at once, by keys alone: Asha's bill is held with F4, the next customer's bill
// is made and saved, a third is held and discarded from the list, and Asha's comes back with F6
// and Enter and is saved. The bills are numbered in the order they were saved.
TEST_F(CounterKeys, AHeldBillComesBackAndIsNumberedWhenSaved) {
    ASSERT_TRUE(ownerOnANewBill());
    QObject* bill = top()->property("bill").value<QObject*>();
    for (const char* code : {"4400011", "4400011"}) {
        type(QString::fromLatin1(code));
        press(Qt::Key_Return);
    }
    ASSERT_TRUE(tabTo(QStringLiteral("Customer details (optional)")));
    press(Qt::Key_Return);
    press(Qt::Key_Tab);
    ASSERT_EQ(focused(), QStringLiteral("[Customer name]"));
    type(QStringLiteral("Asha Rao"));
    press(Qt::Key_F4);
    QTRY_COMPARE(focused(), QStringLiteral("[barcode]"));
    EXPECT_TRUE(bill->property("empty").toBool());
    EXPECT_EQ(bill->property("customerName").toString(), QString());
    EXPECT_EQ(bill->property("heldCount").toInt(), 1);
    EXPECT_TRUE(Db::all(Db::sales).empty());

    // The next customer's bill, saved at once.
    type(QStringLiteral("4400021"));
    press(Qt::Key_Return);
    press(Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(waitFor("SaleViewScreen"));
    EXPECT_EQ(top()->property("title").toString(), QStringLiteral("Bill INV-1"));
    press(Qt::Key_Escape);
    ASSERT_TRUE(waitFor("HomeScreen"));

    // A third, held and then discarded from the list after the question.
    press(Qt::Key_F2);
    ASSERT_TRUE(waitFor("NewSaleScreen"));
    bill = top()->property("bill").value<QObject*>();
    QTRY_COMPARE(focused(), QStringLiteral("[barcode]"));
    type(QStringLiteral("4400031"));
    press(Qt::Key_Return);
    press(Qt::Key_F4);
    EXPECT_EQ(bill->property("heldCount").toInt(), 2);
    press(Qt::Key_F6);
    auto* held = bill->property("held").value<QAbstractItemModel*>();
    QTRY_VERIFY(m_window->activeFocusItem() &&
                m_window->activeFocusItem()->inherits("QQuickListView"));
    EXPECT_EQ(held->data(held->index(0, 0), Qt::UserRole + 1).toString(),
              QStringLiteral("Walk-in customer"));
    press(Qt::Key_Delete);
    QTRY_COMPARE(focused(), QStringLiteral("No"));
    press(Qt::Key_Tab);
    press(Qt::Key_Return);
    QTRY_COMPARE(held->rowCount(), 1);

    // Asha's bill, the one left, comes back with Enter and is saved as the next number.
    QTRY_VERIFY(m_window->activeFocusItem() &&
                m_window->activeFocusItem()->inherits("QQuickListView"));
    press(Qt::Key_Return);
    QTRY_COMPARE(focused(), QStringLiteral("[barcode]"));
    EXPECT_EQ(bill->property("customerName").toString(), QStringLiteral("Asha Rao"));
    const auto* lines = bill->property("lines").value<QAbstractItemModel*>();
    ASSERT_EQ(lines->rowCount(), 1);
    EXPECT_EQ(lines->data(lines->index(0, 0), Qt::UserRole + 2).toString(),
              QStringLiteral("2 x \u20B9799.00   GST 5%"));
    EXPECT_EQ(bill->property("heldCount").toInt(), 0);
    press(Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(waitFor("SaleViewScreen"));
    EXPECT_EQ(top()->property("title").toString(), QStringLiteral("Bill INV-2"));

    const auto sales = Db::all(Db::sales);  // in the order they were stored
    ASSERT_EQ(sales.size(), 2u);
    EXPECT_EQ(sales[0]["invoiceNo"], "INV-1");
    EXPECT_EQ(sales[0]["customerName"], "");
    EXPECT_EQ(sales[1]["invoiceNo"], "INV-2");
    EXPECT_EQ(sales[1]["customerName"], "Asha Rao");
    EXPECT_EQ(numberField(sales[1], "grandTotal"), 1598);
    EXPECT_TRUE(HeldBills::list().empty());
    EXPECT_EQ(QmlWarnings::text().toStdString(), "");
}

// The bill view's e-way entry by keys: Tab to it from the saved bill, Enter opens the form of
// that bill, typing fills a field of it, and Escape brings the same bill view back.
TEST_F(CounterKeys, TheBillViewOpensItsEwayBillFormByKeys) {
    ASSERT_TRUE(ownerOnANewBill());
    type(QStringLiteral("4400021"));
    press(Qt::Key_Return);
    press(Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(waitFor("SaleViewScreen"));
    ASSERT_EQ(top()->property("title").toString(), QStringLiteral("Bill INV-1"));

    ASSERT_TRUE(tabTo(QStringLiteral("E-way bill file")));
    press(Qt::Key_Return);
    ASSERT_TRUE(waitFor("EwayScreen"));
    QObject* eway = top()->property("eway").value<QObject*>();
    ASSERT_NE(eway, nullptr);
    EXPECT_EQ(eway->property("title").toString(), QStringLiteral("E-way bill  INV-1"));
    EXPECT_TRUE(
        eway->property("intro").toString().startsWith(QStringLiteral("Bill value \u20B91,999.00.")))
        << eway->property("intro").toString().toStdString();

    ASSERT_TRUE(tabTo(QStringLiteral("[Vehicle number (e.g. GJ05AB1234)]")));
    type(QStringLiteral("GJ05AB1234"));
    QString vehicle;
    QMetaObject::invokeMethod(eway, "text", Q_RETURN_ARG(QString, vehicle),
                              Q_ARG(QString, QStringLiteral("vehicleNo")));
    EXPECT_EQ(vehicle, QStringLiteral("GJ05AB1234"));

    press(Qt::Key_Escape);
    ASSERT_TRUE(waitFor("SaleViewScreen")) << "back to the bill that opened the form";
    EXPECT_EQ(top()->property("title").toString(), QStringLiteral("Bill INV-1"));
    EXPECT_EQ(QmlWarnings::text().toStdString(), "");
}

// A size exchange by keys alone: two Polo Shirts in M are billed; Ctrl+R on the bill opens the
// return dialog on its line, + takes one piece back, Tab reaches "Exchange"; the new bill opens
// with the credit note as its first payment, the L size at a higher price is scanned, and the
// bill asks only for the difference. Saved, the first bill lists its credit note as used by the
// second, and the note's document opens and prints from there.
TEST_F(CounterKeys, ASizeExchangePaysOnlyTheDifference) {
    const auto polo = Db::get(Db::variants, Db::all(Db::variants)[0]["id"].get<std::int64_t>());
    ASSERT_TRUE(polo);
    const std::int64_t large = Db::save(Db::variants, Record{{"productId", (*polo)["productId"]},
                                                             {"size", "L"},
                                                             {"qty", 2},
                                                             {"salePrice", 899},
                                                             {"barcode", "4400012"}});
    ASSERT_TRUE(ownerOnANewBill());
    for (const char* code : {"4400011", "4400011"}) {
        type(QString::fromLatin1(code));
        press(Qt::Key_Return);
    }
    press(Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(waitFor("SaleViewScreen"));
    ASSERT_EQ(top()->property("title").toString(), QStringLiteral("Bill INV-1"));

    press(Qt::Key_R, Qt::ControlModifier);
    QTRY_COMPARE(focused(), QStringLiteral("[returnLines]"));
    press(Qt::Key_Plus);
    QObject* returns =
        top()->property("view").value<QObject*>()->property("returns").value<QObject*>();
    ASSERT_NE(returns, nullptr);
    EXPECT_EQ(returns->property("summaryText").toString(), QStringLiteral("1 piece back"));
    EXPECT_EQ(returns->property("valueText").toString(), QStringLiteral("\u20B9799.00"));
    ASSERT_TRUE(tabTo(QStringLiteral("Exchange")));
    press(Qt::Key_Return);

    ASSERT_TRUE(waitFor("NewSaleScreen"));
    QTRY_COMPARE(focused(), QStringLiteral("[barcode]"));
    QObject* bill = top()->property("bill").value<QObject*>();
    EXPECT_EQ(bill->property("creditText").toString(), QStringLiteral("Credit note CN-1"));
    type(QStringLiteral("4400012"));
    press(Qt::Key_Return);
    EXPECT_EQ(bill->property("totalText").toString(), QStringLiteral("\u20B9899.00"));
    EXPECT_EQ(bill->property("saveText").toString(),
              QStringLiteral("Save Bill  \u2022  To pay \u20B9100.00"));
    press(Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(waitFor("SaleViewScreen"));
    EXPECT_EQ(top()->property("title").toString(), QStringLiteral("Bill INV-2"));

    const auto sales = Db::all(Db::sales);
    ASSERT_EQ(sales.size(), 2u);
    EXPECT_EQ(sales[1]["creditNoteNo"], "CN-1");
    EXPECT_EQ(sales[1]["payments"].dump(),
              R"([{"mode":"Credit note CN-1","amount":799},{"mode":"Cash","amount":100}])");
    EXPECT_EQ(fx::stockOf((*polo)["id"].get<std::int64_t>()), 2) << "3, less 2 sold, 1 back";
    EXPECT_EQ(fx::stockOf(large), 1);

    // Back on the first bill, its credit note is spent, and prints from its row.
    press(Qt::Key_Escape);
    ASSERT_TRUE(waitFor("SaleViewScreen"));
    ASSERT_EQ(top()->property("title").toString(), QStringLiteral("Bill INV-1"));
    const auto* notes = top()
                            ->property("view")
                            .value<QObject*>()
                            ->property("creditNotes")
                            .value<QAbstractItemModel*>();
    ASSERT_EQ(notes->rowCount(), 1);
    EXPECT_EQ(notes->data(notes->index(0, 0), notes->roleNames().key("status")).toString(),
              QStringLiteral("Used in bill INV-2"));
    ASSERT_TRUE(tabTo(QStringLiteral("Print CN-1")));
    press(Qt::Key_Return);
    ASSERT_TRUE(waitFor("PreviewScreen"));
    EXPECT_EQ(top()->property("title").toString(), QStringLiteral("Credit note CN-1"));
    // Ctrl+P prints the credit note, not the bill under it.
    QString text;
    ASSERT_TRUE(printedByCtrlP(top()->property("preview").value<QObject*>(),
                               QStringLiteral("note.pdf"), text));
    EXPECT_TRUE(text.contains(QStringLiteral("CN-1"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("INV-1"))) << text.toStdString();
    press(Qt::Key_Escape);
    ASSERT_TRUE(waitFor("SaleViewScreen"));
    EXPECT_EQ(QmlWarnings::text().toStdString(), "");
}

}  // namespace
