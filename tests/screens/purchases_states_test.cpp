// The back office's states driven directly: suppliers (sorted, a supplier in use deleted), the
// two books of expenses kept apart, the period's purchase bills, and a purchase's stock through
// save, delete and restore — with the numbers read as staff type them.
#include <QSignalSpy>

#include "auth_support.h"
#include "purchases/expenses_state.h"
#include "purchases/new_purchase_state.h"
#include "purchases/purchases.h"
#include "purchases/purchases_state.h"
#include "purchases/suppliers_state.h"
#include "store/bin.h"
#include "store/restore.h"
#include "test_support.h"

using fx::json;

namespace {

// Decodes the literal as UTF-8, so that the bullet and rupee escapes in the expected texts compare
// as the characters the states produce.
QString q(const char* text) {
    return QString::fromUtf8(text);
}

// The texts of a list's rows: "title | subtitle | amount" each.
std::vector<std::string> shown(const QAbstractListModel& rows) {
    // Empty roles keep their separators, so a supplier with neither phone nor GSTIN reads "Meher
    // Traders |  | ". The rows come back as std::string, which gtest prints readably when a
    // comparison fails.
    std::vector<std::string> out;
    for (int i = 0; i < rows.rowCount(); ++i) {
        const QModelIndex at = rows.index(i);
        out.push_back((at.data(RecordRows::TitleRole).toString() + q(" | ") +
                       at.data(RecordRows::SubtitleRole).toString() + q(" | ") +
                       at.data(RecordRows::AmountRole).toString())
                          .toStdString());
    }
    return out;
}

// Saves a supplier through the form and returns its key. The result of save() is dereferenced
// unchecked, so the name passed must be one the form accepts.
std::int64_t supplier(const char* name, const char* phone = "", const char* gstin = "") {
    SupplierForm form;
    form.name = q(name);
    form.phone = q(phone);
    form.gstin = q(gstin);
    return *form.save();
}

// Runs each test on a fresh database with the owner signed in. The expected texts take today to be
// 5 March 2025: entries saved without a date show that day, and a new state's period covers March
// up to it.
class PurchaseStates : public FreshDb {
protected:
    void SetUp() override {
        FreshDb::SetUp();
        auth_test::actAsOwner();
    }
    // The user is set through a static call and would outlive this fixture, so it is cleared
    // before the next test begins.
    void TearDown() override {
        Auth::setUser(std::nullopt);
        FreshDb::TearDown();
    }
};

TEST_F(PurchaseStates, SuppliersListByNameInEitherCaseAndADeletedOneStaysOnItsBills) {
    SuppliersState list;
    EXPECT_EQ(list.title(), q("Suppliers"));
    EXPECT_EQ(list.emptyText(), q("No suppliers. Press + to add one."));
    // The GSTIN is typed in small letters and expected in capitals. Phone and GSTIN are joined by
    // a bullet, which is left out when one of them is missing.
    const auto noor = supplier("noor Fabrics", "9825012345", "24abcde1234f1z5");
    supplier("Anand Textiles", "", "24AAACA1111A1Z1");
    supplier("Meher Traders");
    list.load();
    EXPECT_EQ(
        shown(list.supplierRows()),
        (std::vector<std::string>{"Anand Textiles | 24AAACA1111A1Z1 | ", "Meher Traders |  | ",
                                  "noor Fabrics | 9825012345  \u2022  24ABCDE1234F1Z5 | "}));
    list.setSelect(true);
    EXPECT_EQ(list.title(), q("Select supplier"));

    // The dialog: an empty name stores nothing; a new supplier is saved and its row shown.
    QSignalSpy row(&list, &SuppliersState::showRow);
    list.add();
    list.editor()->setName(q("   "));
    // A true result means that the dialog may close, not that a record was written, which is why
    // the count of three is checked separately.
    EXPECT_TRUE(list.editor()->save());
    EXPECT_EQ(Db::all(Db::suppliers).size(), 3u);
    list.add();
    EXPECT_EQ(list.editor()->title(), q("New supplier"));
    list.editor()->setName(q("Bharat Hosiery"));
    list.editor()->setGstin(q(" 24bbbbb2222b2z2 "));
    EXPECT_TRUE(list.editor()->save());
    // The spy was there for both saves, so a single signal also proves that the blank name
    // announced no row. The new row is 1 because the list now runs Anand, Bharat, Meher, noor.
    ASSERT_EQ(row.size(), 1);
    EXPECT_EQ(row[0][0].toInt(), 1) << "after Anand";

    // A supplier that bills name is deleted all the same; its bills keep its key and name.
    NewPurchaseState entry;
    entry.useSupplier(noor);
    EXPECT_EQ(entry.supplierText(), q("noor Fabrics"));
    entry.setBillNo(q("NF-7"));
    // The first variant made in a fresh database gets key 1, which pickVariant(1) below relies on.
    fx::shop(R"({"name": "Kurta"})", {R"({"qty": 1})"});
    entry.pickVariant(1);
    ASSERT_TRUE(entry.addItem());
    entry.save();
    Db::deleteRecord(Db::suppliers, noor);
    list.load();
    // Four suppliers were stored, Bharat Hosiery among them, so three remain after the delete.
    EXPECT_EQ(list.supplierRows().rowCount(), 3);
    // The state has its rows as soon as it is made; load() is needed just for changes that come
    // afterwards.
    PurchasesState bills;
    ASSERT_EQ(bills.billRows().rowCount(), 1);
    EXPECT_EQ(bills.billRows().index(0).data(RecordRows::TitleRole).toString(),
              q("noor Fabrics  NF-7"));
    EXPECT_EQ(Db::all(Db::purchases)[0]["supplierId"], noor);
    // Choosing the deleted supplier again (a stale chooser row) leaves the choice as it was.
    NewPurchaseState later;
    later.useSupplier(noor);
    EXPECT_FALSE(later.hasSupplier());
}

TEST_F(PurchaseStates, TheTwoBooksNeverMixAndAmountsReadAsTyped) {
    ExpensesState expenses;
    ExpensesState general;
    // Both books are shown by the same class. Without a kind it is the expenses book; "general"
    // switches the title, the dialog and the table the entries go to.
    general.setKind(q("general"));
    EXPECT_EQ(expenses.title(), q("Expenses"));
    EXPECT_EQ(general.title(), q("General Purchase"));

    general.add();
    EntryEditState& g = *general.editor();
    EXPECT_EQ(g.title(), q("General purchase"));
    g.setItem(q(" Hangers "));
    g.setAmount(q("1,299.50"));
    g.setGst(q("12..5"));
    EXPECT_EQ(g.gstNote(), q("Enter a number"));
    EXPECT_FALSE(g.save()) << "a GST that is no number keeps the dialog open";
    EXPECT_TRUE(Db::all(Db::general).empty());
    // An empty GST is accepted and stored as 0.0, whereas "12..5" was refused: blank means none,
    // unreadable means ask again.
    g.setGst(q(""));
    g.chooseMode(q("UPI"));
    EXPECT_TRUE(g.save());

    expenses.add();
    EntryEditState& e = *expenses.editor();
    e.setAmount(q("abc"));
    EXPECT_EQ(e.amountNote(), q("Enter a number"));
    EXPECT_FALSE(e.save());
    // Zero is a readable number, so the dialog closes as if cancelled, while "abc" keeps it open
    // with a note.
    e.setAmount(q("0"));
    EXPECT_TRUE(e.save()) << "closes, storing nothing";
    EXPECT_TRUE(Db::all(Db::expenses).empty());
    // The same editor goes on without another add(), since the save with 0 stored nothing. The
    // Indian grouping 1,00,000 reads as 100000.
    e.setAmount(q("1,00,000"));
    e.setCategoryIndex(2);
    e.setNote(q("March"));
    EXPECT_TRUE(e.save());

    const Record stored = Db::all(Db::general)[0];
    EXPECT_EQ(stored["amount"], 1299.5);
    EXPECT_EQ(stored["gst"], 0.0);
    EXPECT_EQ(Db::all(Db::expenses)[0]["amount"], 100000.0);
    // An empty note still leaves its two-space gap after the mode, so the subtitle ends in "UPI  "
    // here, against "Cash  March" in the other book.
    EXPECT_EQ(shown(general.entryRows()),
              (std::vector<std::string>{"Hangers   | 2025-03-05  \u2022  UPI   | \u20b91,299.50"}));
    EXPECT_EQ(
        shown(expenses.entryRows()),
        (std::vector<std::string>{"Salary | 2025-03-05  \u2022  Cash  March | \u20b91,00,000.00"}));
    EXPECT_EQ(expenses.countText(), q("1 entries"));
    EXPECT_EQ(expenses.totalText(), q("\u20b91,00,000.00"));

    // An older entry outside the month shows only when the range takes it in, newest first.
    Db::save(Db::expenses, json(R"({"date": "2025-02-10", "amount": 50.0, "mode": "Cash",
                                   "note": "", "category": "Rent", "createdBy": "meena"})"));
    // The February entry is stored but lies before 1 March, so a reload still gives one row.
    expenses.load();
    EXPECT_EQ(expenses.entryRows().rowCount(), 1);
    // Choosing a range reloads the list by itself; no load() follows.
    expenses.range()->choosePicked(QDate(2025, 2, 1), QDate(2025, 3, 5));
    EXPECT_EQ(expenses.entryRows().rowCount(), 2);
    EXPECT_EQ(expenses.entryRows().index(1).data(RecordRows::TitleRole).toString(), q("Rent"));
    // Editing another user's entry keeps its author.
    expenses.tap(1);
    expenses.editor()->setAmount(q("75"));
    EXPECT_TRUE(expenses.editor()->save());
    EXPECT_EQ((*Db::get(Db::expenses, 2))["createdBy"], "meena");
    EXPECT_EQ((*Db::get(Db::expenses, 2))["amount"], 75.0);
}

TEST_F(PurchaseStates, APurchaseRaisesStockADeleteTakesItBackAndARestoreRaisesItAgain) {
    // Variant 1 starts with 5 pieces and variant 2 with none. The purchase adds 1000 and 2, so
    // stock goes 5, 1005, 5, 1005 and 0, 2, 0, 2 through save, delete and restore.
    fx::shop(
        R"({"name": "Polo Shirt"})",
        {R"({"size": "M", "color": "Navy", "qty": 5, "barcode": "4400011", "purchasePrice": 300.0})",
         R"({"size": "L", "qty": 0, "barcode": "4400012"})"});
    NewPurchaseState entry;
    QSignalSpy asked(&entry, &NewPurchaseState::itemAsked);
    entry.scan(q("440001"));
    EXPECT_EQ(asked.size(), 0) << "part of a code finds nothing";
    // Spaces around a scanned code are ignored, but the code itself must match in full.
    entry.scan(q(" 4400011 "));
    ASSERT_EQ(asked.size(), 1);
    // This reference is used again after the second scan: entry keeps one item object and fills it
    // anew for each variant. The rate starts from the variant's purchase price of 300.
    AddItemState& item = *entry.item();
    EXPECT_EQ(item.title(), q("Polo Shirt M Navy"));
    EXPECT_EQ(item.rate(), q("300.0"));
    item.setPieces(q("1,000"));
    item.setRate(q("1,2999.50"));
    EXPECT_EQ(item.rateNote(), q("Enter a number")) << "a comma in the wrong place is not guessed";
    EXPECT_FALSE(entry.addItem());
    item.setRate(q("1,299.50"));
    ASSERT_TRUE(entry.addItem());
    entry.scan(q("4400012"));
    item.setPieces(q("2"));
    // An empty rate counts as 0, so the line is accepted and adds pieces to stock at no cost.
    item.setRate(q(""));
    ASSERT_TRUE(entry.addItem());
    // 1000 pieces at 1,299.50 make 12,99,500; 5% GST adds 64,975, which gives 13,64,475. The
    // refused rate left no line behind.
    EXPECT_EQ(shown(*entry.lines()),
              (std::vector<std::string>{
                  "Polo Shirt M Navy | 1000.0 x \u20b91,299.50 + 5.0% GST | \u20b913,64,475.00",
                  "Polo Shirt L  | 2.0 x \u20b90.00 + 5.0% GST | \u20b90.00"}));
    EXPECT_EQ(entry.totalText(), q("\u20b913,64,475.00"));
    entry.setPaid(q("10,00,000"));
    // 13,64,475 less the 10,00,000 paid leaves 3,64,475.
    EXPECT_EQ(entry.balanceText(), q("Balance \u20b93,64,475.00"));
    entry.setPaid(q("ten"));
    entry.save();
    EXPECT_TRUE(Db::all(Db::purchases).empty()) << "an amount paid that is no number saves nothing";
    // A blank amount paid is stored as 0.0 and the bill goes through unpaid, unlike "ten", which
    // held back the whole bill.
    entry.setPaid(q(""));
    entry.save();
    ASSERT_EQ(Db::all(Db::purchases).size(), 1u);
    EXPECT_EQ(Db::all(Db::purchases)[0]["paid"], 0.0);
    EXPECT_EQ(fx::stockOf(1).dump(), "1005.0");
    EXPECT_EQ(fx::stockOf(2).dump(), "2.0");
    // Saving the bill also moves the variant's purchase price from 300 to the new rate, taken
    // before GST.
    EXPECT_EQ((*Db::get(Db::variants, 1))["purchasePrice"], 1299.5);

    PurchasesState bills;
    EXPECT_EQ(bills.countText(), q("1 purchase bills"));
    // The bill has neither supplier nor number, so its title is just the gap between the two.
    EXPECT_EQ(
        shown(bills.billRows()),
        (std::vector<std::string>{
            "   | 2025-03-05  \u2022  2 items  \u2022  Paid \u20b90.00 | \u20b913,64,475.00"}));
    // Opening the bill fills lineRows() with its items.
    bills.toggle(0);
    EXPECT_EQ(shown(bills.lineRows()),
              (std::vector<std::string>{
                  "Polo Shirt M Navy | 1000.0 x \u20b91,299.50 + GST 5.0% | \u20b913,64,475.00",
                  "Polo Shirt L  | 2.0 x \u20b90.00 + GST 5.0% | \u20b90.00"}));

    Db::deletePurchase(Db::all(Db::purchases)[0]);
    bills.load();
    EXPECT_EQ(bills.emptyText(), q("No purchases"));
    EXPECT_EQ(fx::stockOf(1).dump(), "5.0");
    EXPECT_EQ(fx::stockOf(2).dump(), "0.0");
    // The deleted purchase is the one entry in the bin. value() throws if the id is not a whole
    // number, so a malformed entry fails the test here.
    Db::restoreFromBin(wholeNumber(Db::binList()[0]["id"]).value());
    bills.load();
    EXPECT_EQ(bills.billRows().rowCount(), 1);
    EXPECT_EQ(fx::stockOf(1).dump(), "1005.0");
    EXPECT_EQ(fx::stockOf(2).dump(), "2.0");
}

TEST_F(PurchaseStates, BillsOfThePeriodComeNewestFirstAndAReloadKeepsTheOpenedOne) {
    fx::shop(R"({"name": "Jeans"})", {R"({"qty": 0})"});
    // The bill number repeats the date, so that a row's title tells which bill it is. The bill of
    // 27 February lies before the period, leaving two bills and a total of 200.
    for (const char* day : {"2025-03-01", "2025-03-04", "2025-02-27"}) {
        Record bill = json(R"({"supplierName": "Anand", "items": [], "total": 100.0, "paid": 40})");
        bill["date"] = day;
        bill["billNo"] = day;
        Db::savePurchase(bill);
    }
    PurchasesState bills;
    ASSERT_EQ(bills.billRows().rowCount(), 2);
    EXPECT_EQ(bills.billRows().index(0).data(RecordRows::TitleRole).toString(),
              q("Anand  2025-03-04"));
    EXPECT_EQ(bills.totalText(), q("\u20b9200.00"));
    // Row 1 is the bill of 1 March. A reload rebuilds the rows and must find it open again; a
    // second toggle closes it, and -1 means that none is open.
    bills.toggle(1);
    bills.load();
    EXPECT_EQ(bills.billRows().opened(), 1);
    bills.toggle(1);
    EXPECT_EQ(bills.billRows().opened(), -1);
    // No bill is dated 5 March, so narrowing the period to today empties the list at once.
    bills.range()->chooseToday();
    EXPECT_EQ(bills.billRows().rowCount(), 0);
}

}  // namespace
