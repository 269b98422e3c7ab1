// Purchase bills from suppliers: their line amounts, and storing and deleting them with the
// stock and purchase prices they move.
#pragma once

#include <cstdint>

#include "store/db.h"

namespace Db {

// A purchase line of pieces of a variant (with its product under `product`) at a rate
// without GST: {variantId, name, size, color, qty, rate, gstRate, taxable, tax, total}.
Record purchaseLine(const Record& variant, double qty, double rate, double gstRate);

// Stores a new purchase; each line adds its pieces to stock and sets its variant's purchase
// price to the line's rate (the last line of a variant wins). One transaction; returns the key.
std::int64_t savePurchase(const Record& purchase);

// Takes the goods of a stored purchase out of stock again and moves it to the recycle bin,
// in one transaction. Purchase prices stay as they are.
void deletePurchase(const Record& purchase);

}  // namespace Db
