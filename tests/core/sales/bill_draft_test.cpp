// The bill being made: adding by variant and barcode, the line rules, figures that follow the
// settings, and the save.
#include "sales/bill_draft.h"
#include "errors.h"

#include "stock/products.h"
#include "store/settings.h"
#include "test_support.h"

using fx::json;

namespace {

QString q(const char* text) {
    return QString::fromUtf8(text);
}

// The bounds-checked at() makes a missing line throw and fail the test. The value comes back as a
// Record, not a double, so callers can still tell a whole number from a fraction.
Record qtyOf(const BillDraft& d, std::size_t line) {
    return d.lines().at(line)["qty"];
}

}  // namespace

class BillDraftTest : public FreshDb {
protected:
    void SetUp() override {
        FreshDb::SetUp();
        // Insertion order fixes the ids the tests use: product 1, variant 1 with 4 in stock,
        // variant 2 with -1. A gst of -1 leaves the rate to the price rule, which gives 5 % at
        // 599.
        fx::shop(R"({"name": "Shirt", "hsn": "6205", "gst": -1})",
                 {R"({"size": "M", "color": "Blue", "barcode": "S-M", "purchasePrice": 300.0,
                     "salePrice": 599.0, "qty": 4})",
                  R"({"size": "L", "color": "Blue", "barcode": "S-L", "salePrice": 105.0,
                     "qty": -1})"});
    }
    // Searches all joined variants, so it gives the same shape of record that addVariant expects.
    // An unknown key gives an empty Record, not a failure.
    static Record variant(std::int64_t key) {
        for (const Db::VariantWithProduct& v : Db::variantsWithProduct())
            if (v.variant["id"] == key) return Db::joined(v);
        return {};
    }
};

TEST_F(BillDraftTest, ScanningTheSameCodeThriceGivesOneLineOfThree) {
    BillDraft d;
    // Blanks and line ends around a code are ignored, so all three spellings find variant 1 and
    // raise the quantity of its one line.
    for (const char* code : {"S-M", " S-M ", "S-M\n"})
        EXPECT_EQ(d.addByBarcode(q(code)), std::nullopt);
    ASSERT_EQ(d.lineCount(), 1u);
    EXPECT_EQ(qtyOf(d, 0), 3);
    // Comparing the dump also pins the field order and the number types. The price includes GST: 3
    // x 599 = 1797, of which 1797 / 1.05 = 1711.43 is taxable and 85.57 is tax.
    EXPECT_EQ(d.lines()[0].dump(),
              R"({"variantId":1,"productId":1,"name":"Shirt","size":"M","color":"Blue",)"
              R"("hsn":"6205","barcode":"S-M","qty":3,"price":599.0,"discountPct":0,)"
              R"("productGst":-1,"costPrice":300.0,"stock":4,"unitNet":599.0,"gstRate":5,)"
              R"("taxable":1711.43,"tax":85.57,"total":1797.0})");
}

TEST_F(BillDraftTest, BarcodesThatFindNothingAddNothing) {
    BillDraft d;
    // A blank code is no scan at all and gives no message, while an unknown one is quoted back
    // exactly as typed, with its spaces.
    EXPECT_EQ(d.addByBarcode(q("   ")), std::nullopt);
    EXPECT_EQ(d.addByBarcode(q(" X9 ")), q("Barcode \" X9 \" not found in stock"));
    Db::transaction([](Db::Txn& txn) { Db::del(txn, Db::products, 1); });
    EXPECT_EQ(d.addByBarcode(q("S-M")), std::nullopt);  // its product has gone: silence
    EXPECT_EQ(d.lineCount(), 0u);
}

TEST_F(BillDraftTest, NoStockWarnsOnEveryAddAndStillAdds) {
    BillDraft d;
    EXPECT_EQ(d.addVariant(variant(2)), q("Note: \"Shirt\" has 0 stock"));
    EXPECT_EQ(d.addByBarcode(q("S-L")), q("Note: \"Shirt\" has 0 stock"));
    EXPECT_EQ(d.addVariant(variant(1)), std::nullopt);
    EXPECT_EQ(d.lineCount(), 2u);
    EXPECT_EQ(qtyOf(d, 0), 2);
}

