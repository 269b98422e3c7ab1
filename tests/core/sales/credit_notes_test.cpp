// Credit notes: their figures as shares of the bill's own, the pieces a bill can still give
// back, the stock and journal they move, the exchange bill that spends one, the recycle bin, and
// the over-returns two devices can make between syncs.
#include "sales/credit_notes.h"

#include <gmock/gmock.h>

#include "sales/bill_draft.h"
#include "sales/sales.h"
#include "stock/products.h"
#include "store/bin.h"
#include "store/restore.h"
#include "test_support.h"

using ::testing::ElementsAre;

namespace {

QString q(const char* text) {
    return QString::fromUtf8(text);
}

// The message of the UserError that `work` throws.
template <typename F>
QString refusal(F&& work) {
    try {
        work();
    } catch (const UserError& e) {
        return e.message();
    }
    return q("(no refusal)");
}

std::vector<double> figures(const Record& record, std::initializer_list<const char*> fields) {
    std::vector<double> out;
    for (const char* field : fields)
        out.push_back(numberField(record, field, -999));
    return out;
}

}  // namespace

class CreditNotesTest : public FreshDb {
protected:
    void SetUp() override {
        FreshDb::SetUp();
        // Shirt M at 599 (5% by the price rule), Jeans 32 at 2999 (18%).
        fx::shop(R"({"name": "Shirt", "hsn": "6205", "gst": -1})",
                 {R"({"size": "M", "color": "Blue", "barcode": "S-M", "salePrice": 599.0,
                     "qty": 10})",
                  R"({"size": "L", "color": "Blue", "barcode": "S-L", "salePrice": 649.0,
                     "qty": 10})"});
        fx::shop(R"({"name": "Jeans", "hsn": "6203", "gst": -1})",
                 {R"({"size": "32", "barcode": "J-32", "salePrice": 2999.0, "qty": 4})"});
    }

    // Three shirts at 10% off and one pair of jeans, for a customer in this state or another.
    static Record sale(bool interState = false) {
        BillDraft d(q("Ravi Menon"), q("9800000001"));
        d.interState = interState;
        d.addByBarcode(q("S-M"));
        d.editLine(0, q("3"), q("599"), q("10"));
        d.addByBarcode(q("J-32"));
        return *d.save();
    }

    static Record give(const Record& bill, std::vector<Db::ReturnPick> picks,
                       const char* mode = "Cash") {
        return Db::saveCreditNote(bill, picks, q("Size exchange"), q(mode));
    }
};

// A discounted line returned over two notes: each note's share is the bill line's own taxable
// and tax, not figures recomputed, and the two add up to the line to the paisa.
TEST_F(CreditNotesTest, ALineReturnedOverTwoNotesAddsUpToTheBillLine) {
    const Record bill = sale();
    ASSERT_EQ(figures(bill["items"][0], {"taxable", "tax"}), (std::vector<double>{1540.29, 77.01}));

    const Record first = give(bill, {{0, 1}});
    const Record preview = Db::previewCreditNote(bill, {{1, 0}, {0, 2}});
    const Record second = give(bill, {{0, 2}});
    // What the dialog shows before the save is what the save stores.
    for (const char* field : {"items", "byRate", "cgst", "sgst", "grandTotal"})
        EXPECT_EQ(preview[field], second[field]) << field;
    struct Row {
        const Record& note;
        std::vector<double> line;    // qty, taxable, tax, total
        std::vector<double> totals;  // taxable, tax, cgst, sgst, igst, roundOff, grandTotal
    };
    const Row rows[] = {
        {first, {1, 513.43, 25.67, 539.1}, {513.43, 25.67, 12.84, 12.83, 0, -0.1, 539}},
        {second, {2, 1026.86, 51.34, 1078.2}, {1026.86, 51.34, 25.67, 25.67, 0, -0.2, 1078}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.note["creditNoteNo"].dump());
        ASSERT_EQ(row.note["items"].size(), 1u);
        EXPECT_EQ(figures(row.note["items"][0], {"qty", "taxable", "tax", "total"}), row.line);
        EXPECT_EQ(
            figures(row.note, {"taxable", "tax", "cgst", "sgst", "igst", "roundOff", "grandTotal"}),
            row.totals);
    }
    EXPECT_EQ(first["creditNoteNo"], "CN-1");
    EXPECT_EQ(second["creditNoteNo"], "CN-2");
    const Record& line = first["items"][0];
    EXPECT_EQ(line["line"], 0);
    EXPECT_EQ(line["price"], 599.0);
    EXPECT_EQ(line["discountPct"], 10.0);
    EXPECT_EQ(line["gstRate"], 5);
    EXPECT_EQ(line["variantId"], 1);
    EXPECT_EQ(first["invoiceNo"], bill["invoiceNo"]);
    EXPECT_EQ(first["saleId"], bill["id"]);
    EXPECT_EQ(first["invoiceDate"], "2025-03-05");
    EXPECT_EQ(first["customerName"], "Ravi Menon");
    EXPECT_EQ(first["reason"], "Size exchange");
    EXPECT_EQ(first["refundMode"], "Cash");
    EXPECT_EQ(first["date"], "2025-03-05");
    EXPECT_EQ(first["createdAt"], "2025-03-05T16:07:00.000");
    EXPECT_FALSE(Db::refundDue(first));
    // Nothing of the line is left; the jeans are untouched.
    const auto lines = Db::returnableLines(bill);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].returnable(), 0);
    EXPECT_EQ(lines[1].returnable(), 1);
    EXPECT_EQ(Db::creditNotesOf(bill).size(), 2u);
}

