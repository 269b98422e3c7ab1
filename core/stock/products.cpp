// Variants, barcodes, product deletion and variant lookups.
#include "stock/products.h"

#include <map>
#include <set>

#include "store/bin.h"

namespace Db {

namespace {

// Stages a variant, its journal entries and the counters in one Txn, while the lookups read the
// open file's records. saveVariant and newBarcode work in the caller's transaction; deleteProduct
// opens its own, so it cannot be called inside another, as transactions do not nest. A variant
// belongs to a product through the whole number in its productId, and the lookups and the deletion
// both rely on that link.
QString padded(std::int64_t n, int width) {
    return QString::number(n).rightJustified(width, QLatin1Char('0'));
}

bool sameKey(const Record& value, std::int64_t key) {
    return wholeNumber(value) == key;
}

}  // namespace

std::int64_t saveVariant(Txn& txn, std::optional<std::int64_t> key, const Record& variant) {
    if (!key) return put(txn, variants, std::nullopt, variant);
    // Read before put() stages the new record: afterwards txn.get would return the new one and the
    // difference would be 0. A count typed from 10 to 7 gives -3.
    const auto old = txn.get(variants, Key{*key});
    const Record change = addNumbers(variant.value("qty", Record(0)),
                                     negated(old ? old->value("qty", Record(0)) : Record(0)));
    put(txn, variants, *key, variant);
    if (old && change != 0) {
        Record op = Record::object();
        op["t"] = "qty";
        op["id"] = *key;
        op["q"] = change;
        enqueue(txn, std::move(op));
    }
    return *key;
}

QString newBarcode(Txn& txn) {
    // Codes typed by hand, imported, or made before this device joined sync may already hold
    // the next number; a code is unique among variants, so such numbers are passed over.
    std::set<std::string> taken;
    for (const auto& [key, v] : txn.entries(variants))
        if (v.is_object()) taken.insert(utf8(textField(v, "barcode")));
    const std::int64_t dev = device();
    while (true) {
        // Each pass uses up a number, so two calls in one transaction differ even before either
        // code is stored. Counter 42 gives 20000042 on device 0 and 20300042 on device 3.
        const std::int64_t n = nextCounter(txn, "barcode");
        const QString code = dev == 0 ? QStringLiteral("2") + padded(n, 7)
                                      : QStringLiteral("2") + padded(dev, 2) + padded(n, 5);
        if (!taken.count(utf8(code))) return code;
    }
}

void deleteProduct(std::int64_t key) {
    transaction([&](Txn& txn) {
        // The product goes first because _toBin takes the entry's kind and label from the first
        // record it copies.
        std::vector<std::pair<Store, std::int64_t>> pairs{{products, key}};
        for (const auto& [variantKey, v] : txn.entries(variants)) {
            const auto* k = std::get_if<std::int64_t>(&variantKey);
            if (k && v.is_object() && sameKey(v.value("productId", Record()), key))
                pairs.emplace_back(variants, *k);
        }
        // Must precede the deletions: _toBin reads through this transaction and skips records
        // already erased in it.
        _toBin(txn, pairs);
        for (std::size_t i = 1; i < pairs.size(); ++i)
            del(txn, variants, pairs[i].second);
        del(txn, products, key);
    });
}

std::optional<Record> variantByBarcode(const QString& code) {
    // An empty code names nothing, even where an imported variant has an empty barcode.
    if (code.trimmed().isEmpty()) return std::nullopt;
    const auto found = all(variants, Filter::equals("barcode", utf8(code.trimmed())));
    if (found.empty()) return std::nullopt;
    return found.front();
}

std::vector<VariantWithProduct> variantsWithProduct() {
    std::map<std::int64_t, std::shared_ptr<const Record>> byKey;
    for (Record& product : all(products)) {
        const std::int64_t key = product["id"].get<std::int64_t>();
        byKey.emplace(key, std::make_shared<const Record>(std::move(product)));
    }
    std::vector<VariantWithProduct> result;
    for (Record& variant : all(variants)) {
        const auto productId = wholeNumber(variant.value("productId", Record()));
        const auto product = productId ? byKey.find(*productId) : byKey.end();
        if (product == byKey.end()) continue;
        result.push_back({std::move(variant), product->second});
    }
    return result;
}

Record joined(const VariantWithProduct& line) {
    Record variant = line.variant;
    // Copies the whole product, photo included, so the sharing between lines ends here.
    variant["product"] = *line.product;
    return variant;
}

}  // namespace Db
