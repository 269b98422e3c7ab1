// Writing, listing, emptying and purging recycle-bin entries.
#include "store/bin.h"

#include <QStringList>

#include "clock.h"
#include "users/auth.h"

namespace Db {

namespace {

// Turns records about to be deleted into one entry of the trash store, and later lists or removes
// such entries. _toBin reads the records through the caller's transaction, has binLabel word a
// title from the first copied record, and stores the title, time, user name and copies together.
// Because the title is stored as text, listing needs no lookup of related records. deleteFromBin
// and purgeBin open their own transactions and erase entries without copying them again.
QString partText(const Record& record, const char* field) {
    if (!record.is_object()) return {};
    const auto it = record.find(field);
    if (it == record.end()) return {};
    if (it->is_number()) return labelNumber(*it);
    return textOf(*it);
}

// Amounts and quantities follow the number rule even when the field holds a text.
QString numberPart(const Record& record, const char* field) {
    if (!record.is_object()) return {};
    const auto it = record.find(field);
    return it == record.end() ? QString() : labelNumber(*it);
}

// Blank parts are dropped so that no separator dangles: "Bill 12", "Rs 250" and an empty customer
// name become "Bill 12 · Rs 250". A part with a fixed prefix is not blank, even when its value is
// empty.
QString joinParts(const QStringList& parts) {
    QStringList kept;
    for (const QString& part : parts)
        if (!part.trimmed().isEmpty()) kept << part;
    return kept.join(QStringLiteral(" \u00b7 "));
}

}  // namespace

QString labelNumber(const Record& value) {
    if (!value.is_number()) return {};
    // Whole values go first because dump() would write 250.0 with its decimal.
    if (const auto whole = wholeNumber(value)) return QString::number(*whole);
    return QString::fromStdString(value.dump());
}

QString binLabel(const Txn& txn, const std::string& kind, const Record& r, std::int64_t extra) {
    const auto rs = [&](const char* field) { return QStringLiteral("Rs ") + numberPart(r, field); };
    if (kind == "sales")
        return joinParts({QStringLiteral("Bill ") + partText(r, "invoiceNo"), rs("grandTotal"),
                          partText(r, "customerName")});
    if (kind == "purchases")
        return joinParts({QStringLiteral("Purchase ") + partText(r, "billNo"),
                          partText(r, "supplierName"), rs("total")});
    // A product binned with three variants makes four items, so extra is 3 and the label reads
    // "Product Shirt · 3 sizes/colors".
    if (kind == "products")
        return joinParts(
            {QStringLiteral("Product ") + partText(r, "name"),
             extra >= 1 ? QString::number(extra) + QStringLiteral(" sizes/colors") : QString()});
    if (kind == "variants") {
        // Kept as the name when productId is not a whole number or the product is not found.
        QString product = QStringLiteral("Product");
        if (const auto productId = wholeNumber(r.value("productId", Record())))
            if (const auto p = txn.get(products, Key{*productId}); p && p->is_object())
                product = partText(*p, "name");
        const QString name = (product + QLatin1Char(' ') + partText(r, "size") + QLatin1Char(' ') +
                              partText(r, "color"))
                                 .trimmed();
        return joinParts({name, QStringLiteral("stock ") + numberPart(r, "qty")});
    }
    if (kind == "expenses")
        return joinParts({QStringLiteral("Expense ") + partText(r, "category"), rs("amount"),
                          partText(r, "date")});
    if (kind == "general_purchases")
        return joinParts({QStringLiteral("General purchase ") + partText(r, "item"), rs("amount"),
                          partText(r, "date")});
    if (kind == "credit_notes")
        return joinParts({QStringLiteral("Credit note ") + partText(r, "creditNoteNo"),
                          rs("grandTotal"), partText(r, "customerName")});
    if (kind == "suppliers") return QStringLiteral("Supplier ") + partText(r, "name");
    if (kind == "users") return QStringLiteral("User ") + partText(r, "username");
    return QString::fromStdString(kind);
}

void _toBin(Txn& txn, const std::vector<std::pair<Store, std::int64_t>>& pairs) {
    Record items = Record::array();
    for (const auto& [store, key] : pairs) {
        // Without this, remove() on a trash entry would put a new entry in the bin for the one it
        // deletes.
        if (store == trash) continue;
        // Sees the transaction's staged state, so a record erased earlier in it counts as missing;
        // callers delete only after this call.
        const auto record = txn.get(store, Key{key});
        if (!record) continue;
        Record item = Record::object();
        item["s"] = nameOf(store);
        item["id"] = key;
        item["d"] = *record;
        items.push_back(std::move(item));
    }
    // Nothing found means no entry, and items[0] below needs at least one item.
    if (items.empty()) return;

    const std::string kind = items[0]["s"].get<std::string>();
    const auto extra = static_cast<std::int64_t>(items.size()) - 1;
    Record entry = Record::object();
    entry["kind"] = kind;
    entry["label"] = utf8(binLabel(txn, kind, items[0]["d"], extra));
    entry["at"] = utf8(Clock::isoNow());
    entry["by"] = utf8(Auth::name());
    // Moved in last, since the kind and label above are read from items[0].
    entry["items"] = std::move(items);
    put(txn, trash, std::nullopt, std::move(entry));
}

std::vector<Record> binList() {
    return all(trash, std::nullopt, {{"at", false}});
}

void deleteFromBin(std::optional<std::int64_t> id) {
    transaction([&](Txn& txn) {
        if (id) {
            del(txn, trash, *id);
            return;
        }
        // entries() returns its own list, so erasing does not disturb the loop.
        for (const auto& [key, value] : txn.entries(trash))
            if (const auto* n = std::get_if<std::int64_t>(&key)) del(txn, trash, *n);
    });
}

void purgeBin() {
    const std::string cutoff = utf8(Clock::iso(Clock::now().addDays(-30)));
    std::vector<std::int64_t> old;
    for (const Record& entry : all(trash)) {
        const auto at = entry.find("at");
        // ISO times compare as plain text in time order. An entry exactly at the cutoff stays, and
        // so does one whose "at" is missing or not a text.
        if (at != entry.end() && at->is_string() && at->get_ref<const std::string&>() < cutoff)
            if (const auto id = wholeNumber(entry["id"])) old.push_back(*id);
    }
    // Even an empty transaction would commit and raise the store clock.
    if (old.empty()) return;
    transaction([&](Txn& txn) {
        for (const std::int64_t id : old)
            del(txn, trash, id);
    });
}

}  // namespace Db
