// Variants with their stock journal, generated barcodes, product deletion and variant lookups.
#include "stock/products.h"

#include <map>

#include "store/bin.h"
#include "test_support.h"

using fx::json;

using ProductsTest = FreshDb;

TEST_F(ProductsTest, ATypedStockChangeIsJournalledAsADifference) {
    joinAs(2);
    const auto v = fx::shop(R"({"name": "Shirt"})", {R"({"size": "M", "qty": 5.0})"});
    // Saves M with the given stock and returns the key; without a key it makes a new variant.
    const auto saveWithStock = [&](std::optional<std::int64_t> key, double qty) {
        Record variant = json(R"({"productId": 1, "size": "M"})");
        variant["qty"] = qty;
        return Db::transaction([&](Db::Txn& txn) { return Db::saveVariant(txn, key, variant); });
    };
    // The device joined before the shop was stored, so the set-up is journalled too and gets cut
    // off below by this count.
    const std::size_t before = journal().size();

    saveWithStock(v[0], 8);
    EXPECT_EQ(fx::stockOf(v[0]).dump(), "8.0");
    saveWithStock(v[0], 8);
    const auto fresh = saveWithStock(std::nullopt, 8);
    EXPECT_NE(fresh, v[0]);

    auto ops = journal();
    ops.erase(ops.begin(), ops.begin() + static_cast<std::ptrdiff_t>(before));
    // From 5 to 8 gives a put and a qty of 3.0; saving 8 again and saving a new variant give one
    // put each: 2 + 1 + 1.
    ASSERT_EQ(ops.size(), 4u);
    EXPECT_EQ(ops[0]["t"], "put");
    EXPECT_EQ(ops[1]["t"], "qty");
    EXPECT_EQ(ops[1]["id"], v[0]);
    EXPECT_EQ(ops[1]["q"], 3.0);
    EXPECT_EQ(ops[2]["t"], "put");  // unchanged stock: the put alone
    EXPECT_EQ(ops[3]["t"], "put");  // a new variant: the put alone
    EXPECT_EQ(ops[3]["id"], fresh);
}

TEST_F(ProductsTest, BarcodesOnDevicesWithoutAndWithSync) {
    struct Case {
        std::int64_t device;
        std::int64_t counterBefore;
        const char* code;
    };
    // A code is 2, then the counter in seven digits without sync, or the device in two digits and
    // the counter in five: device 3 after 41 gives 2, 03, 00042. A longer counter is not cut, so
    // device 7's 123456 makes a nine-digit code.
    const Case cases[] = {
        {0, 0, "20000001"},
        {0, 12345678, "212345679"},  // wider than its field: written in full
        {3, 41, "20300042"},
        {7, 123455, "207123456"},
    };
    for (const Case& c : cases) {
        // The file name ends in the case's counter, which differs in each case, so no case sees
        // another's counter.
        Db::open(path() + QString::number(c.counterBefore));
        joinAs(c.device);
        const QString code = Db::transaction([&](Db::Txn& txn) {
            // Zero is left unset, which shows that a missing counter starts at 1.
            if (c.counterBefore) Db::putMeta(txn, "counter_barcode", c.counterBefore);
            return Db::newBarcode(txn);
        });
        EXPECT_EQ(code.toStdString(), c.code) << "device " << c.device;
    }
}

TEST_F(ProductsTest, AGeneratedBarcodePassesOverACodeAlreadyInUse) {
    fx::shop(R"({"name": "Shirt"})", {R"({"barcode": "20000001"})", R"({"barcode": "20000002"})"});
    const QString code = Db::transaction([](Db::Txn& txn) { return Db::newBarcode(txn); });
    EXPECT_EQ(code.toStdString(), "20000003");
    // Numbers 1 and 2 were drawn and passed over, so the counter ends at 3 and the next draw need
    // not try them again.
    EXPECT_EQ(Db::getMeta("counter_barcode"), Record(3));
}

