// The catalogue's record-store operations: variants with their stock journal, generated
// barcodes, deleting a product with its variants, and the variant lookups every screen uses.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include <QString>

#include "store/db.h"

namespace Db {

// Stores one variant (a new key without one) and, when a typed stock count changed a stored
// variant, journals the difference as well. Returns the key.
std::int64_t saveVariant(Txn& txn, std::optional<std::int64_t> key, const Record& variant);

// A new barcode: "2" and the counter padded to 7 digits on a device without sync, else "2",
// the device padded to 2 and the counter padded to 5. Padding never cuts a wider number.
QString newBarcode(Txn& txn);

// Moves the product and all its variants into one recycle-bin entry and deletes them.
void deleteProduct(std::int64_t key);

// The first variant (by key) whose barcode is the trimmed code, with `id`.
std::optional<Record> variantByBarcode(const QString& code);

// A variant (with `id`) beside its product (with `id`). Every variant of one product shares the
// one product record: a catalogue of 10,000 variants holds each 30 KB product photo once.
struct VariantWithProduct {
    Record variant;
    std::shared_ptr<const Record> product;
};

// Every variant whose product exists, by variant key; a variant whose product is gone is left
// out.
std::vector<VariantWithProduct> variantsWithProduct();

// The line as a cart, a bill or a label takes it: a copy of the variant with its product
// (with `id`) under `product`, as {"size":"M","id":4,"product":{"name":"Shirt","id":1}}.
Record joined(const VariantWithProduct& line);

}  // namespace Db
