// Recycle-bin entries: what a deletion puts in, their labels, listing, emptying and purging.
#include <algorithm>
#include <vector>

#include "errors.h"
#include "store/bin.h"
#include "store/db_file.h"
#include "test_support.h"

// Readable failure messages for texts.
static void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace {

Record json(const char* text) {
    return Record::parse(text);
}

// Deletes the record the way every screen does and gives the entry it left.
Record binned(Db::Store store, const Record& record) {
    // Emptied first, so the entry found below can only be the one this deletion leaves.
    Db::deleteFromBin(std::nullopt);
    Db::deleteRecord(store, Db::save(store, record));
    const auto entries = Db::binList();
    // Any other count gives a null record, on which value() throws, so the calling test fails
    // rather than reading a wrong entry.
    return entries.size() == 1 ? entries[0] : Record();
}

// Labels of the bin entries in the order the bin lists them.
std::vector<QString> labels() {
    std::vector<QString> texts;
    for (const Record& e : Db::binList())
        texts.push_back(textField(e, "label"));
    return texts;
}

// Keeps the order of the entries given; callers that need key order must sort.
std::vector<std::int64_t> idsOf(const std::vector<Record>& entries) {
    std::vector<std::int64_t> ids;
    for (const Record& e : entries)
        ids.push_back(e["id"].get<std::int64_t>());
    return ids;
}

struct LabelCase {
    Db::Store store;
    const char* record;
    const char* label;
};

TEST_F(FreshDb, LabelsTellWhatWasDeleted) {
    // The variant cases name product 1, so this product must get that key and stay stored while
    // they run.
    ASSERT_EQ(Db::save(Db::products, json(R"({"name": "Shirt"})")), 1);
    // An empty, blank or null customer drops its part together with the separator. A variant finds
    // its product under 1 or 1.0; the unknown 99 and the text "1" give the word Product instead.
    // Orders have no wording of their own and get the store's name.
    const std::vector<LabelCase> cases{
        {Db::sales, R"({"invoiceNo": "INV-7", "grandTotal": 250.0, "customerName": "C"})",
         "Bill INV-7 · Rs 250 · C"},
        {Db::sales, R"({"invoiceNo": "INV-7", "grandTotal": 250.0, "customerName": ""})",
         "Bill INV-7 · Rs 250"},
        {Db::sales, R"({"invoiceNo": "INV-3-15", "grandTotal": 99.5, "customerName": "  "})",
         "Bill INV-3-15 · Rs 99.5"},
        // A missing text is empty inside its part; a total that is no number leaves "Rs ".
        {Db::sales, R"({"grandTotal": "250", "customerName": "C"})", "Bill  · Rs  · C"},
        {Db::sales, R"({"invoiceNo": "INV-8", "grandTotal": null, "customerName": null})",
         "Bill INV-8 · Rs "},
        {Db::purchases, R"({"billNo": "B-12", "supplierName": "Kumar Textiles", "total": 1180})",
         "Purchase B-12 · Kumar Textiles · Rs 1180"},
        {Db::purchases, R"({"billNo": "B-13", "supplierName": "", "total": 1180.25})",
         "Purchase B-13 · Rs 1180.25"},
        {Db::products, R"({"name": "Kurta", "gst": -1})", "Product Kurta"},
        {Db::variants, R"({"productId": 1, "size": "M", "color": "Blue", "qty": 3})",
         "Shirt M Blue · stock 3"},
        {Db::variants, R"({"productId": 1.0, "size": "", "color": "", "qty": 2.5})",
         "Shirt · stock 2.5"},
        {Db::variants, R"({"productId": 99, "size": "M", "color": "Blue", "qty": -1.0})",
         "Product M Blue · stock -1"},
        {Db::variants, R"({"productId": "1", "size": "M", "qty": 0})", "Product M · stock 0"},
        {Db::expenses, R"({"date": "2025-03-05", "amount": 15000.0, "category": "Rent"})",
         "Expense Rent · Rs 15000 · 2025-03-05"},
        {Db::general, R"({"date": "2025-03-04", "item": "Hangers", "amount": 99.5, "gst": 0})",
         "General purchase Hangers · Rs 99.5 · 2025-03-04"},
        {Db::suppliers, R"({"name": "Kumar Textiles", "phone": "98400 12345"})",
         "Supplier Kumar Textiles"},
        {Db::users, R"({"username": "ravi", "name": "Ravi Kumar", "role": "staff"})", "User ravi"},
        {Db::orders, R"({"status": "new", "name": "Anu", "total": 500})", "orders"},
    };
    for (const LabelCase& c : cases) {
        SCOPED_TRACE(c.record);
        const Record entry = binned(c.store, json(c.record));
        EXPECT_EQ(entry.value("kind", ""), c.store.name);
        EXPECT_EQ(entry.value("label", ""), c.label);
    }
}

TEST(BinLabelNumber, WholeNumbersLoseTheirDecimalsAndNonNumbersAreEmpty) {
    // Whole reals are written in full without a decimal, even 1e12, and others keep theirs:
    // -12.75. Text, booleans and null give an empty text, even when the text reads as a number.
    const std::vector<std::pair<Record, const char*>> cases{
        {250.0, "250"}, {250, "250"}, {99.5, "99.5"}, {-12.75, "-12.75"}, {1e12, "1000000000000"},
        {0.0, "0"},     {"250", ""},  {true, ""},     {nullptr, ""},
    };
    for (const auto& [value, text] : cases)
        EXPECT_EQ(Db::labelNumber(value), text) << value;
}

TEST_F(FreshDb, RemoveMovesTheRecordIntoOneEntry) {
    // The name given here ends up in the entry's by field.
    Auth::setUser(json(R"({"id": 4, "username": "ravi", "name": "Ravi Kumar"})"));
    const Record sale = json(R"({"invoiceNo": "INV-7", "date": "2025-03-05",
        "customerName": "C", "grandTotal": 250.0,
        "items": [{"variantId": 3, "name": "Shirt", "qty": 1, "price": 250.0}]})");
    const std::int64_t id = Db::save(Db::sales, sale);
    Db::transaction([&](Db::Txn& txn) { Db::remove(txn, Db::sales, id); });

    EXPECT_FALSE(Db::get(Db::sales, id));
    const auto entries = Db::binList();
    ASSERT_EQ(entries.size(), 1u);
    // Built field by field because dump() compares text, in which the order of the fields counts.
    // The sale goes in as it was before saving: its key stands in id beside it, not within d.
    Record item = Record::object();
    item["s"] = "sales";
    item["id"] = id;
    item["d"] = sale;
    Record expected = Record::object();
    expected["kind"] = "sales";
    expected["label"] = "Bill INV-7 · Rs 250 · C";
    expected["at"] = "2025-03-05T16:07:00.000";
    expected["by"] = "Ravi Kumar";
    expected["items"] = Record::array({item});
    // clean() takes off the entry's own id, which the expected record lacks.
    EXPECT_EQ(Db::clean(entries[0]).dump(), expected.dump());
}

