// Shop writes as the billing code makes them, for sync tests that need sales and purchases
// before (or without) the billing modules: stock moves journalled as signed quantities.
#pragma once

#include <map>
#include <string>

#include "store/db.h"
#include "store/settings.h"

namespace shop_moves {

// Adds delta to the variant's qty and journals the change as a "qty" operation; a variant that
// no longer exists is left alone.
inline void changeStock(Db::Txn& txn, std::int64_t variantId, const Record& delta) {
    auto variant = txn.get(Db::variants, Key{variantId});
    if (!variant) return;
    const auto it = variant->find("qty");
    const Record current = it == variant->end() ? Record(0) : *it;
    if (current.is_number_integer() && delta.is_number_integer())
        (*variant)["qty"] = current.get<std::int64_t>() + delta.get<std::int64_t>();
    else
        (*variant)["qty"] = current.get<double>() + delta.get<double>();
    txn.set(Db::variants, Key{variantId}, *variant);
    Record op = Record::object();
    op["t"] = "qty";
    op["id"] = variantId;
    op["q"] = delta;
    Db::enqueue(txn, std::move(op));
}

// The items list of a bill or purchase of one variant.
inline Record oneLine(std::int64_t variantId, std::int64_t pieces) {
    Record line = Record::object();
    line["variantId"] = variantId;
    line["qty"] = pieces;
    Record items = Record::array();
    items.push_back(std::move(line));
    return items;
}

// A sale of `pieces` of one variant: the stock move, then the bill.
inline std::int64_t sell(std::int64_t variantId, std::int64_t pieces) {
    return Db::transaction([&](Db::Txn& txn) {
        changeStock(txn, variantId, -pieces);
        Record sale = Record::object();
        sale["items"] = oneLine(variantId, pieces);
        return Db::put(txn, Db::sales, std::nullopt, sale);
    });
}

// Every record of the synced stores and the settings, as JSON text by "store/key".
inline std::map<std::string, std::string> snapshot() {
    std::map<std::string, std::string> out;
    for (const Db::Store& store : Db::allStores())
        for (const auto& [key, value] : Db::stored(store))
            out[std::string(store.name) + "/" + keyText(key)] = value.dump();
    if (const auto settings = Db::getMeta("settings")) out["settings/0"] = settings->dump();
    return out;
}

}  // namespace shop_moves
