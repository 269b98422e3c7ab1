// The new-bill screen's logic.
#include "sales/bill_draft.h"

#include <algorithm>

#include "clock.h"
#include "errors.h"
#include "sales/credit_notes.h"
#include "sales/gst.h"
#include "sales/sales.h"
#include "stock/products.h"
#include "store/db.h"
#include "store/map_room.h"
#include "ui_text.h"
#include "users/auth.h"

namespace {

// Holds the lines of a bill while it is being made and turns them into a stored sale. Lines enter
// through addVariant(), directly or by way of a barcode or starting lines, and keep only what was
// entered or copied from the stock. Tax figures are worked out afresh from them each time the
// screen or save() needs them, so an edit leaves no stale amounts. A credit note, if set, adds a
// payments list to the sale. A draft stores one sale at most: after a success, save() does nothing
// more.
Record fieldOr(const Record& record, const char* field, const Record& fallback) {
    if (!record.is_object()) return fallback;
    const auto it = record.find(field);
    // A stored null counts as missing, so a variant with a null salePrice is priced at 0.0 rather
    // than null.
    return it == record.end() || it->is_null() ? fallback : *it;
}

// Returns a copy with the figures added and leaves the line itself alone. A missing productGst is
// passed on as -1, the same value addVariant() stores for a product without a rate.
Record computed(const Record& line) {
    const Record figures =
        gst::calcLine(numberField(line, "discountPct"), numberField(line, "price"),
                      numberField(line, "productGst", -1), numberField(line, "qty"));
    Record out = copyWithRoom(line, figures.size());
    for (auto it = figures.begin(); it != figures.end(); ++it)
        out[it.key()] = it.value();
    return out;
}

}  // namespace

BillDraft::BillDraft(QString name, QString phone)
    : customerName(std::move(name)), customerPhone(std::move(phone)) {}

std::vector<Record> BillDraft::lines() const {
    std::vector<Record> out;
    out.reserve(m_lines.size());
    for (const Record& line : m_lines)
        out.push_back(computed(line));
    return out;
}

Record BillDraft::totals() const {
    return view().totals;
}

BillDraft::View BillDraft::view() const {
    View v{lines(), Record()};
    // Totals come from the very lines being returned, so the amounts on screen and the sum below
    // them belong together. Needing both, call this once instead of lines() and totals(), which
    // would work out the lines twice.
    v.totals = gst::calcBill(v.lines, interState);
    return v;
}

std::optional<QString> BillDraft::addVariant(const Record& variant, const Record& qty) {
    const Record product = fieldOr(variant, "product", Record::object());
    const Record variantId = fieldOr(variant, "id", Record());
    // One line per variant: adding the same one again raises the quantity of its line.
    auto line = std::find_if(m_lines.begin(), m_lines.end(),
                             [&](const Record& l) { return l["variantId"] == variantId; });
    if (line != m_lines.end()) {
        // Rate and discount stay as they were set on the line.
        (*line)["qty"] = addNumbers((*line)["qty"], qty);
    } else {
        Record l = Record::object();
        l["variantId"] = variantId;
        // Takes the product's own id, then the variant's productId, and null when neither is
        // there.
        l["productId"] = fieldOr(product, "id", fieldOr(variant, "productId", Record()));
        l["name"] = fieldOr(product, "name", "");
        l["size"] = fieldOr(variant, "size", Record());
        l["color"] = fieldOr(variant, "color", Record());
        l["hsn"] = fieldOr(product, "hsn", Record());
        l["barcode"] = fieldOr(variant, "barcode", "");
        l["qty"] = qty;
        l["price"] = fieldOr(variant, "salePrice", 0.0);
        l["discountPct"] = 0;
        l["productGst"] = fieldOr(product, "gst", -1);
        l["costPrice"] = fieldOr(variant, "purchasePrice", 0.0);
        // The stock at the time the line was first added, kept for the draft only; save() removes
        // it.
        l["stock"] = fieldOr(variant, "qty", 0);
        m_lines.push_back(std::move(l));
    }
    // Checked on every add, with the stock of the variant as given now.
    if (numberField(variant, "qty") <= 0)
        return QStringLiteral("Note: \"") + textField(product, "name") +
               QStringLiteral("\" has 0 stock");
    return std::nullopt;
}

std::vector<QString> BillDraft::addStartingLines(const std::vector<Cart::Line>& start) {
    std::vector<QString> warnings;
    for (const Cart::Line& pair : start)
        if (auto warning = addVariant(pair.variant, pair.qty)) warnings.push_back(*warning);
    return warnings;
}

std::optional<QString> BillDraft::addByBarcode(const QString& text) {
    // An empty scan adds nothing and gives no message.
    if (text.trimmed().isEmpty()) return std::nullopt;
    auto variant = Db::variantByBarcode(text);
    if (!variant)
        return QStringLiteral("Barcode \"") + text + QStringLiteral("\" not found in stock");
    const auto productId = wholeNumber(variant->value("productId", Record()));
    const auto product = productId ? Db::get(Db::products, *productId) : std::nullopt;
    if (!product) return std::nullopt;
    (*variant)["product"] = *product;
    // Each scan adds one piece, so scanning the same code twice gives one line with quantity 2.
    return addVariant(*variant, 1);
}