TEST_F(FreshDb, RemoveOnASyncedDeviceJournalsTheEntryAndTheDeletion) {
    joinAs(4);
    const std::int64_t id = Db::save(Db::suppliers, json(R"({"name": "Kumar Textiles"})"));
    Db::deleteRecord(Db::suppliers, id);

    const auto entries = Db::binList();
    ASSERT_EQ(entries.size(), 1u);
    const auto ops = journal();
    ASSERT_EQ(ops.size(), 3u);  // the supplier's own put first
    // The copy is journalled before the deletion, so a reader of the journal has it before the
    // record goes. The entry's key stands outside its data.
    EXPECT_EQ(ops[1]["t"], "put");
    EXPECT_EQ(ops[1]["s"], "trash");
    EXPECT_EQ(ops[1]["id"], entries[0]["id"]);
    EXPECT_EQ(ops[1]["d"].dump(), Db::clean(entries[0]).dump());
    EXPECT_EQ(ops[2]["t"], "del");
    EXPECT_EQ(ops[2]["s"], "suppliers");
    EXPECT_EQ(ops[2]["id"], id);
}

TEST_F(FreshDb, EntrySaysWhoDeletedIt) {
    // The name is used when there is one, then the username; with nobody signed in the field is
    // empty.
    const std::vector<std::pair<std::optional<Record>, const char*>> cases{
        {json(R"({"id": 4, "username": "ravi", "name": "Ravi Kumar"})"), "Ravi Kumar"},
        {json(R"({"id": 5, "username": "meena", "role": "staff"})"), "meena"},
        {std::nullopt, ""},
    };
    for (const auto& [user, by] : cases) {
        Auth::setUser(user);
        // The fallback ? tells a missing by from an empty one, which the last case expects.
        EXPECT_EQ(binned(Db::suppliers, json(R"({"name": "S"})")).value("by", "?"), by);
    }
}