TEST_F(ProductsTest, DeletingAProductLeavesOneEntryProductFirst) {
    const auto v = fx::shop(R"({"name": "Kurta"})",
                            {R"({"size": "S"})", R"({"size": "M"})", R"({"size": "L"})"});
    const auto other = fx::shop(R"({"name": "Saree"})", {R"({"size": ""})"});
    joinAs(2);
    Db::deleteProduct(1);

    EXPECT_FALSE(Db::get(Db::products, 1));
    EXPECT_EQ(Db::all(Db::variants).size(), 1u);
    EXPECT_TRUE(Db::get(Db::variants, other[0]));
    const auto entries = Db::binList();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0]["kind"], "products");
    EXPECT_EQ(entries[0]["label"], "Product Kurta · 3 sizes/colors");
    const Record& items = entries[0]["items"];
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[0]["s"], "products");
    for (std::size_t i = 1; i < 4; ++i)
        EXPECT_EQ(items[i]["id"], v[i - 1]);
    // The entry comes first, as it copies records that the next steps delete. Its items start with
    // the product, while the deletions end with it.
    EXPECT_EQ(fx::journalKinds(),
              (std::vector<std::string>{"put trash", "del variants", "del variants", "del variants",
                                        "del products"}));
}

TEST_F(ProductsTest, VariantByBarcodeMatchesTheTrimmedCodeExactly) {
    // ZC1001 comes first and contains the code sought, so a prefix match would find key 1 instead
    // of 2. The empty barcode is there to show that a blank search finds nothing.
    fx::shop(R"({"name": "Shirt"})",
             {R"({"barcode": "ZC1001"})", R"({"barcode": "ZC100"})", R"({"barcode": ""})"});
    const auto found = Db::variantByBarcode(QStringLiteral("  ZC100\t"));
    ASSERT_TRUE(found);
    EXPECT_EQ((*found)["id"], 2);
    EXPECT_FALSE(Db::variantByBarcode(QStringLiteral("ZC10")));
    EXPECT_FALSE(Db::variantByBarcode(QStringLiteral("zc100")));
    EXPECT_FALSE(Db::variantByBarcode(QStringLiteral("  ")));
}

TEST_F(ProductsTest, VariantsWithProductLeaveOutThoseWhoseProductIsGone) {
    fx::shop(R"({"name": "Shirt"})", {R"({"size": "M"})"});
    fx::shop(R"({"name": "Jeans"})", {R"({"size": "32"})"});
    // Db::del takes away the product alone, unlike deleteProduct, and so leaves variant 1 without
    // its product.
    Db::transaction([](Db::Txn& txn) { Db::del(txn, Db::products, 1); });
    const auto list = Db::variantsWithProduct();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].variant.dump(), R"({"productId":2,"size":"32","id":2})");
    EXPECT_EQ(list[0].product->dump(), R"({"name":"Jeans","id":2})");
    EXPECT_EQ(Db::joined(list[0]).dump(),
              R"({"productId":2,"size":"32","id":2,"product":{"name":"Jeans","id":2}})");
}

// Enough variants to be read on several threads, each product named by variants spread through
// the list (and a quarter naming no product): in key order, every variant beside the whole
// stored product, and all the variants of one product beside the very same record.
TEST_F(ProductsTest, VariantsWithProductShareEachWholeProductInKeyOrder) {
    const std::vector<std::string> names{"Shirt", "Jeans", "Kurta"};
    Db::transaction([&](Db::Txn& txn) {
        for (const std::string& name : names)
            Db::put(txn, Db::products, std::nullopt,
                    Record{{"name", name}, {"photo", std::string(3000, name[0])}});
        // Every fourth variant names product 9, which is not stored: 225 of 900 drop out and 675
        // stay. The others go round products 1 to 3.
        for (int i = 0; i < 900; ++i)
            Db::put(txn, Db::variants, std::nullopt,
                    Record{{"productId", i % 4 == 3 ? 9 : 1 + i % 3}, {"size", std::to_string(i)}});
    });
    const auto list = Db::variantsWithProduct();
    ASSERT_EQ(list.size(), 675u);
    std::int64_t previous = 0;
    std::map<std::int64_t, const Record*> held;
    for (const Db::VariantWithProduct& line : list) {
        const Record& variant = line.variant;
        EXPECT_GT(variant["id"].get<std::int64_t>(), previous);
        previous = variant["id"].get<std::int64_t>();
        EXPECT_FALSE(variant.contains("product"));
        const std::int64_t productId = variant["productId"].get<std::int64_t>();
        const auto product = Db::get(Db::products, productId);
        ASSERT_TRUE(product);
        ASSERT_EQ(*line.product, *product) << variant["size"];
        // emplace keeps the first pointer seen for a product, so each later line is compared with
        // that one: equal contents at another address fail.
        const auto first = held.emplace(productId, line.product.get()).first;
        EXPECT_EQ(first->second, line.product.get()) << "a second copy of " << productId;
    }
    EXPECT_EQ(held.size(), names.size());
}
