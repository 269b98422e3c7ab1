// Sale recording: bill numbers per device, the stock a bill moves and its journal, deletion.
#include "sales/sales.h"

#include "store/bin.h"
#include "store/restore.h"
#include "store/settings.h"
#include "test_support.h"

using fx::json;

namespace {

// A bill of the given pieces of each variant; the figures do not matter to recording.
Record bill(std::vector<std::pair<std::int64_t, Record>> lines) {
    Record sale = json(R"({"date": "2025-03-05", "customerName": "", "items": []})");
    for (const auto& [variant, qty] : lines) {
        Record line = Record::object();
        line["variantId"] = variant;
        // The quantity is passed on as a Record so that 1 stays whole and 1.5 stays real; the
        // tests on the type of the stock depend on it.
        line["qty"] = qty;
        sale["items"].push_back(line);
    }
    // The bin's label shows this amount, so the deletion test expects "Rs 250".
    sale["grandTotal"] = 250.0;
    return sale;
}

// This really stores a bill and moves the counter on, so two calls give two numbers. saveSale
// writes the number into the record it is given, which is why it can be read from `sale`
// afterwards.
std::string invoiceOfNextBill() {
    Record sale = bill({});
    Db::saveSale(sale);
    return sale["invoiceNo"].get<std::string>();
}

}  // namespace

using SalesTest = FreshDb;