TEST_F(FreshDb, ProductWithItsVariantsGoesIntoOneEntry) {
    const std::int64_t product = Db::save(Db::products, json(R"({"name": "Shirt", "gst": 5})"));
    // The product goes first: the entry's kind and label come from the first record kept, and the
    // items follow this order.
    std::vector<std::pair<Db::Store, std::int64_t>> pairs{{Db::products, product}};
    // Read back before the deletion, as the copies in the bin are compared with these afterwards.
    std::vector<Record> records{*Db::get(Db::products, product)};
    for (const char* size : {"S", "M", "L"}) {
        Record v = json(R"({"color": "Blue", "qty": 2, "salePrice": 499.0})");
        v["productId"] = product;
        v["size"] = size;
        pairs.emplace_back(Db::variants, Db::save(Db::variants, v));
        records.push_back(*Db::get(Db::variants, pairs.back().second));
    }
    // _toBin only copies, so the caller deletes. It must do so afterwards, since records already
    // gone are skipped, and in the same transaction, so that both happen or neither does.
    Db::transaction([&](Db::Txn& txn) {
        Db::_toBin(txn, pairs);
        for (const auto& [store, key] : pairs)
            Db::del(txn, store, key);
    });

    EXPECT_TRUE(Db::all(Db::products).empty());
    EXPECT_TRUE(Db::all(Db::variants).empty());
    const auto entries = Db::binList();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0]["kind"], "products");
    EXPECT_EQ(entries[0]["label"], "Product Shirt · 3 sizes/colors");
    const Record& items = entries[0]["items"];
    ASSERT_EQ(items.size(), 4u);
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        EXPECT_EQ(items[i]["s"], pairs[i].first.name);
        EXPECT_EQ(items[i]["id"], pairs[i].second);
        EXPECT_EQ(items[i]["d"].dump(), Db::clean(records[i]).dump());
    }
}

TEST_F(FreshDb, ToBinSkipsTrashAndMissingRecordsAndCountsOnlyWhatItKeeps) {
    const std::int64_t product = Db::save(Db::products, json(R"({"name": "Shirt"})"));
    Record v = json(R"({"size": "M", "qty": 1})");
    v["productId"] = product;
    const std::int64_t variant = Db::save(Db::variants, v);
    const std::int64_t entry = binned(Db::suppliers, json(R"({"name": "S"})"))["id"];

    // With a bin entry and a missing sale nothing is left to keep, so no empty entry is added and
    // the count stays 1.
    Db::transaction([&](Db::Txn& txn) { Db::_toBin(txn, {{Db::trash, entry}, {Db::sales, 999}}); });
    EXPECT_EQ(Db::binList().size(), 1u);

    // The trash pair is skipped, so the product is the first record kept and gives the kind. Two
    // variants are named but only one exists: the label counts 1, and the items are two with the
    // product.
    Db::transaction([&](Db::Txn& txn) {
        Db::_toBin(txn, {{Db::trash, entry},
                         {Db::products, product},
                         {Db::variants, 999},
                         {Db::variants, variant}});
    });
    const auto entries = Db::binList();
    ASSERT_EQ(entries.size(), 2u);
    // Told apart by key: both entries may carry the same time, so their places in the list prove
    // nothing.
    const Record& added = entries[0]["id"] == entry ? entries[1] : entries[0];
    EXPECT_EQ(added["kind"], "products");
    EXPECT_EQ(added["label"], "Product Shirt · 1 sizes/colors");
    EXPECT_EQ(added["items"].size(), 2u);
}

