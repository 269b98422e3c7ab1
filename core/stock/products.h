// The catalogue's record-store operations: variants with their stock journal, generated
// barcodes, deleting a product with its variants, and the variant lookups every screen uses.
#pragma once

#include <cstdint>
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

// Every variant whose product exists, by key, with its product (with `id`) under `product`.
std::vector<Record> variantsWithProduct();

}  // namespace Db