void BillDraft::removeButton(std::size_t index) {
    if (index >= m_lines.size()) return;
    Record& line = m_lines[index];
    // Quantity 3 becomes 2, while a line at 1 or less is removed, so the button never leaves a
    // line at 0.
    if (numberField(line, "qty") > 1)
        line["qty"] = addNumbers(line["qty"], -1);
    else
        removeLine(index);
}

void BillDraft::removeLine(std::size_t index) {
    if (index < m_lines.size()) m_lines.erase(m_lines.begin() + static_cast<std::ptrdiff_t>(index));
}

BillDraft::EditTexts BillDraft::editTexts(std::size_t index) const {
    if (index >= m_lines.size()) return {};
    // addVariant() sets all three fields on every line it creates; reading them with [] from a
    // const record depends on that.
    const Record& line = m_lines[index];
    return {numberText(line["qty"]), numberText(line["price"]), numberText(line["discountPct"])};
}

void BillDraft::editLine(std::size_t index, const QString& qty, const QString& rate,
                         const QString& discount) {
    if (index >= m_lines.size()) return;
    Record& line = m_lines[index];
    const double pieces = ui::numOf(qty);
    // A quantity of 0 or less becomes 1: editing never removes a line, which is left to
    // removeLine() and removeButton().
    line["qty"] = pieces > 0 ? Record(pieces) : Record(1);
    line["price"] = ui::numOf(rate);
    // Kept between 0 and 100 percent: 120 becomes 100 and -5 becomes 0.
    line["discountPct"] = std::clamp(ui::numOf(discount), 0.0, 100.0);
}

void BillDraft::setCreditNote(const Record& note) {
    // Checked before anything is assigned, so a refused note leaves the draft as it was, including
    // a note set earlier.
    if (const auto why = Db::cannotSpend(note)) throw UserError(*why);
    m_creditNote = note;
    // The note's customer details fill only blank fields; what was typed at the counter stays.
    if (customerName.trimmed().isEmpty()) customerName = textField(note, "customerName");
    if (customerPhone.trimmed().isEmpty()) customerPhone = textField(note, "customerPhone");
    if (customerGstin.trimmed().isEmpty()) customerGstin = textField(note, "customerGstin");
}

// What is left to pay: a total of 1000 with a note of 300 leaves 700. Without a note it is the
// whole total.
double BillDraft::balance(const Record& totals) const {
    const double total = numberField(totals, "grandTotal");
    return m_creditNote ? gst::r2(total - numberField(*m_creditNote, "grandTotal")) : total;
}

// Empty without a credit note. With one there are two entries, the note's amount and the balance
// in the chosen mode: 300 and 700 for a total of 1000.
Record BillDraft::payments(const Record& totals) const {
    Record lines = Record::array();
    if (!m_creditNote) return lines;
    lines.push_back(
        Record{{"mode", "Credit note " + utf8(textField(*m_creditNote, "creditNoteNo"))},
               {"amount", fieldOr(*m_creditNote, "grandTotal", 0.0)}});
    lines.push_back(Record{{"mode", utf8(paymentMode)}, {"amount", balance(totals)}});
    return lines;
}

std::optional<Record> BillDraft::save() {
    if (m_lines.empty()) throw UserError(QStringLiteral("Add an item first"));
    // The flag stays set after a successful save, so a second press gets the empty result and
    // stores no second sale.
    if (m_saving) return std::nullopt;
    m_saving = true;

    Record items = Record::array();
    // lines() returns fresh copies, so dropping "stock" and moving them away leaves the draft's
    // own lines whole for another try after a failure.
    for (Record& line : lines()) {
        line.erase("stock");
        items.push_back(std::move(line));
    }
    // Has to be worked out before the items are moved into the sale, which leaves them unusable.
    const Record figures = gst::calcBill(items, interState);
    // Room for every member, the store's number and key included: a map that grows copies all
    // it holds, the lines too.
    Record sale = mapWithRoom(14 + figures.size());
    // One reading of the clock, so the day and the moment never straddle midnight.
    const QDateTime now = Clock::now();
    sale["date"] = Db::dayKey(now.date());
    sale["createdAt"] = utf8(Clock::iso(now));
    sale["customerName"] = utf8(customerName.trimmed());
    sale["customerPhone"] = utf8(customerPhone.trimmed());
    sale["customerGstin"] = utf8(customerGstin.trimmed().toUpper());
    sale["paymentMode"] = utf8(paymentMode);
    sale["interState"] = interState;
    sale["items"] = std::move(items);
    // The bill's figures go in at the top level of the sale, beside the customer and the items.
    for (auto it = figures.begin(); it != figures.end(); ++it)
        sale[it.key()] = it.value();
    const auto& user = Auth::user();
    sale["createdBy"] = user ? fieldOr(*user, "username", Record()) : Record();
    // Only a sale paid partly by a note carries these fields; others have just paymentMode.
    if (m_creditNote) {
        sale["creditNoteNo"] = fieldOr(*m_creditNote, "creditNoteNo", "");
        sale["creditNoteId"] = fieldOr(*m_creditNote, "id", Record());
        sale["payments"] = payments(figures);
    }
    try {
        return Db::saveSale(std::move(sale));
    } catch (...) {
        // Nothing was stored: the counter must be able to try again with the same lines.
        m_saving = false;
        throw;
    }
}
