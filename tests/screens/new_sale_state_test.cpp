// The new bill's state as the counter drives it: scans, the line cards, starting lines from the
// cart or an order, the totals' rows, and a save that fails and is tried again.
#include "sales/new_sale_state.h"

#include <QAbstractItemModelTester>
#include <QImage>
#include <QSignalSpy>
#include <QUrl>
#include <QUrlQuery>

#include "doc_tools.h"
#include "kit/shell.h"
#include "sales/cart.h"
#include "sales/held_bills.h"
#include "sales/sale_view_state.h"
#include "stock/products.h"
#include "store/settings.h"
#include "test_support.h"

namespace {

QStringList rows(const QAbstractItemModel& model, int role) {
    QStringList out;
    for (int row = 0; row < model.rowCount(); ++row)
        out.push_back(model.data(model.index(row, 0), role).toString());
    return out;
}

QString toast() {
    return Shell::instance().toastText();
}

QVariantList start(std::initializer_list<std::pair<std::int64_t, int>> pairs) {
    QVariantList lines;
    for (const auto& [variant, qty] : pairs)
        lines.push_back(QVariantMap{{QStringLiteral("variantId"), QVariant::fromValue(variant)},
                                    {QStringLiteral("qty"), qty}});
    return lines;
}

// What a UPI app reads from an image address of the state: the decoded QR code's text.
QString qrText(const QString& source) {
    const QString lead = QStringLiteral("data:image/png;base64,");
    if (!source.startsWith(lead)) return QStringLiteral("(no picture)");
    QImage image;
    image.loadFromData(QByteArray::fromBase64(source.mid(lead.size()).toLatin1()), "PNG");
    return QString::fromStdString(docs::readQr(image));
}

class NewSaleStateTest : public FreshDb {
protected:
    void SetUp() override {
        FreshDb::SetUp();
        Cart::clear();
        Shell::instance().toast(QString());
        m_keys =
            fx::shop(R"({"name":"Polo Shirt","gst":5})",
                     {R"({"size":"M","color":"Red","qty":3,"salePrice":1000,"barcode":"A1"})",
                      R"({"size":"L","color":"Red","qty":-1,"salePrice":1000,"barcode":"A2"})"});
    }
    void TearDown() override {
        Cart::clear();
        FreshDb::TearDown();
    }
    std::vector<std::int64_t> m_keys;
};

// A scanner at the counter: the same code thrice is one card of three, a part of a code or an
// unknown one adds nothing and says so, a sold-out item is added with its note, and a scan that
// adds a piece changes that card's row in place.
TEST_F(NewSaleStateTest, ScansMakeAndChangeCards) {
    NewSaleState bill;
    QAbstractItemModelTester tester(bill.lines());
    bill.addBarcode(QStringLiteral("A1"));
    bill.addBarcode(QStringLiteral(" A1 "));
    QSignalSpy inserted(bill.lines(), &QAbstractItemModel::rowsInserted);
    QSignalSpy changed(bill.lines(), &QAbstractItemModel::dataChanged);
    bill.addBarcode(QStringLiteral("A1"));
    EXPECT_EQ(inserted.count(), 0);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(rows(*bill.lines(), BillLineModel::NameRole), QStringList{"Polo Shirt  M Red"});
    EXPECT_EQ(rows(*bill.lines(), BillLineModel::DetailRole),
              QStringList{QStringLiteral("3 x \u20B91,000.00   GST 5%")});
    EXPECT_EQ(bill.totalText(), QStringLiteral("\u20B93,000.00"));
    EXPECT_EQ(bill.saveText(), QStringLiteral("Save Bill  \u20B93,000.00"));

    bill.addBarcode(QStringLiteral("A"));
    EXPECT_EQ(toast(), QStringLiteral("Barcode \"A\" not found in stock"));
    Shell::instance().toast(QString());
    bill.addBarcode(QStringLiteral("   "));
    EXPECT_EQ(toast(), QString()) << "an empty Enter says nothing";
    bill.addBarcode(QStringLiteral("A2"));
    EXPECT_EQ(toast(), QStringLiteral("Note: \"Polo Shirt\" has 0 stock"));
    EXPECT_EQ(bill.lines()->rowCount(), 2);
}

// The remove button takes a piece, then the card; the edit dialog starts from the line and its
// "OK" keeps the rules (a zero quantity is 1, the discount within 0..100).
TEST_F(NewSaleStateTest, RemoveAndEditWorkOnTheCard) {
    NewSaleState bill;
    bill.addVariant(static_cast<int>(m_keys[0]));
    bill.addVariant(static_cast<int>(m_keys[0]));
    bill.removeOne(0);
    EXPECT_EQ(rows(*bill.lines(), BillLineModel::DetailRole).value(0).left(1), QStringLiteral("1"));
    bill.removeOne(0);
    EXPECT_TRUE(bill.empty());

    bill.addVariant(static_cast<int>(m_keys[0]));
    EXPECT_EQ(bill.editTitle(0), QStringLiteral("Polo Shirt"));
    EXPECT_EQ(bill.editTexts(0), (QStringList{"1", "1000", "0"}));
    bill.editLine(0, QStringLiteral("0"), QStringLiteral("1000"), QStringLiteral("150"));
    EXPECT_EQ(rows(*bill.lines(), BillLineModel::DetailRole),
              QStringList{QStringLiteral("1 x \u20B91,000.00  (-100%)   GST 5%")});
    bill.editLine(0, QStringLiteral("2"), QStringLiteral("1000"), QStringLiteral("10"));
    EXPECT_EQ(bill.totalText(), QStringLiteral("\u20B91,800.00"));
    bill.removeLine(0);
    EXPECT_TRUE(bill.empty());
}

// "UPI" shows the QR code for the bill's total, also when chosen again, once the shop has a UPI
// ID and the bill something to pay; the code follows the total and carries no bill number yet.
TEST_F(NewSaleStateTest, UpiShowsTheQrCodeOfTheTotal) {
    NewSaleState bill;
    QSignalSpy asked(&bill, &NewSaleState::upiAsked);
    bill.addBarcode(QStringLiteral("A1"));
    bill.choosePayment(QStringLiteral("UPI"));
    EXPECT_EQ(bill.paymentMode(), QStringLiteral("UPI"));
    EXPECT_EQ(asked.count(), 0) << "no UPI ID, nothing changes";
    EXPECT_EQ(bill.upiQr(), QString());

    Db::saveSettings(Record{{"upiId", "zelmar@okbank"}, {"upiName", ""}});
    NewSaleState empty;
    QSignalSpy emptyAsked(&empty, &NewSaleState::upiAsked);
    empty.choosePayment(QStringLiteral("UPI"));
    EXPECT_EQ(emptyAsked.count(), 0) << "nothing to pay yet";

    bill.choosePayment(QStringLiteral("UPI"));
    bill.addBarcode(QStringLiteral("A1"));
    EXPECT_EQ(asked.count(), 1);
    const QUrlQuery query(QUrl(qrText(bill.upiQr())));
    EXPECT_EQ(query.queryItemValue("pa", QUrl::FullyDecoded), "zelmar@okbank");
    EXPECT_EQ(query.queryItemValue("pn", QUrl::FullyDecoded), "ZELMAR CLOTHING");
    EXPECT_EQ(query.queryItemValue("am"), "2000.00") << "the code follows the total";
    EXPECT_EQ(query.queryItemValue("cu"), "INR");
    EXPECT_FALSE(query.hasQueryItem("tn"));
    EXPECT_EQ(qrText(bill.upiQr()), bill.upiLink());
    bill.choosePayment(QStringLiteral("Cash"));
    bill.choosePayment(QStringLiteral("UPI"));
    EXPECT_EQ(asked.count(), 2);
}

// The inter-state switch swaps CGST and SGST for IGST of the whole tax; the total stays.
TEST_F(NewSaleStateTest, TheSwitchMovesTheTaxNotTheTotal) {
    NewSaleState bill;
    bill.addBarcode(QStringLiteral("A1"));
    const QString total = bill.totalText();
    EXPECT_EQ(bill.cgstText(), QStringLiteral("\u20B923.81"));
    EXPECT_EQ(bill.sgstText(), QStringLiteral("\u20B923.81"));
    EXPECT_EQ(bill.igstText(), QStringLiteral("\u20B90.00"));
    bill.setInterState(true);
    EXPECT_EQ(bill.igstText(), QStringLiteral("\u20B947.62"));
    EXPECT_EQ(bill.cgstText(), QStringLiteral("\u20B90.00"));
    EXPECT_EQ(bill.totalText(), total);
}

// Starting lines, as the home screen and an order pass them: two pairs of one variant give one
// line of both; a cart variant deleted since is still sold (from the cart's copy), marked as
// moving no stock; the customer section opens only for a given name; nothing is added before the
// screen shows.
TEST_F(NewSaleStateTest, StartingLinesComeInOnceTheScreenShows) {
    Cart::add(Db::joined(Db::variantsWithProduct().at(1)), 1);
    Db::transaction([&](Db::Txn& txn) { Db::del(txn, Db::variants, m_keys[1]); });
    NewSaleState bill;
    bill.setStartLines(start({{m_keys[0], 2}, {m_keys[0], 1}, {m_keys[1], 1}, {99, 1}}));
    bill.setCustomerName(QStringLiteral("Asha Rao"));
    EXPECT_TRUE(bill.empty());
    EXPECT_TRUE(bill.customerShown());
    bill.start();
    bill.start();
    EXPECT_EQ(rows(*bill.lines(), BillLineModel::DetailRole).join(QLatin1Char('|')),
              QStringLiteral("3 x \u20B91,000.00   GST 5%|1 x \u20B91,000.00   GST 5%   "
                             "\u2022 deleted from stock, no stock moves"));
    EXPECT_EQ(toast(), QStringLiteral("Note: \"Polo Shirt\" has 0 stock"));

    NewSaleState plain;
    plain.setCustomerName(QString());
    EXPECT_FALSE(plain.customerShown());
}

// Saving: without lines it says so; a failure says why and that nothing was stored, keeps the
// lines and lets the counter save again; the saved bill empties the cart only when asked, and
// the opener hears the bill's number.
TEST_F(NewSaleStateTest, AFailedSaveCanBeTriedAgain) {
    NewSaleState bill;
    bill.save();
    EXPECT_EQ(toast(), QStringLiteral("Add an item first"));

    Cart::add(Db::joined(Db::variantsWithProduct().at(0)), 1);
    bill.setClearCartOnSave(true);
    bill.addBarcode(QStringLiteral("A1"));
    bill.setCustomerGstin(QStringLiteral("24abcde1234f1z5"));
    // A save the record store refuses: one started inside another transaction.
    Db::transaction([&](Db::Txn&) { bill.save(); });
    EXPECT_EQ(toast(), QStringLiteral("Could not save the bill: the shop data could not be "
                                      "written. Nothing was stored."));
    EXPECT_FALSE(bill.saving());
    EXPECT_TRUE(Db::all(Db::sales).empty());
    EXPECT_EQ(Cart::lines().size(), 1u);
    EXPECT_EQ(bill.lines()->rowCount(), 1);

    bill.save();
    const auto sales = Db::all(Db::sales);
    ASSERT_EQ(sales.size(), 1u);
    EXPECT_EQ(sales[0]["invoiceNo"], "INV-1");
    EXPECT_EQ(sales[0]["customerGstin"], "24ABCDE1234F1Z5");
    EXPECT_TRUE(Cart::lines().empty());
    EXPECT_TRUE(bill.saving());
    bill.save();
    EXPECT_EQ(Db::all(Db::sales).size(), 1u) << "one bill, however often Ctrl+S is pressed";
}

// Hold parks the bill and leaves an empty one; the list shows the others, newest first, without
// the one on the screen; bringing one back while a bill is being made holds that one first, and
// a saved bill leaves the list. A bill from the cart takes the cart's lines along.
TEST_F(NewSaleStateTest, HoldAndBringBack) {
    Cart::add(Db::joined(Db::variantsWithProduct().at(0)), 1);
    NewSaleState bill;
    QAbstractItemModelTester tester(bill.held());
    bill.setClearCartOnSave(true);
    bill.hold();
    EXPECT_EQ(toast(), QStringLiteral("Add an item first"));
    EXPECT_EQ(bill.heldCount(), 0);

    bill.addBarcode(QStringLiteral("A1"));
    bill.addBarcode(QStringLiteral("A1"));
    bill.setCustomerName(QStringLiteral("Asha Rao"));
    bill.setPaymentMode(QStringLiteral("UPI"));
    bill.hold();
    EXPECT_EQ(toast(), QStringLiteral("Bill held. Press F6 to bring it back."));
    EXPECT_TRUE(bill.empty());
    EXPECT_EQ(bill.customerName(), QString());
    EXPECT_EQ(bill.paymentMode(), QStringLiteral("Cash"));
    EXPECT_FALSE(bill.customerShown());
    EXPECT_TRUE(Cart::lines().empty()) << "the held bill has the cart's lines now";

    Clock::setForTests(QDateTime(QDate(2025, 3, 5), QTime(16, 9)));
    bill.addBarcode(QStringLiteral("A1"));
    bill.hold();
    EXPECT_EQ(rows(*bill.held(), HeldBillModel::TitleRole),
              (QStringList{"Walk-in customer", "Asha Rao"}));
    EXPECT_EQ(rows(*bill.held(), HeldBillModel::DetailRole),
              (QStringList{"Held 04:09 PM \u2022 1 item \u2022 Cash",
                           "Held 04:07 PM \u2022 1 item \u2022 UPI"}));
    EXPECT_EQ(rows(*bill.held(), HeldBillModel::TotalRole),
              (QStringList{"\u20B91,000.00", "\u20B92,000.00"}));

    // Next morning the list names the day as well.
    Clock::setForTests(QDateTime(QDate(2025, 3, 6), QTime(9, 30)));
    bill.openHeld();
    EXPECT_EQ(rows(*bill.held(), HeldBillModel::DetailRole).value(1),
              QStringLiteral("Held 05 Mar 2025, 04:07 PM \u2022 1 item \u2022 UPI"));

    bill.resume(1);
    EXPECT_EQ(bill.customerName(), QStringLiteral("Asha Rao"));
    EXPECT_TRUE(bill.customerShown());
    EXPECT_EQ(bill.paymentMode(), QStringLiteral("UPI"));
    EXPECT_EQ(bill.totalText(), QStringLiteral("\u20B92,000.00"));
    EXPECT_EQ(rows(*bill.held(), HeldBillModel::TitleRole), QStringList{"Walk-in customer"});

    // The walk-in's bill back while Asha's is on the screen: Asha's is held again, once.
    bill.resume(0);
    EXPECT_EQ(bill.customerName(), QString());
    EXPECT_EQ(rows(*bill.held(), HeldBillModel::TitleRole), QStringList{"Asha Rao"});
    EXPECT_EQ(HeldBills::list().size(), 2u);
    bill.save();
    ASSERT_EQ(Db::all(Db::sales).size(), 1u);
    EXPECT_EQ(Db::all(Db::sales)[0]["invoiceNo"], "INV-1");
    ASSERT_EQ(HeldBills::list().size(), 1u) << "the saved bill left the list";
    EXPECT_EQ(textField(HeldBills::list()[0].inputs, "customerName"), QStringLiteral("Asha Rao"));
}

// A held bill whose item was deleted meanwhile comes back with the line marked; saved, it sells
// the line and moves only the stock of the items still kept. A discard asks first.
TEST_F(NewSaleStateTest, ALineWhoseItemWentIsMarkedAndMovesNoStock) {
    NewSaleState bill;
    bill.addBarcode(QStringLiteral("A1"));
    bill.addBarcode(QStringLiteral("A2"));
    bill.hold();
    Db::transaction([&](Db::Txn& txn) { Db::del(txn, Db::variants, m_keys[1]); });

    NewSaleState later;
    ASSERT_EQ(later.heldCount(), 1);
    later.discardHeld(0);  // without a window the question answers "No"
    ASSERT_EQ(later.heldCount(), 1);
    later.resume(0);
    EXPECT_EQ(
        toast(),
        QStringLiteral("Deleted from stock meanwhile, billed without moving stock: Polo Shirt"));
    const QStringList details = rows(*later.lines(), BillLineModel::DetailRole);
    ASSERT_EQ(details.size(), 2);
    EXPECT_FALSE(details[0].contains(QStringLiteral("deleted")));
    EXPECT_TRUE(details[1].endsWith(QStringLiteral("\u2022 deleted from stock, no stock moves")));
    later.save();
    const auto sales = Db::all(Db::sales);
    ASSERT_EQ(sales.size(), 1u);
    EXPECT_EQ(sales[0]["items"].size(), 2u);
    EXPECT_FALSE(sales[0]["items"][1].contains("gone")) << "the mark is the screen's only";
    EXPECT_EQ(Db::get(Db::variants, m_keys[0]).value()["qty"], 2);
    EXPECT_FALSE(Db::get(Db::variants, m_keys[1]));
    EXPECT_TRUE(HeldBills::list().empty());
}

}  // namespace