// A damaged counter, a data-folder copy older than the bills or an older backup leave the counter
// behind the stored bills; the next bill still gets a number no stored bill holds, after the
// highest one of this device's form, and the counter moves on with it.
TEST_F(SalesTest, ANumberThatAStoredBillHoldsIsNeverGivenAgain) {
    struct Case {
        const char* what;
        std::int64_t device;
        std::vector<std::string> stored;
        Record counter;  // null: none stored
        std::vector<std::string> next;
        std::int64_t counterAfter;
    };
    // The next number is one more than the larger of the counter and the highest stored number.
    // With bills up to INV-3 and a counter of 1 that is 4; with INV-1 and a counter of 9 it is 10.
    // A counter that is missing or not a number leaves the stored bills to decide.
    const Case cases[] = {
        {"counter in step", 0, {"INV-1", "INV-2"}, 2, {"INV-3", "INV-4"}, 4},
        {"counter ahead", 0, {"INV-1"}, 9, {"INV-10"}, 10},
        {"counter flipped back", 0, {"INV-1", "INV-2", "INV-3"}, 1, {"INV-4", "INV-5"}, 5},
        {"counter lost", 0, {"INV-1", "INV-3", "INV-2"}, nullptr, {"INV-4"}, 4},
        {"counter not a number", 1, {"INV-1", "INV-2"}, "2x", {"INV-3"}, 3},
        // INV-2's bill was deleted: its number stays unused rather than filling the gap.
        {"gap below the highest", 0, {"INV-1", "INV-3"}, 0, {"INV-4"}, 4},
        {"only this device's form counts", 3, {"INV-3-1", "INV-7", "INV-3-x"}, 0, {"INV-3-2"}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a file of its own, so bills and counters do not carry over from the one
        // before.
        const QString file = path() + QString::fromUtf8(c.what);
        Db::open(file);
        joinAs(c.device);
        // The bills are put straight into the store, not through saveSale, so the counter does not
        // move with them and can be set out of step.
        Db::transaction([&](Db::Txn& txn) {
            for (const std::string& number : c.stored)
                Db::put(txn, Db::sales, std::nullopt, {{"invoiceNo", number}});
            if (!c.counter.is_null()) Db::putMeta(txn, "counter_invoice", c.counter);
        });
        std::vector<std::string> numbers;
        for (std::size_t i = 0; i < c.next.size(); ++i)
            numbers.push_back(invoiceOfNextBill());
        EXPECT_EQ(numbers, c.next);
        EXPECT_EQ(Db::getMeta("counter_invoice"), Record(c.counterAfter));
        // The skip is part of the bill's own transaction: the file reopens to the same state.
        Db::init(file);
        EXPECT_EQ(Db::getMeta("counter_invoice"), Record(c.counterAfter));
    }
}

TEST_F(SalesTest, BillNumbersFollowThePrefixAndTheDevice) {
    struct Case {
        std::int64_t device;
        const char* prefix;
        std::vector<std::string> numbers;
    };
    // Devices 0 and 1 number without a device part; from the cases with 2 and 3, the device number
    // and a dash follow the prefix, even an empty one.
    const Case cases[] = {
        {0, "INV-", {"INV-1", "INV-2"}},
        {1, "INV-", {"INV-1", "INV-2"}},
        {2, "INV-", {"INV-2-1", "INV-2-2"}},
        {3, "", {"3-1", "3-2"}},
        {0, "", {"1", "2"}},
    };
    for (const Case& c : cases) {
        // Device and prefix together name the file, which keeps the two cases of device 0 apart.
        Db::open(path() + QString::number(c.device) + QString::fromUtf8(c.prefix));
        joinAs(c.device);
        Record prefix = Record::object();
        prefix["invoicePrefix"] = c.prefix;
        Db::saveSettings(prefix);
        std::vector<std::string> numbers;
        for (std::size_t i = 0; i < c.numbers.size(); ++i)
            numbers.push_back(invoiceOfNextBill());
        EXPECT_EQ(numbers, c.numbers) << "device " << c.device << " prefix " << c.prefix;
    }
}

TEST_F(SalesTest, ANumberIsNeverGivenAgainAfterADeletion) {
    EXPECT_EQ(invoiceOfNextBill(), "INV-1");
    Record second = bill({});
    const Record saved = Db::saveSale(second);
    EXPECT_EQ(second["invoiceNo"], "INV-2");
    EXPECT_EQ(saved["invoiceNo"], "INV-2");
    EXPECT_EQ(saved["id"], 2);
    // With INV-2 gone the highest stored bill is INV-1, so it is the counter, still at 2, that
    // keeps the number from being given again.
    Db::deleteSale(saved);
    EXPECT_EQ(invoiceOfNextBill(), "INV-3");
}

TEST_F(SalesTest, StockGoesNegativeComesBackOnDeletionAndGoesAgainOnRestore) {
    const auto v = fx::shop(R"({"name": "Shirt"})", {R"({"qty": 1})"});
    Record sale = bill({{v[0], 3}});
    // Selling 3 of 1 piece is not refused: the stock goes to -2, and deletion brings it to -2 + 3
    // = 1.
    const Record saved = Db::saveSale(sale);
    EXPECT_EQ(fx::stockOf(v[0]), -2);
    EXPECT_TRUE(fx::stockOf(v[0]).is_number_integer());

    Db::deleteSale(saved);
    EXPECT_EQ(fx::stockOf(v[0]), 1);
    EXPECT_FALSE(Db::get(Db::sales, saved["id"].get<std::int64_t>()));
    const auto entries = Db::binList();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0]["kind"], "sales");
    EXPECT_EQ(entries[0]["label"], "Bill INV-1 · Rs 250");

    // Restoring takes the 3 pieces out again, puts the bill back under its old id and removes the
    // bin entry.
    Db::restoreFromBin(entries[0]["id"].get<std::int64_t>());
    EXPECT_EQ(fx::stockOf(v[0]), -2);
    EXPECT_TRUE(Db::get(Db::sales, saved["id"].get<std::int64_t>()));
    EXPECT_TRUE(Db::binList().empty());
}

TEST_F(SalesTest, DeletingABillTwiceReturnsItsStockOnce) {
    const auto v = fx::shop(R"({"name": "Shirt"})", {R"({"qty": 5})"});
    Record sale = bill({{v[0], 2}});
    const Record saved = Db::saveSale(sale);
    Db::deleteSale(saved);
    // The second call gets the same record, but the bill is no longer stored. Stock goes 5 - 2 + 2
    // = 5; returning it again would make 7.
    Db::deleteSale(saved);
    EXPECT_EQ(fx::stockOf(v[0]), 5);
    EXPECT_EQ(Db::binList().size(), 1u);
}