TEST_F(BillDraftTest, StartingLinesOfOneVariantMergeAndMergingKeepsRateAndDiscount) {
    BillDraft d(q("Asha"), q("98200"));
    const auto warnings = d.addStartingLines({{variant(1), 1}, {variant(2), 1}, {variant(1), 2}});
    EXPECT_EQ(warnings, std::vector<QString>{q("Note: \"Shirt\" has 0 stock")});
    ASSERT_EQ(d.lineCount(), 2u);
    d.editLine(0, q("3"), q("550"), q("10"));
    // Adding to a line that was edited by hand changes only its quantity, 3 to 4. Taking the rate
    // and discount afresh from the variant would undo the edit.
    d.addVariant(variant(1));
    EXPECT_EQ(qtyOf(d, 0), 4.0);
    EXPECT_EQ(d.lines()[0]["price"], 550.0);
    EXPECT_EQ(d.lines()[0]["discountPct"], 10.0);
}

TEST_F(BillDraftTest, TheRemoveButtonTakesOnePieceThenTheLine) {
    BillDraft d;
    d.addVariant(variant(1), 2);
    d.removeButton(0);
    EXPECT_EQ(qtyOf(d, 0), 1);
    d.removeButton(0);
    EXPECT_EQ(d.lineCount(), 0u);
}

TEST_F(BillDraftTest, EditRules) {
    struct Case {
        const char *qty, *rate, *discount;
        // Held as a Record because the number type is part of the rule: an empty or zero quantity
        // falls back to the integer 1, while a typed "2" is kept as the floating 2.0.
        Record wantQty;
        double wantRate, wantDiscount;
    };
    // A rate that isn't a number becomes 0, and a discount is held within 0 to 100, so 150 gives
    // 100 and -5 gives 0.
    const Case cases[] = {
        {"0", "599", "0", 1, 599, 0},        {"", "599", "0", 1, 599, 0},
        {"1.5", "599", "0", 1.5, 599, 0},    {"2", "abc", "150", 2.0, 0, 100},
        {"2", "450.5", "-5", 2.0, 450.5, 0},
    };
    for (const Case& c : cases) {
        BillDraft d;
        d.addVariant(variant(1));
        d.editLine(0, q(c.qty), q(c.rate), q(c.discount));
        const Record line = d.lines()[0];
        EXPECT_EQ(line["qty"], c.wantQty) << c.qty;
        // JSON equality treats 2 and 2.0 as the same, so the type needs a check of its own.
        EXPECT_EQ(line["qty"].is_number_integer(), c.wantQty.is_number_integer()) << c.qty;
        EXPECT_DOUBLE_EQ(line["price"].get<double>(), c.wantRate) << c.rate;
        EXPECT_DOUBLE_EQ(line["discountPct"].get<double>(), c.wantDiscount) << c.discount;
    }
    BillDraft d;
    d.addVariant(variant(1));
    d.editLine(0, q("1.5"), q("599"), q("10"));
    // The texts come from the stored numbers, not from what was typed, so "599" reads back as
    // "599.0".
    const auto texts = d.editTexts(0);
    EXPECT_EQ(texts.qty, q("1.5"));
    EXPECT_EQ(texts.rate, q("599.0"));
    EXPECT_EQ(texts.discount, q("10.0"));
}

TEST_F(BillDraftTest, FiguresFollowTheSwitchAndTheCurrentSettings) {
    BillDraft d;
    // The 210 includes GST: 210 / 1.05 = 200 taxable and 10 tax, split into two halves of 5.
    d.addVariant(variant(2), 2);  // 2 x 105 at 5 %
    EXPECT_EQ(d.totals()["cgst"], 5.0);
    EXPECT_EQ(d.totals()["sgst"], 5.0);
    // Set after the line was added, the switch still takes effect, since totals are worked out
    // when asked for. It only moves the tax to IGST; the bill's total stays the same.
    d.interState = true;
    EXPECT_EQ(d.totals()["igst"], 10.0);
    EXPECT_EQ(d.totals()["cgst"], 0.0);
    EXPECT_EQ(d.totals()["grandTotal"], 210.0);

    // The open draft must pick up new settings. At 105 the price is now above the threshold of
    // 100, so the rate is 18, and tax is added on top of the 210.
    Db::saveSettings(json(R"({"pricesIncludeGst": false, "gstThreshold": 100})"));
    EXPECT_EQ(d.lines()[0]["gstRate"], 18);
    EXPECT_EQ(d.totals()["grandTotal"], 248.0);  // 210 + 37.80, rounded
}