// The whole bill back on one note gives the bill's own GST split, same state and across states.
TEST_F(CreditNotesTest, AWholeBillReturnedGivesTheBillsOwnFigures) {
    for (const bool interState : {false, true}) {
        SCOPED_TRACE(interState ? "another state" : "same state");
        const Record bill = sale(interState);
        const Record note = give(bill, {{1, 1}, {0, 3}});
        for (const char* field :
             {"taxable", "tax", "cgst", "sgst", "igst", "roundOff", "grandTotal", "byRate"})
            EXPECT_EQ(note[field], bill[field]) << field;
        EXPECT_EQ(note["interState"], interState);
        EXPECT_EQ(note["items"][0]["line"], 0);  // in the order of the bill
    }
    const Record last = Db::all(Db::creditNotes).back();
    EXPECT_EQ(figures(last, {"cgst", "sgst", "igst"}), (std::vector<double>{0, 0, 534.49}));
}

TEST_F(CreditNotesTest, RefusalsStoreNothing) {
    const Record bill = sale();
    give(bill, {{0, 1}});
    struct Case {
        const char* what;
        std::vector<Db::ReturnPick> picks;
        const char* reason;
        const char* mode;
        const char* message;
    };
    const Case cases[] = {
        {"more than is left",
         {{0, 3}},
         "Defect",
         "Cash",
         "Only 2 pieces of Shirt M Blue can still be returned"},
        {"one too many of the last",
         {{1, 2}},
         "Defect",
         "Cash",
         "Only 1 piece of Jeans 32 can still be returned"},
        {"nothing picked", {{0, 0}}, "Defect", "Cash", "Choose what comes back"},
        {"no reason", {{0, 1}}, "", "Cash", "Choose a reason"},
        {"no refund mode", {{0, 1}}, "Other", "Cheque", "Choose how the money goes back"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(refusal([&] { Db::saveCreditNote(bill, c.picks, q(c.reason), q(c.mode)); }),
                  q(c.message));
    }
    give(bill, {{0, 2}});
    EXPECT_EQ(refusal([&] {
                  give(bill, {{0, 1}});
              }),
              q("All pieces of Shirt M Blue have already been returned"));
    EXPECT_EQ(fx::stockOf(1), 10);  // 10 − 3 sold + 1 + 2 back
    EXPECT_EQ(Db::getMeta("counter_creditNote"), Record(2));
}

// Returned pieces go back as journalled deltas, numbered with the device part like bills.
TEST_F(CreditNotesTest, OnASyncedDeviceTheStockComesBackAsADelta) {
    joinAs(2);
    const Record bill = sale();
    const auto before = static_cast<std::ptrdiff_t>(journal().size());
    const Record note = give(bill, {{0, 2}, {1, 1}});
    EXPECT_EQ(note["creditNoteNo"], "CN-2-1");
    auto kinds = fx::journalKinds();
    kinds.erase(kinds.begin(), kinds.begin() + before);
    EXPECT_THAT(kinds, ElementsAre("qty", "qty", "put credit_notes"));
    EXPECT_EQ(journal()[static_cast<std::size_t>(before)]["q"], 2);
    EXPECT_EQ(fx::stockOf(1), 9);
    EXPECT_EQ(fx::stockOf(3), 4);
}

// An exchange: the note pays first, the customer only the difference; the note is spent with
// the bill's save and free again when that bill is deleted.
TEST_F(CreditNotesTest, AnExchangeBillSpendsTheNoteOnce) {
    const Record bill = sale();
    const Record note = give(bill, {{0, 1}}, "Exchange");
    EXPECT_TRUE(Db::refundDue(note));

    BillDraft exchange;
    exchange.setCreditNote(note);
    EXPECT_EQ(exchange.customerName, q("Ravi Menon"));
    exchange.addByBarcode(q("S-L"));  // 649: 110 more than the note's 539
    const Record totals = exchange.totals();
    EXPECT_EQ(exchange.payments(totals).dump(),
              R"([{"mode":"Credit note CN-1","amount":539.0},{"mode":"Cash","amount":110.0}])");
    const Record saved = *exchange.save();
    EXPECT_EQ(saved["creditNoteNo"], "CN-1");
    EXPECT_EQ(saved["creditNoteId"], note["id"]);
    const Record spent = *Db::get(Db::creditNotes, note["id"].get<std::int64_t>());
    EXPECT_EQ(spent["usedBy"], saved["invoiceNo"]);
    EXPECT_EQ(spent["usedBySaleId"], saved["id"]);
    EXPECT_FALSE(Db::refundDue(spent));

    // The same note again: at the counter and, from a stale copy, at the save.
    BillDraft again;
    EXPECT_EQ(refusal([&] { again.setCreditNote(spent); }),
              q("Credit note CN-1 is already used by bill INV-2"));
    Record stale = saved;
    stale.erase("id");
    stale.erase("invoiceNo");
    EXPECT_EQ(refusal([&] { Db::saveSale(stale); }),
              q("Credit note CN-1 is already used by bill INV-2"));
    EXPECT_EQ(Db::count(Db::sales), 2u);

    EXPECT_EQ(refusal([&] { Db::deleteCreditNote(spent); }),
              q("Credit note CN-1 is used by bill INV-2. Delete that bill first."));
    EXPECT_EQ(refusal([&] { Db::deleteSale(bill); }),
              q("This bill has credit notes (CN-1). Delete them first."));
    Db::deleteSale(saved);
    EXPECT_TRUE(Db::refundDue(*Db::get(Db::creditNotes, note["id"].get<std::int64_t>())));
    // A cash refund can't pay for a bill.
    EXPECT_EQ(refusal([&] {
                  again.setCreditNote(give(bill, {{1, 1}}));
              }),
              q("Credit note CN-2 was refunded in Cash"));
}

// The exchange bill in the recycle bin: restored, it spends its note again, unless another bill
// spent it meanwhile; a refund due paid out in cash can pay for no bill.
TEST_F(CreditNotesTest, ARestoredExchangeBillSpendsItsNoteAgainAndAPaidRefundIsDone) {
    const Record bill = sale();
    const Record note = give(bill, {{0, 1}}, "Exchange");
    const auto noteId = note["id"].get<std::int64_t>();
    const auto exchangeOf = [&](const char* code) {
        BillDraft d;
        d.setCreditNote(*Db::get(Db::creditNotes, noteId));
        d.addByBarcode(q(code));
        return *d.save();
    };
    Db::deleteSale(exchangeOf("S-L"));
    const auto entry = Db::binList()[0]["id"].get<std::int64_t>();
    Db::restoreFromBin(entry);
    EXPECT_EQ(Db::get(Db::creditNotes, noteId).value()["usedBy"], "INV-2");

    Db::deleteSale(*Db::get(Db::sales, 2));
    exchangeOf("S-M");  // INV-3
    const auto again = Db::binList()[0]["id"].get<std::int64_t>();
    EXPECT_EQ(refusal([&] { Db::restoreFromBin(again); }),
              q("Credit note CN-1 is already used by bill INV-3"));
    EXPECT_EQ(fx::stockOf(2), 10);  // the L shirt of the bill left in the bin stays in stock

    const Record due = give(bill, {{1, 1}}, "Exchange");
    EXPECT_EQ(refusal([&] { Db::settleRefund(due, q("Exchange")); }),
              q("Choose how the money goes back"));
    const Record paid = Db::settleRefund(due, q("UPI"));
    EXPECT_EQ(paid["refundMode"], "UPI");
    EXPECT_EQ(paid["refundedAt"], "2025-03-05T16:07:00.000");
    EXPECT_FALSE(Db::refundDue(*Db::get(Db::creditNotes, paid["id"].get<std::int64_t>())));
    EXPECT_EQ(refusal([&] { Db::settleRefund(paid, q("Cash")); }),
              q("Credit note CN-2 was refunded in UPI"));
}

TEST_F(CreditNotesTest, AHeldExchangeKeepsItsNoteWhileTheNoteIsDue) {
    const Record bill = sale();
    const Record note = give(bill, {{0, 1}}, "Exchange");
    BillDraft held;
    held.setCreditNote(note);
    held.addByBarcode(q("S-L"));
    const Record inputs = held.inputs();
    EXPECT_EQ(BillDraft::fromInputs(inputs).creditNote().value()["creditNoteNo"], "CN-1");

    BillDraft other;
    other.setCreditNote(note);
    other.addByBarcode(q("S-M"));
    other.save();
    EXPECT_FALSE(BillDraft::fromInputs(inputs).creditNote());
}

// Deleting a note takes its pieces out of stock again; restoring it brings them back, unless
// the same pieces came back on another note meanwhile.
TEST_F(CreditNotesTest, TheRecycleBinMovesTheStockOfANote) {
    const Record bill = sale();
    const Record note = give(bill, {{0, 2}});
    EXPECT_EQ(fx::stockOf(1), 9);
    Db::deleteCreditNote(note);
    EXPECT_EQ(fx::stockOf(1), 7);
    const std::vector<Record> bin = Db::binList();
    ASSERT_EQ(bin.size(), 1u);
    EXPECT_EQ(bin[0]["kind"], "credit_notes");
    EXPECT_EQ(bin[0]["label"], "Credit note CN-1 \u00b7 Rs 1078 \u00b7 Ravi Menon");
    EXPECT_EQ(Db::returnableLines(bill)[0].returnable(), 3);

    const auto entry = bin[0]["id"].get<std::int64_t>();
    Db::restoreFromBin(entry);
    EXPECT_EQ(fx::stockOf(1), 9);
    EXPECT_EQ(Db::returnableLines(bill)[0].returnable(), 1);

    Db::deleteCreditNote(*Db::get(Db::creditNotes, note["id"].get<std::int64_t>()));
    give(bill, {{0, 3}});
    const auto again = Db::binList()[0]["id"].get<std::int64_t>();
    EXPECT_EQ(refusal([&] { Db::restoreFromBin(again); }),
              q("Its pieces have been returned again on another credit note."));
    EXPECT_EQ(Db::binList().size(), 1u);
    EXPECT_EQ(fx::stockOf(1), 10);
}

// Two devices returning the same pieces before they sync each see them as returnable; once both
// notes are on one device, the line is reported.
TEST_F(CreditNotesTest, NotesFromTwoDevicesCanOverReturnALine) {
    const Record bill = sale();
    give(bill, {{0, 2}});
    Record elsewhere = Db::clean(Db::all(Db::creditNotes)[0]);
    elsewhere["creditNoteNo"] = "CN-3-1";
    elsewhere["createdAt"] = "2025-03-05T16:09:00.000";
    Db::transaction([&](Db::Txn& txn) {
        txn.set(Db::creditNotes, Key{std::int64_t{3'000'000'001}}, elsewhere);
    });

    const auto over = Db::overReturns(bill);
    ASSERT_EQ(over.size(), 1u);
    EXPECT_EQ(over[0].text(),
              q("Bill INV-1 line 1 (Shirt M Blue): 4 pieces returned of 3 sold, on CN-1, CN-3-1"));
    EXPECT_EQ(Db::returnableLines(bill)[0].returnable(), 0);
    EXPECT_TRUE(Db::overReturns(sale()).empty());
}
