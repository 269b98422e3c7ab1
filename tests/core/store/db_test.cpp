// The record store facade: keys, journal, transactions, queries and copies.
#include <gmock/gmock.h>
#include <QFile>
#include <QSignalSpy>
#include <atomic>
#include <thread>

#include "errors.h"
#include "store/db_file.h"
#include "test_support.h"

namespace {

// Starting from an object means that even an empty list gives an object. Fields are set one after
// another, so a name given twice keeps its last value. Tests use it both for the records they
// write and for the ones they expect back.
Record rec(std::initializer_list<std::pair<const char*, Record>> fields) {
    Record r = Record::object();
    for (const auto& [k, v] : fields)
        r[k] = v;
    return r;
}

// Keeps the order of the records, so comparing its result checks sorting as well as membership.
// Each record must carry a whole-number "id", which Db::get and Db::all add to what they return.
std::vector<std::int64_t> ids(const std::vector<Record>& records) {
    std::vector<std::int64_t> out;
    for (const auto& r : records)
        out.push_back(r["id"].get<std::int64_t>());
    return out;
}

// Counters live in the metadata under "counter_" plus their name. An empty result means that no
// number was ever drawn and committed, which several tests rely on.
std::optional<Record> counter(const std::string& name) {
    return Db::getMeta("counter_" + name);
}

// The products a snapshot holds, as "key=name" in its walking order.
std::vector<std::string> walk(const Db::Snapshot& snap) {
    std::vector<std::string> seen;
    // The key comes as a separate argument because stored records do not hold their own id. Both
    // parts go into the text, so comparing two walks catches a moved key as well as a changed
    // name.
    snap.forEach(Db::products, [&](const Key& key, const Record& value) {
        seen.push_back(keyText(key) + "=" + value["name"].get<std::string>());
    });
    return seen;
}

}  // namespace

using DbTest = FreshDb;

// Without a device number each store counts for itself: the first product gets 1 although a sale
// already has 1, and only the second sale gets 2.
TEST_F(DbTest, FreshDeviceCountsKeysPerStoreAndWritesNoJournal) {
    EXPECT_EQ(Db::save(Db::sales, rec({{"invoiceNo", "INV-1"}})), 1);
    EXPECT_EQ(Db::save(Db::products, rec({{"name", "Shirt"}})), 1);
    EXPECT_EQ(Db::save(Db::variants, rec({{"productId", 1}})), 1);
    EXPECT_EQ(Db::save(Db::sales, rec({{"invoiceNo", "INV-2"}})), 2);
    EXPECT_TRUE(journal().empty());
    // Neither the shared key counter nor the journal counter may be touched here, or a device that
    // joins later would not start its numbers at 1.
    EXPECT_FALSE(counter("id"));
    EXPECT_FALSE(counter("op"));
}

