// Held bills: what a hold keeps of a bill being made and what comes back, the order of the list,
// and that they stay on this device (no journal, no backup, no bill number, no stock).
#include "sales/held_bills.h"

#include "backup/backup.h"
#include "stock/products.h"
#include "store/settings.h"
#include "test_support.h"

namespace {

class HeldBillsTest : public FreshDb {
protected:
    void SetUp() override {
        FreshDb::SetUp();
        m_keys = fx::shop(R"({"name": "Shirt", "hsn": "6205", "gst": -1})",
                          {R"({"size": "M", "barcode": "S-M", "salePrice": 999.0, "qty": 4})",
                           R"({"size": "L", "barcode": "S-L", "salePrice": 1100.0, "qty": 2})"});
    }
    BillDraft draft(const char* name, std::initializer_list<const char*> codes) {
        BillDraft d(QString::fromUtf8(name), QStringLiteral("9825012345"));
        for (const char* code : codes)
            d.addByBarcode(QString::fromLatin1(code));
        return d;
    }
    std::vector<std::int64_t> m_keys;
};

// A held bill comes back with its customer, payment, switch and lines as entered, and is figured
// with the settings of the day it comes back: a rate changed by hand stays, the GST follows.
TEST_F(HeldBillsTest, ABillComesBackAsEnteredAndFiguredAfresh) {
    BillDraft d = draft("Asha Rao", {"S-M", "S-M", "S-L"});
    d.customerGstin = QStringLiteral("24abcde1234f1z5");
    d.paymentMode = QStringLiteral("UPI");
    d.interState = true;
    d.editLine(1, QStringLiteral("1"), QStringLiteral("1050"), QStringLiteral("10"));
    HeldBills::hold(d);

    // Meanwhile the price list and the GST rule change, and the program restarts.
    Db::transaction([&](Db::Txn& txn) {
        Record v = *Db::get(Db::variants, m_keys[1]);
        v["salePrice"] = 1500.0;
        Db::put(txn, Db::variants, m_keys[1], v);
    });
    Db::saveSettings(Record{{"gstLow", 12}});
    reopen();

    const auto held = HeldBills::list();
    ASSERT_EQ(held.size(), 1u);
    const BillDraft back = BillDraft::fromInputs(held[0].inputs);
    EXPECT_EQ(back.customerName, "Asha Rao");
    EXPECT_EQ(back.customerPhone, "9825012345");
    EXPECT_EQ(back.customerGstin, "24abcde1234f1z5");
    EXPECT_EQ(back.paymentMode, "UPI");
    EXPECT_TRUE(back.interState);
    const auto lines = back.lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0]["qty"], 2);
    EXPECT_EQ(lines[0]["price"], 999.0);
    EXPECT_EQ(lines[0]["gstRate"], 12) << "today's low rate";
    EXPECT_EQ(lines[1]["price"], 1050.0) << "the rate typed on the line, not the new price";
    EXPECT_EQ(lines[1]["discountPct"], 10.0);
    EXPECT_EQ(lines[1]["stock"], 2);
    EXPECT_EQ(back.totals().dump(), d.totals().dump()) << "both figured with today's settings";
    EXPECT_EQ(back.inputs(), d.inputs());
}

// Newest first; holding a bill brought back replaces its old entry; a discard removes one and a
// second discard changes nothing; a bill without lines is not held.
TEST_F(HeldBillsTest, TheListKeepsEachBillOnce) {
    Clock::setForTests(QDateTime(QDate(2025, 3, 5), QTime(11, 0)));
    const std::int64_t first = HeldBills::hold(draft("First", {"S-M"}));
    Clock::setForTests(QDateTime(QDate(2025, 3, 5), QTime(11, 5)));
    const std::int64_t second = HeldBills::hold(draft("Second", {"S-L"}));
    auto names = [] {
        QStringList out;
        for (const auto& e : HeldBills::list())
            out << textField(e.inputs, "customerName");
        return out.join(QLatin1Char(','));
    };
    EXPECT_EQ(names(), "Second,First");
    EXPECT_EQ(HeldBills::list()[0].heldAt, "2025-03-05T11:05:00.000");

    BillDraft again = BillDraft::fromInputs(HeldBills::find(first)->inputs);
    again.addByBarcode(QStringLiteral("S-L"));
    const std::int64_t third = HeldBills::hold(again, first);
    EXPECT_NE(third, first);
    EXPECT_NE(third, second);
    EXPECT_EQ(names(), "First,Second");
    EXPECT_FALSE(HeldBills::find(first));
    EXPECT_EQ(HeldBills::find(third)->inputs["lines"].size(), 2u);

    HeldBills::discard(second);
    HeldBills::discard(second);
    EXPECT_EQ(names(), "First");
    EXPECT_THROW(HeldBills::hold(BillDraft(QStringLiteral("Nobody"))), UserError);
    EXPECT_EQ(HeldBills::list().size(), 1u);
}

// On a device that has joined sync a hold writes nothing to the journal, draws no bill number,
// moves no stock and stays out of the backup document.
TEST_F(HeldBillsTest, HeldBillsStayOnThisDevice) {
    joinAs(2);
    const auto journalBefore = journal().size();
    HeldBills::hold(draft("Asha Rao", {"S-M", "S-L"}));
    EXPECT_EQ(journal().size(), journalBefore);
    EXPECT_FALSE(Db::getMeta("counter_invoice"));
    EXPECT_TRUE(Db::all(Db::sales).empty());
    EXPECT_EQ(Db::get(Db::variants, m_keys[0]).value()["qty"], 4);
    const std::string backup = Db::exportAll().dump();
    EXPECT_EQ(backup.find("Asha Rao"), std::string::npos);
    EXPECT_EQ(backup.find("heldBills"), std::string::npos);
}

}  // namespace
