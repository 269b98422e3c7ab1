// Restoring recycle-bin entries: old keys when free, products before their variants, stock
// effects, and the three refusals.
#include "store/restore.h"
#include "errors.h"

#include "purchases/purchases.h"
#include "sales/sales.h"
#include "stock/products.h"
#include "store/bin.h"
#include "test_support.h"

using fx::json;

namespace {

// Gives -1 unless the bin holds exactly one entry, so a test that expected one entry fails instead
// of restoring the wrong one.
std::int64_t onlyEntry() {
    const auto entries = Db::binList();
    return entries.size() == 1 ? entries[0]["id"].get<std::int64_t>() : -1;
}

// A restore that goes through is a failure too. Only UserError is caught; another exception type
// would escape and fail the test.
void expectRefused(std::int64_t entry, const char* message) {
    try {
        Db::restoreFromBin(entry);
        ADD_FAILURE() << "restored";
    } catch (const UserError& e) {
        EXPECT_EQ(e.message().toStdString(), message);
    }
}

}  // namespace

using RestoreTest = FreshDb;

TEST_F(RestoreTest, AProductComesBackWithItsVariantsUnderTheirOldKeys) {
    const auto v = fx::shop(R"({"name": "Kurta"})",
                            {R"({"size": "S"})", R"({"size": "M"})", R"({"size": "L"})"});
    const auto before = Db::all(Db::variants);
    Db::deleteProduct(1);
    Db::restoreFromBin(onlyEntry());
    // The text form also checks the order of the keys, with the id last.
    EXPECT_EQ(Db::get(Db::products, 1)->dump(), R"({"name":"Kurta","id":1})");
    EXPECT_EQ(Db::all(Db::variants), before);
    EXPECT_TRUE(Db::binList().empty());
}

TEST_F(RestoreTest, VariantsFollowTheirProductToANewKeyWhenTheOldOneIsTaken) {
    fx::shop(R"({"name": "Kurta"})", {R"({"size": "S"})"});
    Db::deleteProduct(1);
    // Another device's product arrived under the old key meanwhile.
    Db::transaction([](Db::Txn& txn) {
        // Keys 1 and 2 are now both taken, so the product has to move to 3. The variant's own key
        // 1 is still free and is kept; only its productId changes.
        Db::put(txn, Db::products, 1, json(R"({"name": "Saree"})"));
        Db::put(txn, Db::products, 2, json(R"({"name": "Dhoti"})"));
    });
    Db::restoreFromBin(onlyEntry());
    EXPECT_EQ((*Db::get(Db::products, 1))["name"], "Saree");
    EXPECT_EQ((*Db::get(Db::products, 3))["name"], "Kurta");
    EXPECT_EQ((*Db::get(Db::variants, 1))["productId"], 3);
}

TEST_F(RestoreTest, ALoneVariantWhoseProductIsGoneStaysInTheBin) {
    fx::shop(R"({"name": "Kurta"})", {R"({"size": "S"})"});
    Db::deleteRecord(Db::variants, 1);
    // Deleting straight through the transaction puts nothing in the bin, so the variant stays its
    // only entry.
    Db::transaction([](Db::Txn& txn) { Db::del(txn, Db::products, 1); });
    const auto entry = onlyEntry();
    expectRefused(entry, "Its product was deleted too. Restore the product first.");
    // A refusal must leave the entry in place, so that it can be restored once the product is
    // back.
    EXPECT_EQ(onlyEntry(), entry);
    EXPECT_FALSE(Db::get(Db::variants, 1));
}

TEST_F(RestoreTest, RefusalsForAGoneEntryAndATakenUserId) {
    expectRefused(42, "This is no longer in the recycle bin");

    const auto user = Db::save(Db::users, json(R"({"username": "ravi", "name": "Ravi"})"));
    Db::deleteRecord(Db::users, user);
    // The user ID is free after the delete and is taken again here, which makes the binned user a
    // duplicate.
    Db::save(Db::users, json(R"({"username": "ravi", "name": "Ravi Kumar"})"));
    expectRefused(onlyEntry(), "Another user already has the user ID ravi");
    EXPECT_EQ(Db::all(Db::users).size(), 1u);
}

TEST_F(RestoreTest, ARestoredPurchaseAddsItsGoodsAgainUnderANewKeyWhenNeeded) {
    fx::shop(R"({"name": "Shirt"})", {R"({"qty": 5})"});
    Db::savePurchase(json(R"({"billNo": "B-1", "items": [{"variantId": 1, "qty": 2.0}]})"));
    Db::deletePurchase(Db::all(Db::purchases)[0]);
    // Stock starts at 5, the purchase makes it 7 and deleting the purchase takes the 2 off again.
    // It prints as 5.0 because the purchased quantity was the decimal 2.0.
    EXPECT_EQ(fx::stockOf(1).dump(), "5.0");
    Db::transaction([](Db::Txn& txn) {
        Db::put(txn, Db::purchases, 1, json(R"({"billNo": "other device"})"));
    });
    // Joining only now keeps the earlier steps out of the journal. It also makes new keys start
    // from the device number: device 2 gives 2 * 1,000,000,000 + 1.
    joinAs(2);
    Db::restoreFromBin(onlyEntry());
    EXPECT_EQ(fx::stockOf(1).dump(), "7.0");
    EXPECT_EQ((*Db::get(Db::purchases, 2'000'000'001))["billNo"], "B-1");
    // The order counts: the purchase and its stock change are journaled before the entry leaves
    // the bin.
    EXPECT_EQ(fx::journalKinds(), (std::vector<std::string>{"put purchases", "qty", "del trash"}));
}
