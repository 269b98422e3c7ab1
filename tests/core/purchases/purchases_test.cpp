// Purchases: line amounts, the draft's add and save rules, stock and price effects, deletion,
// and the supplier save.
#include "purchases/purchases.h"
#include "errors.h"

#include "purchases/purchase_draft.h"
#include "purchases/suppliers.h"
#include "store/bin.h"
#include "test_support.h"
#include "users/auth.h"

using fx::json;

namespace {

// Follows a purchase from its form to the stored record and on to its effects on stock, prices,
// the bin and the sync journal, and then checks the supplier form. Draft lines are built from a
// variant that carries its product under "product", which this helper joins from the two tables.
// Both records must exist, as it dereferences them unchecked. The tests rely on keys being given
// out from 1 in the order the shop's variants are listed.
Record variantWithProduct(std::int64_t key) {
    Record v = *Db::get(Db::variants, key);
    v["product"] = *Db::get(Db::products, wholeNumber(v["productId"]).value());
    return v;
}

QString q(const char* text) {
    return QString::fromUtf8(text);
}

}  // namespace

using PurchasesTest = FreshDb;

TEST_F(PurchasesTest, LineAmountsRoundEachStep) {
    fx::shop(R"({"name": "Shirt"})", {R"({"size": "M", "color": "Blue"})"});
    // 3 × 99.99 is 299.97; 5 % of that is 14.9985, rounded to 15.00; the total adds the two
    // rounded amounts and gives 314.97.
    EXPECT_EQ(Db::purchaseLine(variantWithProduct(1), 3, 99.99, 5).dump(),
              R"({"variantId":1,"name":"Shirt","size":"M","color":"Blue","qty":3.0,)"
              R"("rate":99.99,"gstRate":5.0,"taxable":299.97,"tax":15.0,"total":314.97})");
}

TEST_F(PurchasesTest, TheDraftAddsOnlyPositivePiecesAndNeedsALine) {
    fx::shop(R"({"name": "Shirt"})", {R"({"size": "M", "purchasePrice": 250.0})", R"({})"});
    PurchaseDraft d;
    const auto form = PurchaseDraft::itemForm(variantWithProduct(1));
    // The title joins name, size and colour with spaces, so the missing colour leaves a space at
    // the end.
    EXPECT_EQ(form.title, q("Shirt M "));
    EXPECT_EQ(form.pieces, q("1"));
    EXPECT_EQ(form.rate, q("250.0"));
    EXPECT_EQ(form.gstRate, q("5"));
    // The second variant has no purchase price, and its rate field stays empty instead of showing
    // 0.
    EXPECT_EQ(PurchaseDraft::itemForm(variantWithProduct(2)).rate, q(""));

    // The draft's save returns the sentence to show on refusal and nothing on success, unlike the
    // supplier form, which returns a key.
    EXPECT_EQ(d.save(), q("Add an item"));
    for (const char* pieces : {"0", "-2", "two", ""})
        EXPECT_FALSE(d.addItem(variantWithProduct(1), q(pieces), q("250"), q("5"))) << pieces;
    EXPECT_TRUE(d.lines().empty());
    EXPECT_TRUE(d.addItem(variantWithProduct(1), q("2"), q("250"), q("5")));
    EXPECT_TRUE(d.addItem(variantWithProduct(1), q("1"), q("250"), q("5")));
    EXPECT_EQ(d.lines().size(), 2u);  // the same variant twice: two lines
    // Positions count from 0, so this drops the second of the two lines.
    d.removeLine(1);
    EXPECT_EQ(d.lines().size(), 1u);

    d.supplier = json(R"({"id": 4, "name": "Noor Fabrics", "phone": ""})");
    // record() builds what would be stored without storing it, so the supplier and author fields
    // can be checked alone.
    const Record r = d.record();
    EXPECT_EQ(r["supplierId"], 4);
    EXPECT_EQ(r["supplierName"], "Noor Fabrics");
    EXPECT_TRUE(r["createdBy"].is_null());  // nobody logged in
}

TEST_F(PurchasesTest, ScanningFindsTheVariantWithItsProductOrRefuses) {
    fx::shop(R"({"name": "Shirt"})", {R"({"barcode": "S1"})", R"({"barcode": "S2"})"});
    // Moves variant 2 to product 9, which does not exist. Its barcode is then found but its
    // product is not, and that must be refused with the same sentence as an unknown code.
    Db::transaction([](Db::Txn& txn) {
        txn.set(Db::variants, Key{2}, json(R"({"productId": 9, "barcode": "S2"})"));
    });
    // The scanned text is trimmed before the search.
    EXPECT_EQ(PurchaseDraft::scanned(q(" S1 "))["product"]["name"], "Shirt");
    for (const char* code : {"S3", "S2"}) {
        try {
            PurchaseDraft::scanned(q(code));
            ADD_FAILURE() << code;
        } catch (const UserError& e) {
            EXPECT_EQ(e.message(), q("Barcode not found. Create a new product first."));
        }
    }
}

