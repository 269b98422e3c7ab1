// Held bills in the meta record "heldBills": {"next": the next id, "bills": [entries, oldest
// first]}, each change one transaction, so the list on disk is always whole.
#include "sales/held_bills.h"

#include <algorithm>

#include "clock.h"
#include "errors.h"
#include "sales/credit_notes.h"
#include "store/db.h"

namespace {

// Parks unfinished bills in one meta record and brings them back. hold flattens a BillDraft
// through inputs() and appends it as an entry; list and find read entries back, and fromInputs
// rebuilds a draft from an entry's inputs. Nothing is cached between calls: each call reads the
// record afresh through stored, and hold and discard pass it their transaction so that the list
// they read is the one they replace.
constexpr const char* metaKey = "heldBills";

// The line fields a bill being made is entered with; the figures are computed on reading.
constexpr const char* lineInputs[] = {"variantId",  "productId", "name", "size",  "color",
                                      "hsn",        "barcode",   "qty",  "price", "discountPct",
                                      "productGst", "costPrice", "stock"};

// The record as the transaction sees it, or as stored when there is none.
Record stored(const Db::Txn* txn = nullptr) {
    auto record = txn ? txn->get(Db::meta, Key{std::string(metaKey)}) : Db::getMeta(metaKey);
    // A missing or malformed record counts as an empty list whose first id is 1, so callers can
    // index "bills" without checking for it.
    if (!record || !record->is_object()) return Record{{"next", 1}, {"bills", Record::array()}};
    // Only the list is replaced here; "next" stays, so ids go on from where they were.
    if (!record->contains("bills") || !(*record)["bills"].is_array())
        (*record)["bills"] = Record::array();
    return *record;
}

// An entry without a whole-number id can be neither found nor discarded, so it is left out of what
// list returns.
std::optional<HeldBills::Entry> entryOf(const Record& bill) {
    if (!bill.is_object()) return std::nullopt;
    const auto id = wholeNumber(bill.value("id", Record()));
    if (!id) return std::nullopt;
    return HeldBills::Entry{*id, textField(bill, "heldAt"), bill.value("inputs", Record::object())};
}

// Keeps the order of the rest. Elements that are no objects or have no readable id match no id, so
// they stay in the record.
Record withoutEntry(const Record& bills, std::int64_t id) {
    Record kept = Record::array();
    for (const Record& bill : bills)
        if (!bill.is_object() || wholeNumber(bill.value("id", Record())) != id)
            kept.push_back(bill);
    return kept;
}

}  // namespace

Record BillDraft::inputs() const {
    Record lines = Record::array();
    for (const Record& line : m_lines) {
        Record kept = Record::object();
        // A field the line lacks stays absent instead of becoming null.
        for (const char* field : lineInputs)
            if (const auto it = line.find(field); it != line.end()) kept[field] = *it;
        lines.push_back(std::move(kept));
    }
    Record kept{{"customerName", utf8(customerName)},
                {"customerPhone", utf8(customerPhone)},
                {"customerGstin", utf8(customerGstin)},
                {"paymentMode", utf8(paymentMode)},
                {"interState", interState},
                {"lines", std::move(lines)}};
    // Only the note's id is kept, because fromInputs looks the note up again.
    if (m_creditNote) kept["creditNoteId"] = m_creditNote->value("id", Record());
    return kept;
}

BillDraft BillDraft::fromInputs(const Record& inputs) {
    BillDraft draft(textField(inputs, "customerName"), textField(inputs, "customerPhone"));
    draft.customerGstin = textField(inputs, "customerGstin");
    // An empty mode leaves the one a new BillDraft starts with.
    if (const QString mode = textField(inputs, "paymentMode"); !mode.isEmpty())
        draft.paymentMode = mode;
    draft.interState = inputs.value("interState", false) == true;
    for (const Record& line : inputs.value("lines", Record::array())) {
        if (!line.is_object()) continue;
        Record kept = Record::object();
        // The same field list filters on the way back, so a draft's line holds nothing that
        // inputs() would not write.
        for (const char* field : lineInputs)
            if (const auto it = line.find(field); it != line.end()) kept[field] = *it;
        draft.m_lines.push_back(std::move(kept));
    }
    // The note as it stands now: spent or deleted meanwhile, the bill comes back without it.
    if (const auto noteId = wholeNumber(inputs.value("creditNoteId", Record())))
        if (auto note = Db::get(Db::creditNotes, *noteId); note && Db::refundDue(*note))
            draft.m_creditNote = std::move(*note);
    return draft;
}

namespace HeldBills {

std::vector<Entry> list() {
    std::vector<Entry> out;
    const Record record = stored();
    for (const Record& bill : record["bills"])
        if (auto entry = entryOf(bill)) out.push_back(std::move(*entry));
    // Kept oldest first; the newest is the one the counter most likely wants back.
    std::reverse(out.begin(), out.end());
    return out;
}

std::optional<Entry> find(std::int64_t id) {
    // The vector from list lives until the loop ends, so the match can be moved out of it.
    for (Entry& entry : list())
        if (entry.id == id) return std::move(entry);
    return std::nullopt;
}

std::int64_t hold(const BillDraft& draft, std::optional<std::int64_t> replacing) {
    // Refused before the transaction opens, so an entry to be replaced stays as it was.
    if (draft.lineCount() == 0) throw UserError(QStringLiteral("Add an item first"));
    const Record inputs = draft.inputs();
    std::int64_t id = 0;
    Db::transaction([&](Db::Txn& txn) {
        Record record = stored(&txn);
        // A "next" that is unreadable or below 1 gives id 1. With "next" at 7 the entry gets id 7
        // and 8 is stored for the following one.
        id = std::max<std::int64_t>(1, wholeNumber(record.value("next", Record(1))).value_or(1));
        // The old entry goes and the new one comes in the same write, so the bill is never held
        // twice or lost between. An id no longer in the list removes nothing, and the draft is
        // still added.
        Record bills = replacing ? withoutEntry(record["bills"], *replacing) : record["bills"];
        bills.push_back(
            Record{{"id", id}, {"heldAt", utf8(Clock::iso(Clock::now()))}, {"inputs", inputs}});
        record["bills"] = std::move(bills);
        record["next"] = id + 1;
        Db::putMeta(txn, metaKey, std::move(record));
    });
    return id;
}

void discard(std::int64_t id) {
    Db::transaction([&](Db::Txn& txn) {
        Record record = stored(&txn);
        const std::size_t before = record["bills"].size();
        record["bills"] = withoutEntry(record["bills"], id);
        // An unchanged length means the id was not there, and then nothing is written.
        if (record["bills"].size() != before) Db::putMeta(txn, metaKey, std::move(record));
    });
}

}  // namespace HeldBills