TEST_F(BillDraftTest, AFailedSaveStoresNothingAndCanBeTriedAgain) {
    BillDraft d;
    d.addVariant(variant(2), 2);
    // A save that the record store refuses (here: one started inside another transaction).
    Db::transaction([&](Db::Txn&) { EXPECT_ANY_THROW(d.save()); });
    // The flag has to be cleared when a save throws; left set, it would make the next save return
    // nothing.
    EXPECT_FALSE(d.saving());
    EXPECT_TRUE(Db::all(Db::sales).empty());
    ASSERT_TRUE(d.save());
    EXPECT_EQ(Db::all(Db::sales).size(), 1u);
}

TEST_F(BillDraftTest, SavingStoresTheSaleInItsOrderAndOnlyOnce) {
    BillDraft empty;
    EXPECT_THROW(empty.save(), UserError);
    EXPECT_FALSE(empty.saving());
    EXPECT_TRUE(Db::all(Db::sales).empty());

    // The username, not the display name, is what createdBy records.
    Auth::setUser(json(R"({"id": 3, "username": "ravi", "name": "Ravi"})"));
    // Outer blanks are trimmed from name, phone and GSTIN, and the GSTIN is put in capitals. The
    // blank inside the phone number stays.
    BillDraft d(q(" Asha "), q(" 98200 12345 "));
    d.customerGstin = q(" 24abcde1234f1z5 ");
    d.paymentMode = q("UPI");
    d.addVariant(variant(2), 2);
    const auto saved = d.save();
    ASSERT_TRUE(saved);
    // After a successful save the flag stays set, which is what makes a second save of the same
    // draft return nothing instead of storing another bill.
    EXPECT_TRUE(d.saving());
    EXPECT_EQ(d.save(), std::nullopt);

    const Record stored = *Db::get(Db::sales, 1);
    EXPECT_EQ(stored, *saved);
    // Record keeps its keys in insertion order, so this list fails if a field moves. The invoice
    // number and id come last.
    std::vector<std::string> keys;
    for (auto it = stored.begin(); it != stored.end(); ++it)
        keys.push_back(it.key());
    EXPECT_EQ(keys,
              (std::vector<std::string>{"date", "createdAt", "customerName", "customerPhone",
                                        "customerGstin", "paymentMode", "interState", "items",
                                        "taxable", "tax", "cgst", "sgst", "igst", "roundOff",
                                        "grandTotal", "byRate", "createdBy", "invoiceNo", "id"}));
    EXPECT_EQ(stored["date"], "2025-03-05");
    EXPECT_EQ(stored["createdAt"], "2025-03-05T16:07:00.000");
    EXPECT_EQ(stored["customerName"], "Asha");
    EXPECT_EQ(stored["customerPhone"], "98200 12345");
    EXPECT_EQ(stored["customerGstin"], "24ABCDE1234F1Z5");
    EXPECT_EQ(stored["createdBy"], "ravi");
    EXPECT_EQ(stored["invoiceNo"], "INV-1");
    // The stock figure belongs to the draft's lines, as the dump in the first test shows, and is
    // dropped before storing.
    EXPECT_FALSE(stored["items"][0].contains("stock"));
    // Selling isn't limited by stock: -1 less the 2 sold gives -3.
    EXPECT_EQ(fx::stockOf(2), -3);

    // Nobody being signed in doesn't stop a sale; createdBy just reads as null.
    Auth::setUser(std::nullopt);
    BillDraft nobody;
    nobody.addVariant(variant(1));
    EXPECT_TRUE((*nobody.save())["createdBy"].is_null());
}
