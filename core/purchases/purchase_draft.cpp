// The new-purchase screen's logic.
#include "purchases/purchase_draft.h"

#include "clock.h"
#include "errors.h"
#include "number_input.h"
#include "purchases/purchases.h"
#include "sales/gst.h"
#include "stock/products.h"
#include "store/db.h"
#include "ui_text.h"
#include "users/auth.h"

// Collects the lines of a purchase bill and stores them once. A variant, usually from scanned(),
// gives the dialog its starting texts through itemForm(), and addItem() turns the edited texts
// into a line whose amounts are already worked out. record() sums those amounts, and save() passes
// the result to Db::savePurchase(), which also moves the stock.
PurchaseDraft::PurchaseDraft() : date(Clock::today()) {}

// Starts with 1 piece, the variant's present purchase price and 5 percent GST. The variant must
// carry its product under "product", as scanned() returns it, or the title lacks the name.
PurchaseDraft::ItemForm PurchaseDraft::itemForm(const Record& variant) {
    const Record product = variant.value("product", Record::object());
    return ItemForm{textField(product, "name") + QLatin1Char(' ') + textField(variant, "size") +
                        QLatin1Char(' ') + textField(variant, "color"),
                    QStringLiteral("1"), numberText(variant.value("purchasePrice", Record())),
                    QStringLiteral("5")};
}

Record PurchaseDraft::scanned(const QString& code) {
    auto variant = Db::variantByBarcode(code);
    const auto productId =
        variant ? wholeNumber(variant->value("productId", Record())) : std::nullopt;
    // A variant whose product has gone has nothing to name the line by: refused the same way.
    const auto product = productId ? Db::get(Db::products, *productId) : std::nullopt;
    // A product can only be found through a variant, so past this test the variant is known to
    // exist and may be dereferenced.
    if (!product) throw UserError(QStringLiteral("Barcode not found. Create a new product first."));
    (*variant)["product"] = *product;
    return *variant;
}

bool PurchaseDraft::addItem(const Record& variant, const QString& pieces, const QString& rate,
                            const QString& gstRate) {
    const double qty = ui::typedOrZero(pieces);
    if (qty <= 0) return false;
    m_lines.push_back(
        Db::purchaseLine(variant, qty, ui::typedOrZero(rate), ui::typedOrZero(gstRate)));
    return true;
}

void PurchaseDraft::removeLine(std::size_t index) {
    // An index past the end is ignored, so a late click on a line already removed does no harm.
    if (index < m_lines.size()) m_lines.erase(m_lines.begin() + static_cast<std::ptrdiff_t>(index));
}

double PurchaseDraft::linesTotal() const {
    double sum = 0;
    for (const Record& line : m_lines)
        sum += numberField(line, "total");
    return sum;
}

Record PurchaseDraft::record() const {
    double taxable = 0, tax = 0;
    // The lines' amounts are already rounded, so the bill adds those instead of working out tax
    // again on the sum. Lines of 500 + 25 and 200 + 10 give taxable 700, tax 35 and total 735.
    for (const Record& line : m_lines) {
        taxable += numberField(line, "taxable");
        tax += numberField(line, "tax");
    }
    Record p = Record::object();
    p["date"] = Db::dayKey(date);
    // Without a chosen supplier the id is null and the name empty.
    p["supplierId"] = supplier ? supplier->value("id", Record()) : Record();
    p["supplierName"] = supplier ? utf8(textField(*supplier, "name")) : std::string();
    p["billNo"] = utf8(billNo.trimmed());
    p["items"] = Record(m_lines);
    p["taxable"] = gst::r2(taxable);
    p["tax"] = gst::r2(tax);
    p["total"] = gst::r2(taxable + tax);
    p["paid"] = ui::typedOrZero(paid);
    p["note"] = utf8(note.trimmed());
    const auto& user = Auth::user();
    p["createdBy"] = user ? user->value("username", Record()) : Record();
    return p;
}

std::optional<QString> PurchaseDraft::save() {
    if (m_lines.empty()) return QStringLiteral("Add an item");
    // Reports success, as the purchase is already stored; storing it twice would add the pieces to
    // stock twice.
    if (m_saved) return std::nullopt;
    Db::savePurchase(record());
    // Set only after the store call returned, so a save that threw can be tried again.
    m_saved = true;
    return std::nullopt;
}
