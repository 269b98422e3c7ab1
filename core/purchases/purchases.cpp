// Purchase lines and the record-store side of purchases.
#include "purchases/purchases.h"

#include "sales/gst.h"
#include "sales/sales.h"

namespace Db {

// Works out the amounts of purchase lines and stores or deletes purchases together with the stock
// they move. purchaseLine() builds the lines, savePurchase() later reads their variantId and rate,
// and deletePurchase() reverses the stock change with the opposite sign.
Record purchaseLine(const Record& variant, double qty, double rate, double gstRate) {
    const Record product = variant.value("product", Record::object());
    Record line = Record::object();
    line["variantId"] = variant.value("id", Record());
    line["name"] = utf8(textField(product, "name"));
    line["size"] = utf8(textField(variant, "size"));
    line["color"] = utf8(textField(variant, "color"));
    line["qty"] = qty;
    line["rate"] = rate;
    line["gstRate"] = gstRate;
    const double taxable = gst::r2(qty * rate);
    // Tax is taken on the rounded taxable amount: 10 pieces at 50 with 5 percent give 500, tax 25
    // and total 525.
    const double tax = gst::r2(taxable * gstRate / 100);
    line["taxable"] = taxable;
    line["tax"] = tax;
    line["total"] = gst::r2(taxable + tax);
    return line;
}

std::int64_t savePurchase(const Record& purchase) {
    return transaction([&](Txn& txn) {
        const Record items = purchase.value("items", Record::array());
        for (const Record& line : items.is_array() ? items : Record::array()) {
            const auto variantId = wholeNumber(line.value("variantId", Record()));
            // A line without a usable variant id moves no stock and sets no price, but stays in
            // the stored purchase.
            if (!variantId) continue;
            changeStockOfLines(txn, Record::array({line}), +1);
            // Read after the stock change on purpose: the whole variant is written back below, so
            // a copy read earlier would undo the added pieces.
            auto variant = txn.get(variants, Key{*variantId});
            if (!variant || !variant->is_object()) continue;
            (*variant)["purchasePrice"] = line.value("rate", Record(0.0));
            put(txn, variants, *variantId, std::move(*variant));
        }
        return put(txn, purchases, std::nullopt, clean(purchase));
    });
}

void deletePurchase(const Record& purchase) {
    _deleteMovingStock(purchases, purchase, -1);
}

}  // namespace Db
