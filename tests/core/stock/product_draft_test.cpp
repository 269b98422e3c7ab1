// The product editor's logic: fields from a product, rows, generation and the save's checks.
#include "stock/product_draft.h"

#include "store/bin.h"
#include "store/settings.h"
#include "test_support.h"

using fx::json;

namespace {

// Gives the rows in their own order, so a comparison with it checks the order of generation as
// well as the pairs.
std::vector<std::pair<QString, QString>> sizeColours(const ProductDraft& d) {
    std::vector<std::pair<QString, QString>> out;
    for (const auto& row : d.rows)
        out.emplace_back(row.size, row.color);
    return out;
}

// Fills the name and photo, without which save() refuses a new product; rows are left out, so
// save() has to make one.
ProductDraft newProduct(const char* name = "Men Cotton Shirt") {
    ProductDraft d;
    d.name = QString::fromUtf8(name);
    d.photo = QStringLiteral("/9j/photo");
    return d;
}

using Pairs = std::vector<std::pair<QString, QString>>;
const QString none;
QString q(const char* text) {
    return QString::fromUtf8(text);
}

}  // namespace

using ProductDraftTest = FreshDb;

TEST_F(ProductDraftTest, FieldsAndRowsComeFromTheStoredProduct) {
    Db::saveSettings(json(R"({"defaultHsn": "6205"})"));
    EXPECT_EQ(ProductDraft().hsn, q("6205"));
    EXPECT_EQ(ProductDraft().gst(), -1);

    fx::shop(R"({"name": "Kurta", "gst": 7})",
             {R"({"size": "M", "color": "Red", "barcode": "K1", "purchasePrice": 250.0,
                 "salePrice": 499, "qty": 5.0})",
              R"({"size": "L"})"});
    const ProductDraft d(*Db::get(Db::products, 1));
    EXPECT_FALSE(d.isNew());
    EXPECT_EQ(d.hsn, q("6205"));  // no stored HSN: the setting's
    EXPECT_EQ(d.gst(), 7);        // not one of the choices: kept, nothing chosen
    EXPECT_FALSE(d.gstChoiceIndex());
    EXPECT_FALSE(d.photo);
    ASSERT_EQ(d.rows.size(), 2u);
    const auto& r = d.rows[0];
    EXPECT_EQ(r.key, 1);
    EXPECT_EQ(r.barcode, q("K1"));
    // The text keeps the stored number's type: the real 250.0 keeps its decimal, the whole 499
    // below gets none.
    EXPECT_EQ(r.purchase, q("250.0"));
    EXPECT_EQ(r.mrp, q("499"));
    EXPECT_EQ(r.stock, q("5.0"));
    // The second variant stores neither field: a missing price shows as empty, a missing stock as
    // 0.
    EXPECT_EQ(d.rows[1].purchase, none);
    EXPECT_EQ(d.rows[1].stock, q("0"));

    ProductDraft chosen(*Db::get(Db::products, 1));
    chosen.setGst(12);
    EXPECT_EQ(chosen.gstChoiceIndex(), 3u);
    chosen.setGst(std::nullopt);
    EXPECT_EQ(chosen.gst(), -1);
}

TEST_F(ProductDraftTest, GenerationAddsOnlyPairsNoRowHolds) {
    ProductDraft d;
    // Parts are trimmed, blank ones dropped and repeats merged, so the four parts here give two
    // rows, S and M.
    d.sizes = q("S, M, , M");
    d.generateRows();
    EXPECT_EQ(sizeColours(d), (Pairs{{q("S"), none}, {q("M"), none}}));

    ProductDraft empty;
    // Without sizes or colours generation makes one row with both empty; the second call finds
    // that pair present and adds nothing.
    empty.generateRows();
    empty.generateRows();
    EXPECT_EQ(sizeColours(empty), (Pairs{{none, none}}));

    ProductDraft c;
    // Case counts: s and S are two sizes. The second run finds both pairs with Red present and
    // adds only XL, after them.
    c.sizes = q("s,S");
    c.colors = q("Red");
    c.purchaseRate = q("250");
    c.stockEach = q("");
    c.generateRows();
    c.sizes = q("s,S,XL");
    c.generateRows();
    EXPECT_EQ(sizeColours(c), (Pairs{{q("s"), q("Red")}, {q("S"), q("Red")}, {q("XL"), q("Red")}}));
    EXPECT_EQ(c.rows[0].purchase, q("250"));
    EXPECT_EQ(c.rows[0].stock, q("0"));
}