TEST_F(PurchasesTest, SavingAddsStockSetsPricesAndDeletingTakesOnlyTheStockBack) {
    fx::shop(R"({"name": "Shirt"})",
             {R"({"qty": 5, "purchasePrice": 200.0})", R"({"qty": 1, "purchasePrice": 90.0})"});
    Auth::setUser(json(R"({"id": 3, "username": "ravi", "name": "Ravi"})"));
    PurchaseDraft d;
    d.billNo = q(" B-12 ");
    d.paid = q("100");
    // The first line is 420 plus 21 tax, and the third is 220 plus 26.4. The second has no rate,
    // so it adds a piece of stock but no money.
    d.addItem(variantWithProduct(1), q("2"), q("210"), q("5"));
    d.addItem(variantWithProduct(2), q("1"), q(""), q("5"));
    d.addItem(variantWithProduct(1), q("1"), q("220"), q("12"));
    // Line totals 441 + 0 + 246.4; taxable 640 and tax 47.4.
    EXPECT_DOUBLE_EQ(d.linesTotal(), 687.4);
    ASSERT_EQ(d.save(), std::nullopt);
    EXPECT_EQ(d.save(), std::nullopt);  // a second press stores nothing more

    ASSERT_EQ(Db::all(Db::purchases).size(), 1u);
    Record stored = Db::all(Db::purchases)[0];
    // The lines are removed so that the exact comparison covers only the purchase's own fields.
    stored.erase("items");
    EXPECT_EQ(stored.dump(),
              R"({"date":"2025-03-05","supplierId":null,"supplierName":"","billNo":"B-12",)"
              R"("taxable":640.0,"tax":47.4,"total":687.4,"paid":100.0,"note":"",)"
              R"("createdBy":"ravi","id":1})");
    // 5 in stock plus the 2 and 1 pieces of the two lines for this variant. A second effective
    // save would have made it 11.
    EXPECT_EQ(fx::stockOf(1).dump(), "8.0");
    EXPECT_EQ((*Db::get(Db::variants, 1))["purchasePrice"], 220.0);  // the last line's rate
    EXPECT_EQ((*Db::get(Db::variants, 2))["purchasePrice"], 0.0);    // an empty rate is 0

    // Deleting takes 3 pieces from the first variant and 1 from the second. The price stays at
    // 220, because the old 200 is not restored, and the purchase moves to the bin.
    Db::deletePurchase(Db::all(Db::purchases)[0]);
    EXPECT_EQ(fx::stockOf(1).dump(), "5.0");
    EXPECT_EQ(fx::stockOf(2).dump(), "1.0");
    EXPECT_EQ((*Db::get(Db::variants, 1))["purchasePrice"], 220.0);
    EXPECT_TRUE(Db::all(Db::purchases).empty());
    ASSERT_EQ(Db::binList().size(), 1u);
    EXPECT_EQ(Db::binList()[0]["kind"], "purchases");
}

TEST_F(PurchasesTest, OnASyncedDeviceEachLineJournalsItsStockThenItsPrice) {
    fx::shop(R"({"name": "Shirt"})", {R"({"qty": 5})"});
    // Joined only after the shop is set up, so the journal holds just what the purchase writes.
    joinAs(2);
    // Variant 77 does not exist. Its line leaves neither a stock nor a price entry, but it does
    // not stop the purchase from being saved.
    Record purchase = json(R"({"items": [{"variantId": 1, "qty": 2.0, "rate": 210.0},
                                         {"variantId": 77, "qty": 1.0, "rate": 50.0}]})");
    Db::savePurchase(purchase);
    EXPECT_EQ(fx::journalKinds(),
              (std::vector<std::string>{"qty", "put variants", "put purchases"}));
    // The entry holds the change of 2 pieces, not the resulting stock of 7.
    EXPECT_EQ(journal()[0]["q"], 2.0);
}

TEST_F(PurchasesTest, ASupplierIsStoredTrimmedWithItsGstinInCapitals) {
    SupplierForm form;
    // A name made only of spaces counts as empty, so nothing is stored and no key is returned.
    form.name = q("  ");
    EXPECT_EQ(form.save(), std::nullopt);
    EXPECT_TRUE(Db::all(Db::suppliers).empty());

    form.name = q(" Shree Textiles ");
    form.phone = q(" 98200 12345");
    form.gstin = q(" 27abcde1234f1z5 ");
    form.address = q("Market Road ");
    const auto key = form.save();
    ASSERT_TRUE(key);
    const auto stored = Db::get(Db::suppliers, *key);
    EXPECT_EQ(stored->dump(), R"({"name":"Shree Textiles","phone":"98200 12345",)"
                              R"("gstin":"27ABCDE1234F1Z5","address":"Market Road","id":1})");

    // A form made from a stored record keeps its key, so saving updates that supplier. A cleared
    // phone is stored as an empty text and does not leave the old number in place.
    SupplierForm edit = SupplierForm::from(stored);
    edit.phone = q("");
    EXPECT_EQ(edit.save(), key);
    EXPECT_EQ(Db::all(Db::suppliers).size(), 1u);
    EXPECT_EQ((*Db::get(Db::suppliers, *key))["phone"], "");
}
