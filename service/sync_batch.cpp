// Merging a device's operations into the shop's records. Stock moves only through "qty"
// operations: a device's absolute count in a "put" never overwrites the sales of another device.
#include "sync_batch.h"

#include "store/whole_number.h"

#include <array>
#include <cmath>
#include <limits>

namespace service {

namespace {

// The stores a device may name in "s". The "settings" store is left out on purpose of its own
// rules in parseOperation.
const std::array<const char*, 11> recordStores{
    "users",    "products",          "variants", "suppliers", "sales",       "purchases",
    "expenses", "general_purchases", "trash",    "orders",    "credit_notes"};

bool isRecordStore(const std::string& name) {
    for (const char* s : recordStores)
        if (name == s) return true;
    return false;
}

// Index counts from 0 and the message from 1, so index 0 reads "Operation 1".
[[noreturn]] void bad(std::size_t index, const std::string& why) {
    throw ApiError(400, "Operation " + std::to_string(index + 1) + " is not valid: " + why + ".");
}

// A null pointer means the name is absent; a member that is present with a JSON null gives a
// pointer to that null. The pointer is valid as long as the object is left unchanged.
const Json* member(const Json& object, const char* name) {
    const auto it = object.find(name);
    return it == object.end() ? nullptr : &*it;
}

// Checks one operation completely before anything is applied. The fields t, n and id are needed
// for each kind; what follows depends on the kind.
Operation parseOperation(const Json& op, std::size_t index) {
    if (!op.is_object()) bad(index, "it is not an object");
    Operation out;
    const Json* t = member(op, "t");
    if (!t || !t->is_string()) bad(index, "t must be a text");
    const auto& kind = t->get_ref<const std::string&>();
    if (kind == "put")
        out.kind = Operation::Kind::Put;
    else if (kind == "del")
        out.kind = Operation::Kind::Del;
    else if (kind == "qty")
        out.kind = Operation::Kind::Qty;
    else
        bad(index, "unknown kind");

    const Json* n = member(op, "n");
    const auto number = n ? wholeNumber(*n) : std::nullopt;
    if (!number || *number < 1) bad(index, "n must be a whole number of 1 or more");
    out.n = *number;

    const Json* id = member(op, "id");
    const auto key = id ? wholeNumber(*id) : std::nullopt;
    if (!key) bad(index, "id must be a whole number");
    out.id = *key;

    if (out.kind == Operation::Kind::Qty) {
        const Json* q = member(op, "q");
        // The sign is free, as q is a change and not a count: a sale of two sends -2. Fractions
        // pass too, infinities do not.
        if (!q || !q->is_number() || (q->is_number_float() && !std::isfinite(q->get<double>())))
            bad(index, "q must be a number");
        // The store is fixed, so an "s" sent along with a "qty" is ignored.
        out.store = "variants";
        out.data = *q;
        return out;
    }
    const Json* s = member(op, "s");
    if (!s || !s->is_string()) bad(index, "s must be a text");
    out.store = s->get<std::string>();
    const bool settings = out.store == "settings";
    if (!settings && !isRecordStore(out.store))
        bad(index, "unknown store " + Json(out.store).dump());
    if (out.kind == Operation::Kind::Del) {
        if (settings) bad(index, "the settings cannot be deleted");
        return out;
    }
    // A shop has one settings record, so whatever id came in, it is kept under 0.
    if (settings) out.id = 0;
    const Json* d = member(op, "d");
    if (!d || !d->is_object()) bad(index, "d must be an object");
    out.data = *d;
    // The key is held beside the body, so a copy inside it could come to disagree.
    out.data.erase("id");
    return out;
}

// The sum of two quantities; whole numbers stay whole unless the sum leaves their range.
Json addQuantity(const Json& a, const Json& b) {
    // Numbers written as fractions skip the whole path: 5 and -2 give 3, while 5 and 0.5 give 5.5.
    // A sum that overflows 64 bits falls through to the double as well.
    const auto wa = a.is_number_integer() ? wholeNumber(a) : std::nullopt;
    const auto wb = b.is_number_integer() ? wholeNumber(b) : std::nullopt;
    std::int64_t sum = 0;
    if (wa && wb && !__builtin_add_overflow(*wa, *wb, &sum)) return sum;
    // A held count that is not a number is taken as 0; b was checked to be a number by
    // parseOperation.
    const double da = a.is_number() ? a.get<double>() : 0.0;
    const double total = da + b.get<double>();
    // JSON has no infinity: such a count would be stored as null.
    if (!std::isfinite(total))
        throw ApiError(400, "A stock change is not valid: the count would be too large.");
    return total;
}

// Treats a deleted record and one that was never written alike: both give none.
std::optional<Json> liveRecord(ShopTxn& txn, const std::string& store, std::int64_t id) {
    const auto stored = txn.record(store, id);
    if (!stored || stored->deleted) return std::nullopt;
    return Json::parse(stored->body);
}

void apply(ShopTxn& txn, const Operation& op) {
    switch (op.kind) {
        case Operation::Kind::Del:
            // Writes the mark even when the record is not there, so the deletion still takes a
            // sequence number and reaches the other devices.
            txn.write(op.store, op.id, std::nullopt);
            return;
        case Operation::Kind::Qty: {
            auto variant = liveRecord(txn, "variants", op.id);
            // The variant was deleted (or never arrived): like the device, move no stock.
            if (!variant || !variant->is_object()) return;
            const auto it = variant->find("qty");
            (*variant)["qty"] = addQuantity(it == variant->end() ? Json(0) : *it, op.data);
            txn.write("variants", op.id, variant->dump());
            return;
        }
        case Operation::Kind::Put: {
            // A copy, because the quantity may be replaced below while the operation stays as it
            // was sent.
            Json data = op.data;
            if (op.store == "variants") {
                if (const auto held = liveRecord(txn, "variants", op.id);
                    held && held->is_object()) {
                    const auto it = held->find("qty");
                    // With 7 in stock, a put that says 10 is stored with 7. A variant that is new
                    // or was deleted has no held count, so it starts with the one the put brings.
                    data["qty"] = it == held->end() ? Json(0) : *it;
                }
            }
            txn.write(op.store, op.id, data.dump());
            return;
        }
    }
}

}  // namespace

SyncRequest parseSyncRequest(const Json& body) {
    SyncRequest request;
    const Json* device = member(body, "device");
    const auto number = device ? wholeNumber(*device) : std::nullopt;
    if (!number || *number < 1) throw ApiError(400, "device must be a whole number of 1 or more.");
    request.device = *number;

    const Json* since = member(body, "since");
    // A missing or null since means 0, that is, everything from the start of the sequence.
    const auto position =
        since && !since->is_null() ? wholeNumber(*since) : std::optional<std::int64_t>(0);
    if (!position || *position < 0) throw ApiError(400, "since must be a whole number.");
    request.since = *position;

    const Json* ops = member(body, "ops");
    // Without ops the request just fetches changes. The size is checked before parsing, and one
    // bad operation rejects the whole list.
    if (ops && !ops->is_null()) {
        if (!ops->is_array()) throw ApiError(400, "ops must be a list.");
        if (ops->size() > maxOperations)
            throw ApiError(413, "Too many operations in one request (at most " +
                                    std::to_string(maxOperations) + ").");
        request.ops.reserve(ops->size());
        for (std::size_t i = 0; i < ops->size(); ++i)
            request.ops.push_back(parseOperation((*ops)[i], i));
    }
    return request;
}

std::string applySync(ShopTxn& txn, const SyncRequest& request) {
    const auto applied = txn.applied(request.device);
    if (!applied)
        throw ApiError(403, "This device is not part of the shop's sync. Join the shop again.");
    // A resent batch is harmless: whatever the device sent before is skipped by its number.
    std::int64_t last = *applied;
    // Numbers must rise but may have gaps: with 5 applied, a batch of 4, 5, 6, 8 skips the first
    // two, applies 6 and 8 and ends at 8. A lower number after a higher one is skipped too.
    for (const Operation& op : request.ops) {
        if (op.n <= last) continue;
        apply(txn, op);
        last = op.n;
    }
    // Belongs in the same transaction as the records, so that a rollback undoes both. When nothing
    // new came in, no write is made at all.
    if (last != *applied) txn.setApplied(request.device, last);

    // Asks for one change more than a page holds, just to learn whether another page follows.
    // Operations applied above are among the changes.
    const auto changes = txn.changesAfter(request.since, pageChanges + 1);
    std::string list;
    std::size_t sent = 0;
    std::int64_t seq = request.since;
    for (const auto& change : changes) {
        // The first change goes out whatever its size; otherwise one body larger than pageBytes
        // would leave the device stuck at the same position.
        if (sent == pageChanges || (sent > 0 && list.size() + change.body.size() > pageBytes))
            break;
        if (sent > 0) list += ',';
        list += "{\"s\":" + Json(change.store).dump() + ",\"id\":" + std::to_string(change.id);
        // Bodies are kept as the JSON text the service wrote, so they go out as they are.
        list += change.deleted ? std::string(",\"del\":true}") : ",\"d\":" + change.body + "}";
        // Follows the last change sent, not the last one read, so the device's next since
        // continues right after this page. With no changes it stays at request.since.
        seq = change.seq;
        ++sent;
    }
    const bool more = sent < changes.size();
    return "{\"ok\":true,\"acked\":" + std::to_string(last) + ",\"seq\":" + std::to_string(seq) +
           ",\"more\":" + (more ? "true" : "false") + ",\"changes\":[" + list + "]}";
}

}  // namespace service
