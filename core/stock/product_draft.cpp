// The product editor's logic.
#include "stock/product_draft.h"

#include <cmath>
#include <set>

#include "stock/products.h"
#include "store/db.h"
#include "store/settings.h"
#include "ui_text.h"

namespace {

// Holds a product and its variants as editable text and stores them together. The constructor
// loads the stored values; addRow, generateRows and removeRow then change only the rows in memory,
// and save checks the form and writes everything in one transaction. A key on the product or on a
// row marks it as already stored, and save fills in the missing keys once the transaction is
// through.
QStringList pieces(const QString& text) {
    QStringList kept;
    for (const QString& piece : text.split(QLatin1Char(',')))
        if (!piece.trimmed().isEmpty()) kept << piece.trimmed();
    // One empty piece stands for "none given", so generateRows still has something to combine:
    // sizes "S, M" without colours give two rows.
    if (kept.isEmpty()) kept << QString();
    return kept;
}

}  // namespace

ProductDraft::Row ProductDraft::Row::from(const Record& variant) {
    Row row;
    // Without an id the key stays empty, which makes save store the row as a new variant.
    if (variant.contains("id")) row.key = wholeNumber(variant["id"]);
    row.size = textField(variant, "size");
    row.color = textField(variant, "color");
    row.barcode = textField(variant, "barcode");
    row.purchase = numberText(variant.value("purchasePrice", Record()));
    row.mrp = numberText(variant.value("salePrice", Record()));
    const Record qty = variant.value("qty", Record());
    row.stock = qty.is_null() ? QStringLiteral("0") : numberText(qty);
    return row;
}

const std::vector<ProductDraft::GstChoice>& ProductDraft::gstChoices() {
    static const std::vector<GstChoice> choices{
        {"Auto (clothing rule)", -1}, {"0%", 0}, {"5%", 5}, {"12%", 12}, {"18%", 18}, {"28%", 28}};
    return choices;
}

ProductDraft::ProductDraft(std::optional<Record> product) {
    const Record p = product && product->is_object() ? *product : Record::object();
    if (product) m_key = wholeNumber(p.value("id", Record()));
    name = textField(p, "name");
    category = textField(p, "category");
    brand = textField(p, "brand");
    const auto storedHsn = p.find("hsn");
    // Only a missing or null code falls back to the default; one stored as empty text stays empty.
    hsn = storedHsn != p.end() && !storedHsn->is_null() ? textOf(*storedHsn)
                                                        : textField(Db::settings(), "defaultHsn");
    // A rate that arrived through import or sync may be anything; only a sane one is taken.
    if (const auto rate = p.find("gst"); rate != p.end() && rate->is_number())
        if (const double g = rate->get<double>(); std::fabs(g) < 1e6) m_gst = static_cast<int>(g);
    if (const auto stored = p.find("photo"); stored != p.end() && stored->is_string())
        photo = textOf(*stored);
    // A new product has no key and so no variants to look for.
    if (m_key)
        for (const Record& v : Db::all(Db::variants, Db::Filter::equals("productId", *m_key)))
            rows.push_back(Row::from(v));
}

std::optional<std::size_t> ProductDraft::gstChoiceIndex() const {
    const auto& choices = gstChoices();
    for (std::size_t i = 0; i < choices.size(); ++i)
        if (choices[i].value == m_gst) return i;
    // A stored rate outside the choices, such as 3, has no index; m_gst still holds it, and
    // productRecord writes it back.
    return std::nullopt;
}

void ProductDraft::removeRow(std::size_t index) {
    if (index >= rows.size()) return;
    // Only a stored variant is noted for removal, and it stays in the store until save; a row
    // never saved just disappears.
    if (rows[index].key) m_removed.push_back(*rows[index].key);
    rows.erase(rows.begin() + static_cast<std::ptrdiff_t>(index));
}

void ProductDraft::addRow() {
    Record blank = Record::object();
    blank["qty"] = 0;
    // Going through Row::from gives a blank row the same texts as a loaded one.
    rows.push_back(Row::from(blank));
}