TEST_F(FreshDb, EntryReadsRecordsAsTheTransactionSeesThem) {
    const std::int64_t product = Db::save(Db::products, json(R"({"name": "Shirt"})"));
    Record v = json(R"({"size": "M", "color": "Blue", "qty": 3})");
    v["productId"] = product;
    const std::int64_t variant = Db::save(Db::variants, v);

    Db::transaction([&](Db::Txn& txn) {
        // Neither change is committed when remove() reads the records. A read of the stored state
        // would give Shirt M Blue with stock 3 instead.
        Db::put(txn, Db::products, product, json(R"({"name": "Slim Shirt"})"));
        v["qty"] = 5;
        Db::put(txn, Db::variants, variant, v);
        Db::remove(txn, Db::variants, variant);
    });
    const auto entries = Db::binList();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0]["label"], "Slim Shirt M Blue · stock 5");
    EXPECT_EQ(entries[0]["items"][0]["d"]["qty"], 5);
}

TEST_F(FreshDb, BinListIsNewestFirst) {
    const QDateTime start = Clock::now();
    const std::int64_t a = Db::save(Db::suppliers, json(R"({"name": "A"})"));
    const std::int64_t b = Db::save(Db::suppliers, json(R"({"name": "B"})"));
    const std::int64_t c = Db::save(Db::suppliers, json(R"({"name": "C"})"));
    Db::deleteRecord(Db::suppliers, a);
    // Keys follow the order of deletion; the list must follow the time instead.
    Clock::setForTests(start.addDays(-1));
    Db::deleteRecord(Db::suppliers, b);
    Clock::setForTests(start.addSecs(3600));
    Db::deleteRecord(Db::suppliers, c);

    // A is deleted at the start, B a day earlier on the clock and C an hour later. The expected C,
    // A, B matches key order in neither direction.
    EXPECT_EQ(labels(), (std::vector<QString>{"Supplier C", "Supplier A", "Supplier B"}));
}

// Three bin entries, one per supplier deleted; their keys in order.
std::vector<std::int64_t> threeEntries() {
    for (const char* name : {"A", "B", "C"}) {
        Record supplier = Record::object();
        supplier["name"] = name;
        Db::deleteRecord(Db::suppliers, Db::save(Db::suppliers, supplier));
    }
    // The three deletions may share one time, so the list's order is not relied on and the keys
    // are sorted.
    std::vector<std::int64_t> keys = idsOf(Db::binList());
    std::sort(keys.begin(), keys.end());
    return keys;
}

TEST_F(FreshDb, DeleteFromBinRemovesOneEntry) {
    const auto keys = threeEntries();
    joinAs(5);
    const std::size_t before = journal().size();

    Db::deleteFromBin(keys[1]);
    EXPECT_EQ(Db::binList().size(), 2u);
    EXPECT_FALSE(Db::get(Db::trash, keys[1]));
    ASSERT_EQ(journal().size(), before + 1);
    EXPECT_EQ(journal().back()["t"], "del");
    EXPECT_EQ(journal().back()["s"], "trash");
    EXPECT_EQ(journal().back()["id"], keys[1]);

    // Already gone: nothing visible happens.
    EXPECT_NO_THROW(Db::deleteFromBin(keys[1]));
    EXPECT_EQ(Db::binList().size(), 2u);
}

