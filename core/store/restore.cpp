// Restoring recycle-bin entries.
#include "store/restore.h"

#include <map>

#include "errors.h"
#include "sales/credit_notes.h"
#include "sales/sales.h"
#include "store/db.h"

namespace Db {

namespace {

// The comparison is exact, so names that differ only in capitals count as different.
bool usernameTaken(const Txn& txn, const QString& username) {
    for (const auto& [key, user] : txn.entries(users))
        if (user.is_object() && textField(user, "username") == username) return true;
    return false;
}

// A credit note coming back must not return pieces that came back on another note since it was
// deleted; the store as read outside the transaction does not hold the note yet.
void overReturnRefused(const Txn& txn, const Record& note) {
    const auto saleId = wholeNumber(note.value("saleId", Record()));
    const auto bill = saleId ? txn.get(sales, Key{*saleId}) : std::nullopt;
    // A note without a whole-number saleId, or whose bill is not in the store, has nothing to be
    // compared with and passes.
    if (!bill) return;
    const Record sale = withId(Key{*saleId}, *bill);
    std::vector<Record> notes = creditNotesOf(sale);
    notes.push_back(note);
    if (!overReturns(sale, notes).empty())
        throw UserError(
            QStringLiteral("Its pieces have been returned again on another credit note."));
}

}  // namespace

// Items are handled in the order the entry lists them. A product must therefore come before its
// variants, or `moved` does not know its new key yet when they are reached.
void restoreFromBin(std::int64_t id) {
    transaction([&](Txn& txn) {
        const auto entry = txn.get(trash, Key{id});
        if (!entry || !entry->is_object())
            throw UserError(QStringLiteral("This is no longer in the recycle bin"));
        // Old keys that were taken, by store name + "/" + old key, and the keys given instead,
        // so that variants follow their product to its new key.
        std::map<std::string, std::int64_t> moved;
        const Record items = entry->value("items", Record::array());
        for (const Record& item : items.is_array() ? items : Record::array()) {
            if (!item.is_object()) continue;
            const std::string storeName = utf8(textField(item, "s"));
            const auto store = storeNamed(storeName);
            if (!store) continue;
            Record d = cloneMap(item.value("d", Record::object()));
            const auto oldKey = wholeNumber(item.value("id", Record()));

            if (*store == variants) {
                // If product 7 found its key taken and came back as 12, `moved` holds "products/7"
                // with 12, and a variant with productId 7 is changed to 12 before it is stored.
                const auto productId = wholeNumber(d.value("productId", Record()));
                if (productId)
                    if (const auto to = moved.find("products/" + std::to_string(*productId));
                        to != moved.end())
                        d["productId"] = to->second;
                // Read again because the lines above may have changed it. The product must exist
                // under the key the variant will be stored with.
                const auto product = wholeNumber(d.value("productId", Record()));
                if (!product || !txn.get(products, Key{*product}))
                    throw UserError(
                        QStringLiteral("Its product was deleted too. Restore the product first."));
            }
            if (*store == users) {
                const QString username = textField(d, "username");
                // Asked before the user is stored; afterwards the scan could meet that same user.
                if (usernameTaken(txn, username))
                    throw UserError(QStringLiteral("Another user already has the user ID ") +
                                    username);
            }

            std::int64_t key = 0;
            // Keeping a free old key means that records elsewhere which name it, such as a credit
            // note's saleId, point to the right record again.
            if (oldKey && !txn.get(*store, Key{*oldKey})) {
                key = *oldKey;
                put(txn, *store, key, d);
            } else {
                key = put(txn, *store, std::nullopt, d);
                if (oldKey) moved[storeName + "/" + std::to_string(*oldKey)] = key;
            }

            // The note is stored first and checked afterwards; a refusal throws out of the
            // transaction, so the stored note is dropped with everything else.
            if (*store == creditNotes) overReturnRefused(txn, withId(Key{key}, d));
            if (*store == sales && d.contains("creditNoteId")) _useCreditNote(txn, d, key);

            // Bills take their pieces out of stock again (-1), while purchases and credit notes
            // bring theirs in (+1). Records of other stores leave stock alone here.
            if (*store == sales || *store == purchases || *store == creditNotes)
                changeStockOfLines(txn, d.value("items", Record::array()),
                                   *store == sales ? -1 : +1);
        }
        // Deleted in the same transaction as the records come back, so a refusal above leaves the
        // entry in the bin.
        del(txn, trash, id);
    });
}

}  // namespace Db
