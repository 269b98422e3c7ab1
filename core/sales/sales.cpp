// Sale recording and the stock movements of bills.
#include "sales/sales.h"

#include <stdexcept>

#include "store/settings.h"

namespace Db {

QString nextInvoiceNo(Txn& txn) {
    const std::int64_t n = nextCounter(txn, "invoice");
    const std::int64_t dev = device();
    // Devices 0 and 1 share the plain form; the device part keeps the others' numbers apart.
    const QString devicePart = dev >= 2 ? QString::number(dev) + QLatin1Char('-') : QString();
    return textField(settings(), "invoicePrefix") + devicePart + QString::number(n);
}

Record saveSale(Record& sale) {
    Record stored = clean(sale);
    const std::int64_t key = transaction([&](Txn& txn) {
        stored["invoiceNo"] = utf8(nextInvoiceNo(txn));
        changeStockOfLines(txn, stored.value("items", Record::array()), -1);
        return put(txn, sales, std::nullopt, stored);
    });
    // Only a number that was really issued reaches the caller's map.
    sale["invoiceNo"] = stored["invoiceNo"];
    stored["id"] = key;
    return stored;
}

void deleteSale(const Record& sale) {
    _deleteMovingStock(sales, sale, +1);
}

void _deleteMovingStock(Store store, const Record& record, int sign) {
    const auto id = wholeNumber(record.value("id", Record()));
    if (!id) throw std::logic_error("Db: deleting a " + nameOf(store) + " record without its key");
    transaction([&](Txn& txn) {
        // The record as stored decides: one already deleted (here or on another device) must
        // not move its stock a second time.
        const auto current = txn.get(store, Key{*id});
        if (!current) return;
        changeStockOfLines(txn, current->value("items", Record::array()), sign);
        remove(txn, store, *id);
    });
}

void _changeStock(Txn& txn, std::int64_t variantId, const Record& delta) {
    auto variant = txn.get(variants, Key{variantId});
    if (!variant || !variant->is_object()) return;
    (*variant)["qty"] = addNumbers(variant->value("qty", Record(0)), delta);
    // Written directly, not through put: other devices get the difference, not this total.
    txn.set(variants, Key{variantId}, std::move(*variant));
    Record op = Record::object();
    op["t"] = "qty";
    op["id"] = variantId;
    op["q"] = delta;
    enqueue(txn, std::move(op));
}

void changeStockOfLines(Txn& txn, const Record& items, int sign) {
    if (!items.is_array()) return;
    for (const Record& line : items) {
        if (!line.is_object()) continue;
        const auto it = line.find("variantId");
        const auto variantId = it == line.end() ? std::nullopt : wholeNumber(*it);
        if (!variantId) continue;
        const Record qty = line.value("qty", Record(0));
        const Record pieces = qty.is_number() ? qty : Record(0);
        _changeStock(txn, *variantId, sign < 0 ? negated(pieces) : pieces);
    }
}

}  // namespace Db