TEST_F(FreshDb, DeleteFromBinWithoutAnIdEmptiesItInOneTransaction) {
    const auto keys = threeEntries();
    joinAs(5);
    const std::size_t before = journal().size();
    int transactions = 0;
    // The hook counts commits that changed data, so one call proves that all three entries went in
    // a single transaction.
    Db::setDataChangedHook([&] { ++transactions; });

    Db::deleteFromBin(std::nullopt);
    EXPECT_EQ(transactions, 1);
    EXPECT_TRUE(Db::binList().empty());
    const auto ops = journal();
    ASSERT_EQ(ops.size(), before + keys.size());
    // Deletions are journalled in rising key order, the order in which threeEntries() gives the
    // keys.
    for (std::size_t i = 0; i < keys.size(); ++i) {
        EXPECT_EQ(ops[before + i]["t"], "del");
        EXPECT_EQ(ops[before + i]["s"], "trash");
        EXPECT_EQ(ops[before + i]["id"], keys[i]);
    }
    // Survives the file being read again.
    reopen();
    EXPECT_TRUE(Db::binList().empty());
}

TEST_F(FreshDb, PurgeRemovesOnlyEntriesOlderThanThirtyDays) {
    const QDateTime start = Clock::now();
    // Moves the clock first, since the entry takes its time from it.
    const auto deleteAt = [](const QDateTime& moment, const char* name) {
        Clock::setForTests(moment);
        Record supplier = Record::object();
        supplier["name"] = name;
        Db::deleteRecord(Db::suppliers, Db::save(Db::suppliers, supplier));
    };
    // The limit is thirty days exactly: a minute more is purged, while the entry of exactly that
    // age stays.
    deleteAt(start.addDays(-30).addSecs(-60), "thirty days and a minute");
    deleteAt(start.addDays(-31), "thirty-one days");
    deleteAt(start.addDays(-30), "thirty days exactly");
    deleteAt(start.addDays(-29), "twenty-nine days");
    deleteAt(start.addSecs(-60), "a minute");
    // Written by something else, without a time: not old as far as anyone knows.
    Db::save(Db::trash, json(R"({"kind": "suppliers", "label": "Supplier X", "items": []})"));

    // The age is measured from the clock, which the set-up left at a minute before the start.
    Clock::setForTests(start);
    int transactions = 0;
    Db::setDataChangedHook([&] { ++transactions; });
    Db::purgeBin();
    EXPECT_EQ(transactions, 1);
    // The two older entries are gone, and the entry without a time is listed last.
    EXPECT_EQ(labels(), (std::vector<QString>{"Supplier a minute", "Supplier twenty-nine days",
                                              "Supplier thirty days exactly", "Supplier X"}));

    // Nothing old left: no transaction at all.
    Db::purgeBin();
    EXPECT_EQ(transactions, 1);

    // The next start a day later takes the ones that have grown old since.
    reopen();
    // One day in milliseconds. The entry at exactly thirty days is now thirty-one days old and
    // goes; the one at twenty-nine reaches thirty and stays.
    Clock::advance(24 * 3600 * 1000LL);
    Db::purgeBin();
    EXPECT_EQ(labels(), (std::vector<QString>{"Supplier a minute", "Supplier twenty-nine days",
                                              "Supplier X"}));
}

TEST_F(FreshDb, FailedDeletionLeavesNoEntry) {
    joinAs(2);
    const std::int64_t id = Db::save(Db::sales, json(R"({"invoiceNo": "INV-7"})"));
    const std::size_t before = journal().size();
    // The throw comes after remove() has written the entry and the deletion in the transaction, so
    // both must be undone.
    EXPECT_THROW(Db::transaction([&](Db::Txn& txn) {
                     Db::remove(txn, Db::sales, id);
                     throw UserError(QStringLiteral("Could not delete the bill."));
                 }),
                 UserError);

    EXPECT_TRUE(Db::binList().empty());
    EXPECT_TRUE(Db::get(Db::sales, id));
    EXPECT_EQ(journal().size(), before);
    // Reading the file again shows that nothing reached the disk, not merely that memory was put
    // back.
    reopen();
    EXPECT_TRUE(Db::binList().empty());
    EXPECT_TRUE(Db::get(Db::sales, id));
}

}  // namespace