void ProductDraft::generateRows() {
    for (const QString& size : pieces(sizes)) {
        for (const QString& color : pieces(colors)) {
            // Rows added earlier in this run count too, so "S, S" gives one row. With S/Red
            // present, sizes "S, M" and colours "Red, Blue" add three rows.
            const bool held = std::any_of(rows.begin(), rows.end(), [&](const Row& r) {
                return r.size == size && r.color == color;
            });
            if (held) continue;
            Row row;
            row.size = size;
            row.color = color;
            row.purchase = purchaseRate;
            row.mrp = saleRate;
            row.stock = stockEach.isEmpty() ? QStringLiteral("0") : stockEach;
            rows.push_back(std::move(row));
        }
    }
}

Record ProductDraft::productRecord() const {
    Record p = Record::object();
    p["name"] = utf8(name.trimmed());
    p["category"] = utf8(category.trimmed());
    p["brand"] = utf8(brand.trimmed());
    p["hsn"] = utf8(hsn.trimmed());
    p["gst"] = m_gst;
    if (photo && !photo->isEmpty()) p["photo"] = utf8(*photo);
    return p;
}

std::optional<QString> ProductDraft::save() {
    if (name.trimmed().isEmpty()) return QStringLiteral("Enter the product name");
    // Asked of new products only; a stored one can be saved without a photo.
    if (isNew() && (!photo || photo->isEmpty())) return QStringLiteral("Add a product photo");
    // At least one row comes out of this, so a product is not saved without a variant.
    if (rows.empty()) generateRows();

    // Catches a code shared by two rows of the form, which the store lookup can't see while
    // neither is stored.
    std::set<QString> met;
    for (const Row& row : rows) {
        const QString code = row.barcode.trimmed();
        if (code.isEmpty()) continue;
        if (!met.insert(code).second)
            return QStringLiteral("Barcode ") + code + QStringLiteral(" is entered twice");
        // A removed row's variant is still stored until this save, so its code is still taken.
        const auto found = Db::variantByBarcode(code);
        // A row may keep the code its own variant holds; for a new row, whatever is found is a
        // conflict.
        if (found && (!row.key || wholeNumber((*found)["id"]) != *row.key))
            return QStringLiteral("Barcode ") + code + QStringLiteral(" belongs to another item");
    }

    // Collected apart from the rows, so that a failed transaction leaves the form with its old
    // keys and barcodes.
    std::vector<std::int64_t> keys;
    std::vector<QString> codes;
    const std::int64_t productKey = Db::transaction([&](Db::Txn& txn) {
        // The product goes first, because each variant needs its key as productId.
        const std::int64_t key = Db::put(txn, Db::products, m_key, productRecord());
        for (const std::int64_t removed : m_removed)
            Db::remove(txn, Db::variants, removed);
        for (const Row& row : rows) {
            Record v = Record::object();
            v["productId"] = key;
            v["size"] = utf8(row.size.trimmed());
            v["color"] = utf8(row.color.trimmed());
            const QString typed = row.barcode.trimmed();
            // Only a row without a code gets a new barcode, drawn in this transaction.
            codes.push_back(typed.isEmpty() ? Db::newBarcode(txn) : typed);
            v["barcode"] = utf8(codes.back());
            // Typed numbers are decimals: a stock of 5 is stored as 5.0.
            v["purchasePrice"] = ui::numOf(row.purchase);
            v["salePrice"] = ui::numOf(row.mrp);
            v["qty"] = ui::numOf(row.stock);
            keys.push_back(Db::saveVariant(txn, row.key, v));
        }
        return key;
    });
    // The form now stands for what is stored, so saving it again changes nothing.
    m_key = productKey;
    m_removed.clear();
    // The loop above added one key and one code per row in row order, so the indexes match.
    for (std::size_t i = 0; i < rows.size(); ++i) {
        rows[i].key = keys[i];
        rows[i].barcode = codes[i];
    }
    return std::nullopt;
}