TEST_F(ProductDraftTest, SaveRefusesWithTheFirstFailingCheckAndStoresNothing) {
    fx::shop(R"({"name": "Jeans"})", {R"({"barcode": "J1"})"});
    struct Case {
        const char* name;
        bool photo;
        std::vector<const char*> barcodes;
        const char* message;
    };
    // Checks run in the order name, photo, codes within the draft, codes in the store. The first
    // case also lacks a photo and uses a taken code, yet reports the name. Codes are compared
    // trimmed, so "123" and " 123 " clash.
    const Case cases[] = {
        {"  ", false, {"J1"}, "Enter the product name"},
        {"Shirt", false, {"J1"}, "Add a product photo"},
        {"Shirt", true, {"123", " 123 "}, "Barcode 123 is entered twice"},
        {"Shirt", true, {"", " J1"}, "Barcode J1 belongs to another item"},
    };
    for (const Case& c : cases) {
        ProductDraft d;
        d.name = q(c.name);
        if (c.photo) d.photo = q("/9j/photo");
        for (const char* code : c.barcodes) {
            d.addRow();
            d.rows.back().barcode = q(code);
        }
        EXPECT_EQ(d.save(), q(c.message));
    }
    EXPECT_EQ(Db::all(Db::products).size(), 1u);
    EXPECT_EQ(Db::all(Db::variants).size(), 1u);
}

TEST_F(ProductDraftTest, SavingWithoutRowsStoresOneGeneratedVariant) {
    ProductDraft d = newProduct("  Men Cotton Shirt ");
    d.category = q(" Shirt ");
    d.setGst(5);
    ASSERT_EQ(d.save(), std::nullopt);
    // The dump pins field order and number types too. No HSN was typed, so the settings' default
    // is stored.
    EXPECT_EQ(Db::get(Db::products, 1)->dump(),
              R"({"name":"Men Cotton Shirt","category":"Shirt","brand":"","hsn":"6109","gst":5,)"
              R"("photo":"/9j/photo","id":1})");
    EXPECT_EQ(Db::get(Db::variants, 1)->dump(),
              R"({"productId":1,"size":"","color":"","barcode":"20000001","purchasePrice":0.0,)"
              R"("salePrice":0.0,"qty":0.0,"id":1})");
    // Saved again, the form changes nothing: its rows now carry their keys and codes.
    ASSERT_EQ(d.save(), std::nullopt);
    EXPECT_EQ(Db::all(Db::variants).size(), 1u);
    EXPECT_EQ(Db::getMeta("counter_barcode"), Record(1));
}

TEST_F(ProductDraftTest, EditingStoresRowsRemovesTakenOffOnesAndKeepsCodesOfRemovedRowsTaken) {
    fx::shop(R"({"name": "Kurta", "hsn": "6211", "gst": -1, "photo": "/9j/old"})",
             {R"({"size": "S", "barcode": "K-S", "qty": 5})",
              R"({"size": "M", "barcode": "K-M", "qty": 2})"});
    // Joined after the shop is stored, so the journal checked below holds only what the save
    // wrote.
    joinAs(4);
    ProductDraft d(*Db::get(Db::products, 1));
    d.removeRow(1);
    EXPECT_EQ(d.removedKeys(), std::vector<std::int64_t>{2});
    d.addRow();
    // Removing a row changes only the draft; variant 2 is still stored and holds K-M until a save
    // succeeds, so the code is refused.
    d.rows.back().barcode = q("K-M");
    EXPECT_EQ(d.save(), q("Barcode K-M belongs to another item"));

    d.rows.back().barcode = q("");
    d.rows.back().size = q(" XL ");
    d.rows[0].stock = q("8");
    d.photo.reset();  // an existing product may go without a photo
    ASSERT_EQ(d.save(), std::nullopt);

    EXPECT_FALSE(Db::get(Db::products, 1)->contains("photo"));
    EXPECT_EQ(fx::stockOf(1).dump(), "8.0");
    EXPECT_FALSE(Db::get(Db::variants, 2));
    const auto xl = Db::get(Db::variants, 4'000'000'002);  // after the bin entry's key
    ASSERT_TRUE(xl);
    EXPECT_EQ((*xl)["size"], "XL");
    EXPECT_EQ((*xl)["barcode"], "20400001");
    EXPECT_EQ(Db::binList().size(), 1u);
    // The bin entry is written before the variant is deleted, and the new row comes last. The kept
    // row gives a put and a qty operation holding the difference, 8 - 5 = 3.0, at index 4.
    EXPECT_EQ(fx::journalKinds(),
              (std::vector<std::string>{"put products", "put trash", "del variants", "put variants",
                                        "qty", "put variants"}));
    EXPECT_EQ(journal()[4]["q"], 3.0);
}
