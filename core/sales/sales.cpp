// Sale recording and the stock movements of bills.
#include "sales/sales.h"

#include <algorithm>
#include <stdexcept>

#include "store/map_room.h"
#include "store/settings.h"

namespace Db {

namespace {

// Whether a stored bill holds the number; the index of `invoiceNo` answers without reading bills.
bool invoiceTaken(const std::string& number) {
    return !all(sales, Filter::equals("invoiceNo", number)).empty();
}

// The highest counter value among the stored bills of this device's form, 0 when there is none.
std::int64_t highestSerial(const std::string& lead) {
    // Texts with the lead sort together: from the lead itself to the lead followed by 0xff, which
    // no UTF-8 text holds.
    const auto bills = all(sales, Filter::allOf({Filter::greaterOrEqual("invoiceNo", lead),
                                                 Filter::lessThan("invoiceNo", lead + "\xff")}));
    std::int64_t highest = 0;
    for (const Record& bill : bills)
        if (const auto n = invoiceSerial(utf8(textField(bill, "invoiceNo")), lead))
            highest = std::max(highest, *n);
    return highest;
}

}  // namespace

std::string invoiceLead(const std::string& prefix, std::int64_t device) {
    // Devices 0 and 1 share the plain form; the device part keeps the others' numbers apart.
    return device >= 2 ? prefix + std::to_string(device) + "-" : prefix;
}

std::optional<std::int64_t> invoiceSerial(const std::string& invoiceNo, const std::string& lead) {
    if (invoiceNo.size() <= lead.size() || invoiceNo.compare(0, lead.size(), lead) != 0)
        return std::nullopt;
    const std::string digits = invoiceNo.substr(lead.size());
    if (digits.size() > 18 || digits.front() == '0' ||
        digits.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    return std::stoll(digits);
}

QString nextInvoiceNo(Txn& txn) {
    const std::string lead = invoiceLead(utf8(textField(settings(), "invoicePrefix")), device());
    std::int64_t n = nextCounter(txn, "invoice");
    if (!invoiceTaken(lead + std::to_string(n))) return qstr(lead + std::to_string(n));
    // The counter is behind the stored bills. Going on after the highest of them, rather than
    // into the first gap, also keeps the numbers of deleted bills unused.
    n = std::max(n, highestSerial(lead) + 1);
    while (invoiceTaken(lead + std::to_string(n)))
        ++n;
    putMeta(txn, "counter_invoice", n);
    return qstr(lead + std::to_string(n));
}

Record saveSale(Record& sale) {
    // Room for the number and the key, so that adding them copies nothing.
    Record stored = saveSale(copyWithRoom(sale, 2, "id"));
    // Only a number that was really issued reaches the caller's map.
    sale["invoiceNo"] = stored["invoiceNo"];
    return stored;
}

Record saveSale(Record&& sale) {
    if (sale.is_object()) sale.erase("id");
    const std::int64_t key = transaction([&](Txn& txn) {
        sale["invoiceNo"] = utf8(nextInvoiceNo(txn));
        const auto items = sale.find("items");
        if (items != sale.end()) changeStockOfLines(txn, *items, -1);
        // The one copy: the transaction's own goes into the file and is gone after it.
        return put(txn, sales, std::nullopt, sale);
    });
    sale["id"] = key;
    return std::move(sale);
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