// A joined device's keys are its number times 1,000,000,000 plus a counter shared by all stores.
// For device 2 the sale takes 2,000,000,001 and the product 2,000,000,002, although the products
// store was empty.
TEST_F(DbTest, SyncedDeviceDrawsKeysFromOneCounterAndJournalsEveryWrite) {
    joinAs(2);
    EXPECT_EQ(Db::save(Db::sales, rec({{"invoiceNo", "INV-2-1"}})), 2'000'000'001);
    EXPECT_EQ(Db::save(Db::products, rec({{"name", "Shirt"}})), 2'000'000'002);
    // The bin entry is a record of its own and draws the next key, 2,000,000,003. The product's
    // deletion keeps the product's key.
    Db::deleteRecord(Db::products, 2'000'000'002);

    const auto ops = journal();
    ASSERT_EQ(ops.size(), 4u);  // put, put, then the bin entry's put and the product's del
    // Comparing the dumped text pins the order of the fields too. The key stands in "id" and is
    // left out of the data in "d"; a deletion has no "d" at all.
    EXPECT_EQ(ops[0].dump(),
              R"({"t":"put","s":"sales","id":2000000001,"d":{"invoiceNo":"INV-2-1"},"n":1})");
    EXPECT_EQ(ops[2]["s"], "trash");
    EXPECT_EQ(ops[2]["id"], 2'000'000'003);
    EXPECT_EQ(ops[3].dump(), R"({"t":"del","s":"products","id":2000000002,"n":4})");
    // Journal numbers start at 1 and have no gaps, so the entry at index 0 has "n" 1 and the one
    // at index 3 has "n" 4.
    for (std::size_t i = 0; i < ops.size(); ++i)
        EXPECT_EQ(ops[i]["n"], i + 1);
}

TEST_F(DbTest, UpdatesJournalTheWholeRecordOnlyOnASyncedDevice) {
    const auto id = Db::save(Db::products, rec({{"name", "Shirt"}}));
    Db::save(Db::products, rec({{"id", id}, {"name", "Kurta"}}));
    EXPECT_TRUE(journal().empty());
    EXPECT_EQ(Db::get(Db::products, id), rec({{"name", "Kurta"}, {"id", id}}));

    // The product was made before joining and has key 1. It keeps that key in the journal; only
    // new records get keys in the range of device 5.
    joinAs(5);
    Db::save(Db::products, rec({{"id", id}, {"name", "Kurta"}, {"brand", "Z"}}));
    const auto ops = journal();
    ASSERT_EQ(ops.size(), 1u);
    EXPECT_EQ(ops[0]["t"], "put");
    EXPECT_EQ(ops[0]["id"], id);
    // The unchanged name is journalled along with the new brand, because an entry replaces the
    // record as a whole and is not a list of changed fields.
    EXPECT_EQ(ops[0]["d"], rec({{"name", "Kurta"}, {"brand", "Z"}}));
}

TEST_F(DbTest, DeletingAMissingKeyStillJournalsTheDeletion) {
    joinAs(3);
    // Db::del works inside the caller's transaction and, unlike deleteRecord, puts nothing in the
    // bin. It does not need the key to exist, so the single entry here is the deletion itself.
    Db::transaction([](Db::Txn& txn) { Db::del(txn, Db::sales, 42); });
    const auto ops = journal();
    ASSERT_EQ(ops.size(), 1u);
    EXPECT_EQ(ops[0]["t"], "del");
    EXPECT_EQ(ops[0]["id"], 42);
    EXPECT_TRUE(Db::all(Db::trash).empty());
}

TEST_F(DbTest, AFailedTransactionLeavesNoRecordCounterOrJournalEntry) {
    joinAs(4);
    // Measured after joining, so that the later comparison covers the failed transaction alone: it
    // must not add a single byte to the file.
    const auto bytes = QFileInfo(path()).size();
    // By the time of the throw, the put has drawn a key and a journal number and nextCounter has
    // drawn an invoice number. All of that must be undone, and the exception must reach the caller
    // with its own type.
    EXPECT_THROW(Db::transaction([](Db::Txn& txn) {
                     Db::put(txn, Db::sales, std::nullopt, rec({{"invoiceNo", "X"}}));
                     Db::nextCounter(txn, "invoice");
                     throw UserError(QStringLiteral("Out of paper"));
                 }),
                 UserError);
    EXPECT_TRUE(Db::all(Db::sales).empty());
    EXPECT_TRUE(journal().empty());
    EXPECT_FALSE(counter("id"));
    EXPECT_FALSE(counter("invoice"));
    EXPECT_EQ(QFileInfo(path()).size(), bytes);

    // And the next transaction draws the numbers the failed one would have had.
    EXPECT_EQ(Db::save(Db::sales, rec({{"invoiceNo", "Y"}})), 4'000'000'001);
    EXPECT_EQ(journal().at(0)["n"], 1);
}

TEST_F(DbTest, ATransactionReadsItsOwnWritesAndCommitsThemTogether) {
    // The callback's return value is passed out by Db::transaction, which is how callers get keys
    // drawn inside it. The second put gets 2 although the first is not committed yet, so numbering
    // counts pending writes.
    const auto [a, b] = Db::transaction([](Db::Txn& txn) {
        const auto first = Db::put(txn, Db::variants, std::nullopt, rec({{"qty", 1}}));
        const auto second = Db::put(txn, Db::variants, std::nullopt, rec({{"qty", 2}}));
        // Reading through the transaction gives the stored form without an "id", whereas Db::get
        // adds the key to its result.
        EXPECT_EQ(txn.get(Db::variants, Key{first}), rec({{"qty", 1}}));
        EXPECT_FALSE(Db::get(Db::variants, first));  // not visible outside until commit
        // A second write to the same key within one transaction wins, so 7 is what gets committed
        // and 1 is never seen outside.
        txn.set(Db::variants, Key{first}, rec({{"qty", 7}}));
        return std::make_pair(first, second);
    });
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 2);
    EXPECT_EQ(Db::get(Db::variants, a).value()["qty"], 7);
    // Reading again after reopening shows that the commit reached the file and not just memory.
    reopen();
    EXPECT_EQ(Db::get(Db::variants, a).value()["qty"], 7);
    EXPECT_EQ(Db::get(Db::variants, b).value()["qty"], 2);
}

TEST_F(DbTest, TransactionsDoNotNest) {
    // Db::save runs a transaction of its own, so calling it from a callback throws
    // std::logic_error. Code already inside a transaction has to use Db::put with the transaction
    // it was given.
    EXPECT_THROW(Db::transaction([](Db::Txn&) {
                     Db::save(Db::sales, rec({{"a", 1}}));
                 }),
                 std::logic_error);
    EXPECT_TRUE(Db::all(Db::sales).empty());
    EXPECT_EQ(Db::save(Db::sales, rec({{"a", 1}})), 1);  // and the store is usable after it
}

TEST_F(DbTest, AutomaticKeysContinueAfterTheHighestKeyEverHeld) {
    for (int i = 0; i < 3; ++i)
        Db::save(Db::expenses, rec({{"amount", i}}));
    // Removing the highest key must not free it. The next save gets 4, not 3, so an old reference
    // can never point to a new record.
    Db::transaction([](Db::Txn& txn) { Db::del(txn, Db::expenses, 3); });
    EXPECT_EQ(Db::save(Db::expenses, rec({{"amount", 9}})), 4);
    // A key chosen by the caller raises the mark too: after 100 the next automatic key is 101, and
    // the gap from 5 to 99 stays unused.
    Db::save(Db::expenses, rec({{"id", 100}, {"amount", 1}}));
    EXPECT_EQ(Db::save(Db::expenses, rec({{"amount", 2}})), 101);
}

TEST_F(DbTest, SaveKeepsAWholeNumberIdAndNeverStoresId) {
    // 7.0 is a whole number and is taken as key 7. A text or a fraction cannot be a key, so those
    // two records are given the next automatic ones, 8 and 9.
    EXPECT_EQ(Db::save(Db::suppliers, rec({{"id", 7.0}, {"name", "A"}})), 7);
    EXPECT_EQ(Db::save(Db::suppliers, rec({{"id", "x"}, {"name", "B"}})), 8);
    EXPECT_EQ(Db::save(Db::suppliers, rec({{"id", 1.5}, {"name", "C"}})), 9);
    // Looks at the record as the file layer holds it, since Db::get would add the id back and hide
    // the difference.
    EXPECT_FALSE(Db::file().find("suppliers", Key{std::int64_t{7}})->contains("id"));
}

TEST_F(DbTest, ReadsAreDeepCopiesWithTheirKey) {
    Db::save(Db::sales, rec({{"items", Record::array({rec({{"qty", 1}})})}}));
    auto copy = Db::get(Db::sales, 1).value();
    // Changes a nested value on purpose: a copy that shared its inner lists would let this 99, or
    // the cleared list below, show up in the store.
    copy["items"][0]["qty"] = 99;
    auto listed = Db::all(Db::sales);
    listed[0]["items"].clear();
    EXPECT_EQ(Db::get(Db::sales, 1).value()["items"][0]["qty"], 1);
    EXPECT_EQ(Db::get(Db::sales, 1).value()["id"], 1);
    EXPECT_FALSE(Db::get(Db::sales, 2));
}

TEST_F(DbTest, FiltersAndSortOrders) {
    // The rows get keys 1 to 5 in this order. Row 4 has a time in its date and a text as its
    // total; row 5 has neither field, so it shows how missing values are treated.
    const std::vector<Record> rows{
        rec({{"date", "2025-03-01"}, {"total", 100}, {"mode", "Cash"}}),
        rec({{"date", "2025-03-31"}, {"total", 250.5}, {"mode", "UPI"}}),
        rec({{"date", "2025-04-01"}, {"total", 100.0}, {"mode", "Cash"}}),
        rec({{"date", "2025-02-28T10:00"}, {"total", "100"}}),
        rec({{"mode", "Card"}}),
    };
    for (const auto& r : rows)
        Db::save(Db::sales, r);
    using Db::Filter;
    struct Case {
        const char* what;
        Filter filter;
        std::vector<std::int64_t> want;
    };
    // Numbers and texts are not compared with each other, so row 4's "100" is in none of the
    // numeric results. Texts compare by character: "2025-04" sorts before "2025-04-01", which
    // keeps row 3 out of the "and" case. "2025-02-28T10:00" sorts after the bare day, so the upper
    // end of a day range has to lie beyond it.
    const std::vector<Case> cases{
        {"equal numbers across whole and real", Filter::equals("total", 100), {1, 3}},
        {"a text is not a number", Filter::equals("total", "100"), {4}},
        {"equal to nothing matches a missing field", Filter::equals("date", nullptr), {5}},
        {"less than", Filter::lessThan("total", 250.5), {1, 3}},
        {"less or equal", Filter::lessOrEqual("total", 250.5), {1, 2, 3}},
        {"greater or equal on texts", Filter::greaterOrEqual("date", "2025-03-31"), {2, 3}},
        {"and",
         Filter::allOf({Filter::equals("mode", "Cash"), Filter::lessThan("date", "2025-04")}),
         {1}},
        {"on the key", Filter::greaterOrEqual("id", 4), {4, 5}},
        {"March 2025", Db::dateRange(QDate(2025, 3, 1), QDate(2025, 3, 31)), {1, 2}},
        {"one day", Db::dateRange(QDate(2025, 3, 31), QDate(2025, 3, 31)), {2}},
        {"a date with a time still counts for its day",
         Db::dateRange(QDate(2025, 2, 28), QDate(2025, 2, 28)),
         {4}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ids(Db::all(Db::sales, c.filter)), c.want) << c.what;

    // The flag is true for ascending. Row 4 has no mode and comes first, then Card, Cash and UPI.
    // Rows 1 and 3 tie on both fields, as 100 equals 100.0, and stay in key order.
    EXPECT_EQ(ids(Db::all(Db::sales, std::nullopt, {{"mode", true}, {"total", false}})),
              (std::vector<std::int64_t>{4, 5, 1, 3, 2}));
    EXPECT_EQ(ids(Db::all(Db::sales, std::nullopt, {{"id", false}})),
              (std::vector<std::int64_t>{5, 4, 3, 2, 1}));
}

// Filters on indexed fields look their candidates up; they must find exactly what checking every
// record finds, before and after the records change and after the file is read again.
TEST_F(DbTest, FiltersOnIndexedFieldsFindWhatAFullScanFinds) {
    // Mixes equal numbers in different forms, numbers beyond the signed 64-bit range, texts that
    // look like numbers, and values that are neither, because an index has to sort and match them
    // just as Filter::matches does.
    const std::vector<Record> productIds{5,
                                         5.0,
                                         5.5,
                                         -5,
                                         0,
                                         "5",
                                         nullptr,
                                         Record::array({5}),
                                         true,
                                         4.9e18,
                                         18446744073709551615ull,
                                         -1,
                                         2,
                                         3,
                                         7,
                                         12.25,
                                         "",
                                         "12"};
    const std::vector<Record> days{"2025-03-01", "2025-03-31", "2025-03-31T23:59",
                                   "2025-04-01", "2025-02-28", 20250315,
                                   nullptr,      "2026"};
    // The cycles have different lengths, so values and missing fields meet in many combinations.
    // Record 12, for example, gets productId 2, date "2025-02-28" and barcode "ZC100012"; record
    // 132 repeats that barcode, so a lookup has to return several keys.
    auto record = [&](int i) {
        Record r = rec({{"qty", i}});
        if (i % 7 != 6)
            r["productId"] = productIds[static_cast<std::size_t>(i) % productIds.size()];
        if (i % 5 != 4) r["date"] = days[static_cast<std::size_t>(i) % days.size()];
        if (i % 3 == 0) r["barcode"] = "ZC" + std::to_string(100000 + i % 40);
        return r;
    };
    Db::transaction([&](Db::Txn& txn) {
        for (int i = 1; i <= 700; ++i)
            txn.set(Db::variants, Key{std::int64_t{i}}, record(i));
    });

    using Db::Filter;
    // Besides plain lookups this holds filters that tempt an index into error: a lower bound above
    // the upper one, bounds of different types on one field, and conditions on two fields at once.
    const std::vector<std::pair<const char*, Filter>> filters{
        {"equal whole", Filter::equals("productId", 5)},
        {"equal real", Filter::equals("productId", 5.0)},
        {"equal negative", Filter::equals("productId", -1)},
        {"equal past int64", Filter::equals("productId", 18446744073709551615ull)},
        {"equal text", Filter::equals("productId", "5")},
        {"equal nothing", Filter::equals("productId", nullptr)},
        {"equal list", Filter::equals("productId", Record::array({5}))},
        {"less than", Filter::lessThan("productId", 5)},
        {"less or equal", Filter::lessOrEqual("productId", 5.5)},
        {"greater or equal", Filter::greaterOrEqual("productId", 3)},
        {"text range", Filter::lessThan("productId", "2")},
        {"month", Db::dateRange(QDate(2025, 3, 1), QDate(2025, 3, 31))},
        {"day", Db::dateRange(QDate(2025, 3, 31), QDate(2025, 3, 31))},
        {"number day", Filter::greaterOrEqual("date", 20250301)},
        {"barcode", Filter::equals("barcode", "ZC100012")},
        {"two fields", Filter::allOf({Filter::equals("productId", 5),
                                      Filter::greaterOrEqual("date", "2025-03")})},
        {"empty range", Filter::allOf({Filter::greaterOrEqual("date", "2025-04"),
                                       Filter::lessThan("date", "2025-03")})},
        {"mixed types", Filter::allOf({Filter::greaterOrEqual("productId", 0),
                                       Filter::lessThan("productId", "9")})},
    };
    auto check = [&](const char* when) {
        // The reference result reads everything without a filter and tests each record by hand.
        // Since Db::all adds the id, matches is given the key separately and the record after
        // Db::clean. Order is compared too, so an indexed read must still return its records in
        // key order.
        const std::vector<Record> everything = Db::all(Db::variants);
        for (const auto& [what, filter] : filters) {
            std::vector<std::int64_t> want;
            for (const Record& r : everything)
                if (filter.matches(Key{r["id"].get<std::int64_t>()}, Db::clean(r)))
                    want.push_back(r["id"].get<std::int64_t>());
            EXPECT_EQ(ids(Db::all(Db::variants, filter)), want) << what << ", " << when;
        }
    };
    check("as written");

    Db::transaction([&](Db::Txn& txn) {
        // Gives every third record the contents of its successor, so old index entries have to go
        // and new ones appear under the same key.
        for (int i = 1; i <= 700; i += 3)
            txn.set(Db::variants, Key{std::int64_t{i}}, record(i + 1));
        // Some of these keys, such as 13, were rewritten just above in the same transaction, so
        // the index must follow the last change and not the first.
        for (int i = 2; i <= 700; i += 11)
            txn.erase(Db::variants, Key{std::int64_t{i}});
        for (int i = 701; i <= 720; ++i)
            txn.set(Db::variants, Key{std::int64_t{i}}, record(i));
    });
    check("after changes");
    reopen();
    check("read again");
}

TEST_F(DbTest, DayKeysAndStoreNames) {
    EXPECT_EQ(Db::dayKey(QDate(2025, 3, 5)), "2025-03-05");
    // The year is padded to four digits. Without that, day keys would not sort as texts in the
    // order of their dates, which the range filters depend on.
    EXPECT_EQ(Db::dayKey(QDate(987, 12, 31)), "0987-12-31");
    std::vector<std::string> names;
    for (const auto& s : Db::allStores())
        names.push_back(Db::nameOf(s));
    // Pins the order as well as the names, so adding, renaming or moving a store has to be matched
    // here.
    EXPECT_THAT(names, ::testing::ElementsAre("users", "products", "variants", "suppliers", "sales",
                                              "purchases", "expenses", "general_purchases", "trash",
                                              "orders", "credit_notes"));
    EXPECT_EQ(Db::nameOf(Db::general), "general_purchases");
    // The outbox is not one of the named stores, so asking for its name is a programming error and
    // throws. Looking up an unknown name such as "meta" just gives an empty result.
    EXPECT_THROW(Db::nameOf(Db::outbox), std::logic_error);
    EXPECT_EQ(Db::storeNamed("general_purchases"), Db::general);
    EXPECT_FALSE(Db::storeNamed("meta"));
}

TEST_F(DbTest, CountersGrowPerName) {
    Db::transaction([](Db::Txn& txn) {
        EXPECT_EQ(Db::nextCounter(txn, "invoice"), 1);
        EXPECT_EQ(Db::nextCounter(txn, "invoice"), 2);
        EXPECT_EQ(Db::nextCounter(txn, "barcode"), 1);
    });
    // The stored value is the last number handed out, not the next one: after two draws it is 2.
    // The barcode counter runs separately.
    EXPECT_EQ(counter("invoice"), Record(2));
    EXPECT_TRUE(journal().empty());  // counters belong to the device: never journalled
}

TEST_F(DbTest, HooksRunAfterCommittedWritesOnly) {
    int changed = 0;
    int journalled = 0;
    Db::setDataChangedHook([&] { ++changed; });
    Db::setJournalHook([&] { ++journalled; });
    Db::save(Db::sales, rec({{"a", 1}}));
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(journalled, 0);
    // Joining does not itself run the data hook, so the count goes from 1 to 2 by the save alone.
    // The journal hook runs from now on because commits now carry journal entries.
    joinAs(1);
    Db::save(Db::sales, rec({{"a", 2}}));
    EXPECT_EQ(changed, 2);
    EXPECT_EQ(journalled, 1);
    // The put succeeds before the throw, so this would catch hooks that ran on each write instead
    // of after the commit.
    EXPECT_ANY_THROW(Db::transaction([](Db::Txn& txn) {
        Db::put(txn, Db::sales, std::nullopt, rec({{"a", 3}}));
        throw std::runtime_error("no");
    }));
    EXPECT_EQ(changed, 2);
    EXPECT_EQ(journalled, 1);
}

TEST_F(DbTest, StartReadsTheSyncRecordOnlyWhenItIsAMap) {
    Db::transaction([](Db::Txn& txn) {
        Db::putMeta(txn, "sync", rec({{"device", 6}, {"key", "k"}}));
    });
    // The sync record is picked up when the store is opened, so writing it has no effect to test
    // until then. Device 6 then gives the first order key 6,000,000,001.
    reopen();
    EXPECT_EQ(Db::device(), 6);
    EXPECT_EQ(Db::syncConfig()["key"], "k");
    EXPECT_EQ(Db::save(Db::orders, rec({{"status", "new"}})), 6'000'000'001);

    // A list in place of the map is ignored: the device number falls back to 0 and the
    // configuration is empty, instead of the start failing.
    Db::transaction([](Db::Txn& txn) { Db::putMeta(txn, "sync", Record::array({1, 2})); });
    reopen();
    EXPECT_EQ(Db::device(), 0);
    EXPECT_TRUE(Db::syncConfig().empty());
}

TEST_F(DbTest, TickTellsItsListeners) {
    // The spy has to be connected before the first raise, or it would miss a signal. Each signal
    // carries the new count, so the second one has 2 as its argument.
    QSignalSpy spy(&Db::tick(), &Db::Tick::changed);
    Db::tick().raise();
    Db::tick().raise();
    EXPECT_EQ(Db::tick().value(), 2);
    ASSERT_EQ(spy.count(), 2);
    EXPECT_EQ(spy.at(1).at(0).toInt(), 2);
    Db::open(path());  // a fresh open starts the count again
    EXPECT_EQ(Db::tick().value(), 0);
}

TEST_F(DbTest, ASnapshotKeepsSeeingTheMomentItWasTaken) {
    // More records than one reading batch, so the walk resumes after commits in between.
    for (int i = 1; i <= 150; ++i)
        Db::save(Db::products, {{"name", "P" + std::to_string(i)}});
    auto before = Db::snapshot();
    const auto expected = walk(*before);
    ASSERT_EQ(expected.size(), 150u);

    // Covers a change, a deletion and an addition, then changes key 7 a second time: the snapshot
    // must return the original name, not the one in between.
    Db::save(Db::products, {{"id", 7}, {"name", "changed"}});
    Db::deleteRecord(Db::products, 100);
    Db::save(Db::products, {{"name", "new"}});
    Db::save(Db::products, {{"id", 7}, {"name", "changed again"}});
    EXPECT_EQ(walk(*before), expected);

    const auto after = walk(*Db::snapshot());
    // One deleted and one added leave 150. Key 7 is still at index 6, since the gap at 100 comes
    // after it, and the new record takes 151.
    EXPECT_EQ(after.size(), 150u);
    EXPECT_EQ(after[6], "7=changed again");
    EXPECT_EQ(after.back(), "151=new");
}

// The report reads a period from a snapshot on a worker: the date index narrows what it parses,
// yet records that commits moved into or out of the period, deleted or added after the moment
// it was taken are read as they stood then, also while commits go on on this thread.
TEST_F(DbTest, ASnapshotsFilteredReadSeesTheMomentItWasTaken) {
    for (int i = 1; i <= 400; ++i)
        Db::save(Db::sales,
                 {{"date", QString::asprintf("2025-03-%02d", 1 + i % 28).toStdString()}, {"n", i}});
    const Db::Filter march10to20 = Db::dateRange(QDate(2025, 3, 10), QDate(2025, 3, 20));
    const std::vector<Db::SortOrder> byDate{{"date", true}};
    const auto snap = Db::snapshot();
    // Read from the live store before any further write, so it is the same state the snapshot
    // holds.
    const std::vector<Record> expected = Db::all(Db::sales, march10to20, byDate);
    // Guards against a test that passes on too little data. Days 10 to 20 are 11 of every 28
    // records, which makes 154 of the 400.
    ASSERT_GT(expected.size(), 100u);

    std::atomic<bool> stop{false};
    std::atomic<int> reads{0};
    // Needs no lock: only the reader thread writes it, and this thread looks at it after the join.
    std::vector<Record> differing;
    std::thread reader([&] {
        // Checking the count as well guarantees at least one read even if all commits finish
        // before the thread gets going.
        while (!stop || reads == 0) {
            if (auto seen = snap->all(Db::sales, march10to20, byDate); seen != expected)
                differing = std::move(seen);
            ++reads;
        }
    });
    for (int i = 1; i <= 100; ++i) {
        // Each round commits all four kinds of change together: keys 1 to 100 move into the
        // period, 101 to 200 out of it, 201 to 300 are deleted, and one new record is added. Keys
        // 301 to 400 stay as they were.
        Db::transaction([&](Db::Txn& txn) {
            Db::put(txn, Db::sales, i, rec({{"date", "2025-03-15"}, {"n", -i}}));  // into it
            Db::put(txn, Db::sales, 100 + i, rec({{"date", "2025-04-01"}}));       // out of it
            Db::del(txn, Db::sales, 200 + i);
            Db::put(txn, Db::sales, std::nullopt, rec({{"date", "2025-03-12"}}));  // added
        });
    }
    // Must come before the join, as the reader loops until it sees this flag.
    stop = true;
    reader.join();
    EXPECT_GT(reads, 0);
    EXPECT_THAT(differing, ::testing::IsEmpty());
    EXPECT_EQ(snap->all(Db::sales, march10to20, byDate), expected);
    EXPECT_EQ(Db::snapshot()->all(Db::sales, march10to20, byDate),
              Db::all(Db::sales, march10to20, byDate));
    // Shows that the commits really changed the result for this period; otherwise the equal
    // snapshot reads above would prove nothing.
    EXPECT_NE(Db::all(Db::sales, march10to20, byDate), expected);
}

// The data-folder save walks its snapshot on a worker thread while the counter goes on
// committing: every walk on that thread still sees exactly the moment it was taken.
TEST_F(DbTest, ASnapshotReadOnAnotherThreadIsUntouchedByCommitsMeanwhile) {
    for (int i = 1; i <= 300; ++i)
        Db::save(Db::products, {{"name", "P" + std::to_string(i)}});
    const auto snap = Db::snapshot();
    const auto expected = walk(*snap);
    std::atomic<bool> stop{false};
    std::atomic<int> walks{0};
    std::vector<std::string> differing;
    std::thread reader([&] {
        while (!stop || walks == 0) {
            if (auto seen = walk(*snap); seen != expected) differing = std::move(seen);
            ++walks;
        }
    });
    for (int i = 1; i <= 200; ++i) {
        // The changes and deletions cross. Key 200 is deleted in round 101 and written again in
        // round 200, while key 101 is changed in round 101 and deleted in round 200. In the end
        // 151 to 200 exist and 101 to 150 do not.
        Db::transaction([&](Db::Txn& txn) {
            Db::put(txn, Db::products, i, rec({{"name", "changed " + std::to_string(i)}}));
            Db::del(txn, Db::products, 301 - i);
            Db::put(txn, Db::products, std::nullopt, rec({{"name", "new"}}));
        });
    }
    stop = true;
    reader.join();
    EXPECT_GT(walks, 0);
    EXPECT_THAT(differing, ::testing::IsEmpty());
    // A new snapshot does see the commits: key 1 was changed in the first round and, as the lowest
    // key, comes first in the walk.
    EXPECT_EQ(walk(*Db::snapshot()).front(), "1=changed 1");
}
