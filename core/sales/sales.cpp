// Sale recording and the stock movements of bills.
#include "sales/sales.h"

#include <algorithm>
#include <stdexcept>

#include "sales/credit_notes.h"
#include "store/map_room.h"
#include "store/settings.h"

namespace Db {

namespace {

// Whether a stored record holds the number; the index of `invoiceNo` answers for bills without
// reading them.
bool numberTaken(Store store, const char* field, const std::string& number) {
    return !all(store, Filter::equals(field, number)).empty();
}

// The highest counter value among the numbers of this device's form in the store, 0 when there
// is none.
std::int64_t highestSerial(Store store, const char* field, const std::string& lead) {
    // Texts with the lead sort together: from the lead itself to the lead followed by 0xff, which
    // no UTF-8 text holds.
    const auto records = all(store, Filter::allOf({Filter::greaterOrEqual(field, lead),
                                                   Filter::lessThan(field, lead + "\xff")}));
    std::int64_t highest = 0;
    for (const Record& record : records)
        if (const auto n = invoiceSerial(utf8(textField(record, field)), lead))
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

QString nextNumber(Txn& txn, Store store, const char* field, std::string_view counter,
                   const std::string& lead) {
    std::int64_t n = nextCounter(txn, counter);
    if (!numberTaken(store, field, lead + std::to_string(n))) return qstr(lead + std::to_string(n));
    // The counter is behind the stored records. Going on after the highest of them, rather than
    // into the first gap, also keeps the numbers of deleted ones unused.
    n = std::max(n, highestSerial(store, field, lead) + 1);
    while (numberTaken(store, field, lead + std::to_string(n)))
        ++n;
    putMeta(txn, "counter_" + std::string(counter), n);
    return qstr(lead + std::to_string(n));
}

QString nextInvoiceNo(Txn& txn) {
    return nextNumber(txn, sales, "invoiceNo", "invoice",
                      invoiceLead(utf8(textField(settings(), "invoicePrefix")), device()));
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
        const std::int64_t k = put(txn, sales, std::nullopt, sale);
        if (sale.contains("creditNoteId")) _useCreditNote(txn, sale, k);
        return k;
    });
    sale["id"] = key;
    return std::move(sale);
}

void deleteSale(const Record& sale) {
    _deleteMovingStock(sales, sale, +1, [](Txn& txn, const Record& current) {
        QStringList notes;
        for (const Record& note : creditNotesOf(current))
            notes << textField(note, "creditNoteNo");
        if (!notes.isEmpty())
            throw UserError(QStringLiteral("This bill has credit notes (") +
                            notes.join(QStringLiteral(", ")) +
                            QStringLiteral("). Delete them first."));
        _releaseCreditNote(txn, current);
    });
}

void _deleteMovingStock(Store store, const Record& record, int sign,
                        const std::function<void(Txn&, const Record&)>& check) {
    const auto id = wholeNumber(record.value("id", Record()));
    if (!id) throw std::logic_error("Db: deleting a " + nameOf(store) + " record without its key");
    transaction([&](Txn& txn) {
        // The record as stored decides: one already deleted (here or on another device) must
        // not move its stock a second time.
        const auto current = txn.get(store, Key{*id});
        if (!current) return;
        if (check) check(txn, withId(Key{*id}, *current));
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