TEST_F(SalesTest, RealPiecesMakeRealStockAndLinesWithoutAVariantMoveNothing) {
    const auto v = fx::shop(R"({"name": "Saree"})", {R"({"qty": 4})", R"({})"});
    // 4 - 1.5 leaves 2.5, while the second variant has no quantity at all and starts from 0.
    Record sale = bill({{v[0], 1.5}, {v[1], 2}});
    sale["items"].push_back(json(R"({"name": "Alteration", "qty": 1})"));
    Db::saveSale(sale);
    EXPECT_EQ(fx::stockOf(v[0]).dump(), "2.5");
    EXPECT_EQ(fx::stockOf(v[1]), -2);  // no stock recorded counts as 0
}

TEST_F(SalesTest, OnASyncedDeviceTheJournalHasTheStockChangesThenTheSale) {
    const auto v = fx::shop(R"({"name": "Shirt"})", {R"({"qty": 4})", R"({"qty": 1})"});
    // Joining comes after the shop is set up, so the journal holds nothing but the sale's own
    // entries.
    joinAs(3);
    Record sale = bill({{v[0], 1}, {v[1], 2}});
    const Record saved = Db::saveSale(sale);
    // Ids made on device 3 start after 3 × 1,000,000,000, so this first bill gets 3,000,000,001.
    EXPECT_EQ(saved["id"], 3'000'000'001);
    const auto ops = journal();
    ASSERT_EQ(ops.size(), 3u);
    // `q` is the change and not the resulting stock: -1 for a variant that goes from 4 to 3.
    EXPECT_EQ(ops[0].dump(), R"({"t":"qty","id":1,"q":-1,"n":1})");
    EXPECT_EQ(ops[1].dump(), R"({"t":"qty","id":2,"q":-2,"n":2})");
    EXPECT_EQ(ops[2]["t"], "put");
    EXPECT_EQ(ops[2]["s"], "sales");
    EXPECT_EQ(ops[2]["d"]["invoiceNo"], "INV-3-1");
    EXPECT_FALSE(ops[2]["d"].contains("id"));

    Db::deleteSale(saved);
    // Deletion first returns the stock of both lines, then writes the bin entry and last removes
    // the sale.
    EXPECT_EQ(fx::journalKinds(), (std::vector<std::string>{"qty", "qty", "put sales", "qty", "qty",
                                                            "put trash", "del sales"}));
}

TEST_F(SalesTest, AVariantDeletedAfterItWasBilledMovesNoStock) {
    const auto v = fx::shop(R"({"name": "Shirt"})", {R"({"qty": 4})"});
    // The variant goes before the device joins, so its removal is not in the journal checked
    // below. The sale must neither create it anew nor journal a stock change for it.
    Db::transaction([&](Db::Txn& txn) { Db::del(txn, Db::variants, v[0]); });
    joinAs(2);
    Record sale = bill({{v[0], 1}});
    Db::saveSale(sale);
    EXPECT_FALSE(Db::get(Db::variants, v[0]));
    EXPECT_EQ(fx::journalKinds(), std::vector<std::string>{"put sales"});
    EXPECT_EQ(Db::all(Db::sales).size(), 1u);
}

TEST_F(SalesTest, AFailedSaveLeavesNoNumberAndKeepsTheMapUnnumbered) {
    // Drawing the number succeeds, storing it in a sale that is no map fails.
    Record notASale = json("[]");
    // The failure undoes the whole transaction, the drawn number included, so no counter is left
    // and the next bill is still INV-1.
    EXPECT_ANY_THROW(Db::saveSale(notASale));
    EXPECT_EQ(notASale, json("[]"));
    EXPECT_FALSE(Db::getMeta("counter_invoice"));
    EXPECT_EQ(invoiceOfNextBill(), "INV-1");
}
