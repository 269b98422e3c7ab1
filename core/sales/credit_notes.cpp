// Credit notes: what a bill's lines can still give back, the note's figures as shares of the
// bill's own, and the exchange bill that spends a note.
#include "sales/credit_notes.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "clock.h"
#include "sales/gst.h"
#include "sales/sales.h"
#include "store/map_room.h"
#include "users/auth.h"

namespace Db {

namespace {

// The line fields a note copies from the bill's line; the figures are its own.
constexpr const char* copiedFields[] = {
    "variantId", "productId",   "name",       "size",      "color",   "hsn",    "barcode",
    "price",     "discountPct", "productGst", "costPrice", "unitNet", "gstRate"};

// A whole count is stored as an integer, so 2.0 becomes 2 while 2.5 stays a double. The bound of
// 1e15 keeps the cast well inside the 64-bit range.
Record piecesValue(double qty) {
    if (std::trunc(qty) == qty && std::abs(qty) < 1e15) return static_cast<std::int64_t>(qty);
    return qty;
}

// The singular is used for exactly 1; 0 and fractions take the plural.
QString piecesText(double qty) {
    return numberText(piecesValue(qty)) +
           (qty == 1 ? QStringLiteral(" piece") : QStringLiteral(" pieces"));
}

// simplified() removes the double or trailing spaces that an empty size or colour would leave in
// the joined text.
QString itemName(const Record& item) {
    return (textField(item, "name") + QLatin1Char(' ') + textField(item, "size") +
            QLatin1Char(' ') + textField(item, "color"))
        .simplified();
}

// Gives none alike for a record that is not an object, a missing field and a value that is no
// whole number, so callers need one check for all three.
std::optional<std::int64_t> keyOf(const Record& record, const char* field) {
    if (!record.is_object()) return std::nullopt;
    const auto it = record.find(field);
    return it == record.end() ? std::nullopt : wholeNumber(*it);
}

// Returns a reference, either into the record itself or to the shared empty array, so the record
// must outlive its use. A bill or note without an `items` array behaves as one without lines.
const Record& itemsOf(const Record& record) {
    static const Record none = Record::array();
    if (!record.is_object()) return none;
    const auto it = record.find("items");
    return it != record.end() && it->is_array() ? *it : none;
}

// The notes against the bill with this key among those that carry its number: the index of
// `invoiceNo` finds them without reading the other notes.
std::vector<Record> storedNotesOf(std::int64_t saleId, const std::string& invoiceNo) {
    std::vector<Record> notes =
        all(creditNotes, Filter::equals("invoiceNo", invoiceNo), {{"createdAt", true}});
    // The number only narrows the search; the key decides. A note without a readable `saleId`
    // compares as none and is dropped too.
    std::erase_if(notes, [&](const Record& note) { return keyOf(note, "saleId") != saleId; });
    return notes;
}

// What the notes have taken back of one line of the bill so far.
struct Taken {
    // Sums over all notes that touch the line: pieces, and the money already credited, which
    // returnedLine subtracts for the last pieces.
    double qty = 0, taxable = 0, tax = 0;
    QStringList numbers;
};

// Keyed by the line's index in the bill's `items`, the `line` that returnedLine writes into each
// note. Lines that no note touches have no entry, so callers treat a missing key as nothing
// returned.
std::map<std::size_t, Taken> takenByLine(std::int64_t saleId, const std::vector<Record>& notes) {
    std::map<std::size_t, Taken> taken;
    for (const Record& note : notes) {
        // overReturns passes on whatever notes its caller gives it, so those of other bills are
        // skipped here.
        if (keyOf(note, "saleId") != saleId) continue;
        for (const Record& item : itemsOf(note)) {
            const auto line = keyOf(item, "line");
            // A negative index has to go before the cast below, which would turn it into a huge
            // unsigned one.
            if (!line || *line < 0) continue;
            Taken& t = taken[static_cast<std::size_t>(*line)];
            t.qty += numberField(item, "qty");
            t.taxable += numberField(item, "taxable");
            t.tax += numberField(item, "tax");
            const QString number = textField(note, "creditNoteNo");
            // A note with two items for the same line is listed once; the numbers keep the order
            // in which the notes came.
            if (!t.numbers.contains(number)) t.numbers << number;
        }
    }
    return taken;
}

// The note's line for `qty` pieces of the bill's line, after what earlier notes took of it.
Record returnedLine(const Record& sold, std::size_t line, double qty, const Taken& before) {
    Record out = Record::object();
    for (const char* field : copiedFields)
        if (const auto it = sold.find(field); it != sold.end()) out[field] = *it;
    // This index ties the returned line to the bill's line; takenByLine counts earlier returns by
    // it.
    out["line"] = static_cast<std::int64_t>(line);
    out["qty"] = piecesValue(qty);
    const double soldQty = numberField(sold, "qty");
    const double lineTaxable = numberField(sold, "taxable");
    const double lineTax = numberField(sold, "tax");
    double taxable = 0, tax = 0;
    // Also takes a sold line of 0 pieces, since qty is above 0 here, so the division in the other
    // branch has a divisor above 0.
    if (before.qty + qty >= soldQty) {
        // The last pieces take the rest, so that the notes of a line add up to it exactly.
        taxable = gst::r2(lineTaxable - before.taxable);
        // For 3 pieces with taxable 100.00 and tax 5.00 at 5 percent, returned one at a time, the
        // first two notes take 33.33 and 1.67 each, and the last takes the remaining 33.34 and
        // 1.66.
        tax = gst::r2(lineTax - before.tax);
    } else {
        taxable = gst::r2(lineTaxable * qty / soldQty);
        // As the bill computed the tax of its line: the rate percent of the taxable, in paise.
        tax = std::round(numberField(sold, "gstRate") * taxable / 100 * 100) / 100;
    }
    out["taxable"] = taxable;
    out["tax"] = tax;
    out["total"] = gst::r2(taxable + tax);
    return out;
}

}  // namespace

// saveCreditNote accepts a reason only when it matches one of these texts exactly, so a reworded
// entry changes what can be saved.
const QStringList& returnReasons() {
    static const QStringList reasons{QStringLiteral("Size exchange"), QStringLiteral("Defect"),
                                     QStringLiteral("Other")};
    return reasons;
}

// One list serves two checks: saveCreditNote takes any of these modes, settleRefund all but the
// exchange one.
const QStringList& refundModes() {
    static const QStringList modes{exchangeRefund, QStringLiteral("Cash"), QStringLiteral("UPI"),
                                   QStringLiteral("Card"), QStringLiteral("Credit")};
    return modes;
}

// A bill without a key can have no notes against it, so its lines come back with nothing returned
// instead of an error. Lines without pieces left are included too.
std::vector<ReturnableLine> returnableLines(const Record& sale) {
    const auto saleId = keyOf(sale, "id");
    const auto taken =
        saleId ? takenByLine(*saleId, creditNotesOf(sale)) : std::map<std::size_t, Taken>{};
    std::vector<ReturnableLine> lines;
    const Record& items = itemsOf(sale);
    for (std::size_t i = 0; i < items.size(); ++i) {
        ReturnableLine line;
        line.line = i;
        line.item = items[i];
        line.sold = numberField(items[i], "qty");
        // May exceed `sold` when two devices returned the same pieces; returnable() then gives 0.
        if (const auto it = taken.find(i); it != taken.end()) line.returned = it->second.qty;
        lines.push_back(std::move(line));
    }
    return lines;
}

namespace {

// The picks with pieces, in the order of the bill; a line picked twice is a programming error.
std::vector<ReturnPick> wantedOf(const std::vector<ReturnPick>& picks) {
    std::vector<ReturnPick> wanted;
    for (const ReturnPick& pick : picks)
        if (pick.qty > 0) wanted.push_back(pick);
    // Sorting puts the note's lines in the order of the bill and brings picks of the same line
    // next to each other for the check below.
    std::sort(wanted.begin(), wanted.end(),
              [](const ReturnPick& a, const ReturnPick& b) { return a.line < b.line; });
    // figuresOf counts only stored notes as taken, so two picks of one line would each be measured
    // against the same remaining pieces and could together exceed them.
    for (std::size_t i = 1; i < wanted.size(); ++i)
        if (wanted[i].line == wanted[i - 1].line)
            throw std::logic_error("credit note: a line picked twice");
    return wanted;
}

// `items` and the bill figures of a note for the picks, after what the bill's other notes took.
Record figuresOf(const Record& sale, std::int64_t saleId, const std::vector<ReturnPick>& wanted) {
    // The notes are read again on each call, so a preview and the save that follows may differ if
    // a note was stored in between.
    const auto taken =
        takenByLine(saleId, storedNotesOf(saleId, utf8(textField(sale, "invoiceNo"))));
    const Record& items = itemsOf(sale);
    Record lines = Record::array();
    for (const ReturnPick& pick : wanted) {
        // Checked before the index is used, as the picks come from the caller and may not fit the
        // bill.
        if (pick.line >= items.size()) throw std::logic_error("credit note: no such line");
        const Record& item = items[pick.line];
        const auto t = taken.find(pick.line);
        const Taken before = t == taken.end() ? Taken{} : t->second;
        // Held at 0 because notes from two devices can add up to more than was sold: 2 sold and 3
        // returned leaves 0, not -1.
        const double left = std::max(0.0, numberField(item, "qty") - before.qty);
        // With 3 sold and 2 already returned, a pick of 2 fails with "Only 1 piece of ..."; with
        // all 3 returned the other message is used.
        if (pick.qty > left)
            throw UserError(left <= 0 ? QStringLiteral("All pieces of ") + itemName(item) +
                                            QStringLiteral(" have already been returned")
                                      : QStringLiteral("Only ") + piecesText(left) +
                                            QStringLiteral(" of ") + itemName(item) +
                                            QStringLiteral(" can still be returned"));
        lines.push_back(returnedLine(item, pick.line, pick.qty, before));
    }
    // The figures must be computed before the lines are moved into `out` below. A bill without
    // `interState` counts as one within the state.
    Record out = gst::calcBill(lines, sale.value("interState", false) == true);
    out["items"] = std::move(lines);
    return out;
}

}  // namespace

// Works from the bill as the caller holds it and stores nothing. The save reads the bill again, so
// its figures are the ones that count.
Record previewCreditNote(const Record& sale, const std::vector<ReturnPick>& picks) {
    const auto saleId = keyOf(sale, "id");
    if (!saleId) throw std::logic_error("previewCreditNote: a bill without its key");
    return figuresOf(sale, *saleId, wantedOf(picks));
}

// The choices are checked before the transaction starts, so an incomplete dialog is refused
// without touching the store. UserError is for what the user can correct, logic_error for a wrong
// call.
Record saveCreditNote(const Record& sale, const std::vector<ReturnPick>& picks,
                      const QString& reason, const QString& refundMode) {
    const std::vector<ReturnPick> wanted = wantedOf(picks);
    if (wanted.empty()) throw UserError(QStringLiteral("Choose what comes back"));
    if (!returnReasons().contains(reason)) throw UserError(QStringLiteral("Choose a reason"));
    if (!refundModes().contains(refundMode))
        throw UserError(QStringLiteral("Choose how the money goes back"));
    const auto saleId = keyOf(sale, "id");
    if (!saleId) throw std::logic_error("saveCreditNote: a bill without its key");
    Record note;
    const std::int64_t key = transaction([&](Txn& txn) {
        // The caller's copy supplies just the key. Lines, customer and inter-state choice are
        // taken from the bill as stored now, and a bill deleted meanwhile is refused.
        const auto stored = txn.get(sales, Key{*saleId});
        if (!stored || !stored->is_object())
            throw UserError(QStringLiteral("This bill is no longer stored"));
        // Counted inside the transaction: transactions are serial, so no other return of these
        // pieces can come between this count and the note.
        Record figures = figuresOf(*stored, *saleId, wanted);

        const QDateTime now = Clock::now();
        note = mapWithRoom(20 + figures.size());
        // The number is drawn after figuresOf has accepted the picks, and in the same transaction
        // as the note that carries it.
        note["creditNoteNo"] = utf8(nextNumber(txn, creditNotes, "creditNoteNo", "creditNote",
                                               invoiceLead("CN-", device())));
        note["date"] = dayKey(now.date());
        note["createdAt"] = utf8(Clock::iso(now));
        note["invoiceNo"] = stored->value("invoiceNo", Record(""));
        note["invoiceDate"] = stored->value("date", Record(""));
        note["saleId"] = *saleId;
        for (const char* field : {"customerName", "customerPhone", "customerGstin"})
            note[field] = stored->value(field, Record(""));
        note["reason"] = utf8(reason);
        note["interState"] = stored->value("interState", false) == true;
        note["items"] = std::move(figures["items"]);
        // The items were moved out above, so the emptied entry must go; otherwise the loop below
        // would copy it over the note's own `items`.
        figures.erase("items");
        for (auto it = figures.begin(); it != figures.end(); ++it)
            note[it.key()] = it.value();
        note["refundMode"] = utf8(refundMode);
        const auto& user = Auth::user();
        // Without a signed-in user the field is still written, as null.
        note["createdBy"] = user ? user->value("username", Record()) : Record();

        // Stock and note change in one transaction, so pieces do not come back without a note that
        // accounts for them. deleteCreditNote undoes this with -1.
        changeStockOfLines(txn, note["items"], +1);
        // No key is passed, so the note is stored as a new record and the key it receives becomes
        // the result of the transaction.
        return put(txn, creditNotes, std::nullopt, note);
    });
    // Set on the returned copy after storing; settleRefund and deleteCreditNote need it to find
    // the note again.
    note["id"] = key;
    return note;
}

std::vector<Record> creditNotesOf(const Record& sale) {
    const auto saleId = keyOf(sale, "id");
    if (!saleId) return {};
    return storedNotesOf(*saleId, utf8(textField(sale, "invoiceNo")));
}

// The object check comes first, so a null record is not a refund due. Otherwise this is the exact
// opposite of cannotSpend, which keeps the two answers in step.
bool refundDue(const Record& note) {
    return note.is_object() && !cannotSpend(note);
}

// Use by a bill is tested first, because a spent note still has refund mode "Exchange" and the
// mode alone would not rule it out.
std::optional<QString> cannotSpend(const Record& note) {
    const QString number = textField(note, "creditNoteNo");
    if (const QString bill = textField(note, "usedBy"); !bill.isEmpty())
        return QStringLiteral("Credit note ") + number +
               QStringLiteral(" is already used by bill ") + bill;
    if (textField(note, "refundMode") != exchangeRefund)
        return QStringLiteral("Credit note ") + number + QStringLiteral(" was refunded in ") +
               textField(note, "refundMode");
    return std::nullopt;
}

Record settleRefund(const Record& note, const QString& mode) {
    // "Exchange" is among refundModes() but pays nothing out, so it is refused separately.
    if (mode == exchangeRefund || !refundModes().contains(mode))
        throw UserError(QStringLiteral("Choose how the money goes back"));
    const auto id = keyOf(note, "id");
    if (!id) throw std::logic_error("settleRefund: a credit note without its key");
    Record settled = transaction([&](Txn& txn) {
        auto current = txn.get(creditNotes, Key{*id});
        if (!current || !current->is_object())
            throw UserError(QStringLiteral("This credit note is no longer stored"));
        // Judged on the note as read inside the transaction, not on the caller's copy, which may
        // be older than a bill that spent it. Once the mode below is stored, cannotSpend refuses
        // the note, so it can be neither paid out twice nor spent.
        if (const auto why = cannotSpend(*current)) throw UserError(*why);
        (*current)["refundMode"] = utf8(mode);
        (*current)["refundedAt"] = utf8(Clock::iso(Clock::now()));
        // Written back under its own key, replacing the note. No stock moves, as the pieces came
        // back when the note was made.
        put(txn, creditNotes, *id, *current);
        return *current;
    });
    settled["id"] = *id;
    return settled;
}

void deleteCreditNote(const Record& note) {
    // The -1 reverses the +1 of saveCreditNote. The check blocks a spent note because the exchange
    // bill counts its value as a payment; deleting that bill clears `usedBy` through
    // _releaseCreditNote, after which the note can go.
    _deleteMovingStock(creditNotes, note, -1, [](Txn&, const Record& current) {
        if (const QString bill = textField(current, "usedBy"); !bill.isEmpty())
            throw UserError(QStringLiteral("Credit note ") + textField(current, "creditNoteNo") +
                            QStringLiteral(" is used by bill ") + bill +
                            QStringLiteral(". Delete that bill first."));
    });
}

QString OverReturn::text() const {
    // `line` counts from 0, so 1 is added for the reader.
    return QStringLiteral("Bill ") + invoiceNo + QStringLiteral(" line ") +
           QString::number(line + 1) + QStringLiteral(" (") + itemName + QStringLiteral("): ") +
           piecesText(returned) + QStringLiteral(" returned of ") + numberText(piecesValue(sold)) +
           QStringLiteral(" sold, on ") + creditNoteNos.join(QStringLiteral(", "));
}

std::vector<OverReturn> overReturns(const Record& sale, const std::vector<Record>& notes) {
    std::vector<OverReturn> out;
    const auto saleId = keyOf(sale, "id");
    if (!saleId) return out;
    const Record& items = itemsOf(sale);
    // The map is ordered by its key, so the results follow the order of the bill's lines.
    for (const auto& [line, taken] : takenByLine(*saleId, notes)) {
        // A note may name a line the bill does not have. It counts as 0 sold, so any pieces
        // returned on it are reported, with an empty item name.
        const double sold = line < items.size() ? numberField(items[line], "qty") : 0;
        // Returning exactly what was sold is a full return, not an excess.
        if (taken.qty <= sold) continue;
        OverReturn over;
        over.saleId = *saleId;
        over.invoiceNo = textField(sale, "invoiceNo");
        over.line = line;
        over.itemName = line < items.size() ? itemName(items[line]) : QString();
        over.sold = sold;
        over.returned = taken.qty;
        over.creditNoteNos = taken.numbers;
        out.push_back(std::move(over));
    }
    return out;
}

std::vector<OverReturn> overReturns(const Record& sale) {
    return overReturns(sale, creditNotesOf(sale));
}

void _useCreditNote(Txn& txn, const Record& sale, std::int64_t saleKey) {
    const auto noteId = keyOf(sale, "creditNoteId");
    // A bill without a usable `creditNoteId` and a note that has gone end in the same error, named
    // by the number the bill carries.
    auto note = noteId ? txn.get(creditNotes, Key{*noteId}) : std::nullopt;
    if (!note || !note->is_object())
        throw UserError(QStringLiteral("Credit note ") + textField(sale, "creditNoteNo") +
                        QStringLiteral(" is no longer stored"));
    if (const auto why = cannotSpend(*note)) throw UserError(*why);
    // The bill's first payment line must be what the note is worth, as it stands now.
    const Record payments = sale.value("payments", Record::array());
    // NaN equals nothing, so a bill without payment lines fails the comparison below just like one
    // with a wrong amount.
    const double paid = payments.is_array() && !payments.empty()
                            ? numberField(payments[0], "amount")
                            : std::nan("");
    if (!(paid == numberField(*note, "grandTotal")))
        throw UserError(QStringLiteral("Credit note ") + textField(*note, "creditNoteNo") +
                        QStringLiteral(" has changed. Open the exchange again."));
    (*note)["usedBy"] = sale.value("invoiceNo", Record(""));
    (*note)["usedBySaleId"] = saleKey;
    // Both fields are written together: `usedBy` is what cannotSpend reads and shows,
    // `usedBySaleId` is what _releaseCreditNote matches.
    put(txn, creditNotes, *noteId, std::move(*note));
}

void _releaseCreditNote(Txn& txn, const Record& sale) {
    const auto noteId = keyOf(sale, "creditNoteId");
    const auto saleId = keyOf(sale, "id");
    // Unlike _useCreditNote, this returns quietly, so a bill without a credit note, or one whose
    // note has gone, does not stop on an error here.
    if (!noteId || !saleId) return;
    auto note = txn.get(creditNotes, Key{*noteId});
    // Only the bill recorded on the note may free it. If the note names bill 9, deleting bill 8
    // that also carries its key leaves it spent.
    if (!note || !note->is_object() || keyOf(*note, "usedBySaleId") != saleId) return;
    // The refund mode was left at "Exchange" when the note was spent, so removing these two fields
    // is enough to make it due again.
    note->erase("usedBy");
    note->erase("usedBySaleId");
    put(txn, creditNotes, *noteId, std::move(*note));
}

}  // namespace Db
