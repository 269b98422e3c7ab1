// The item search: loaded once (and on each sync), filtered in place per keystroke.
#include "sales/variant_picker_state.h"

#include "errors.h"
#include "home/photo_cache.h"
#include "kit/live_reload.h"
#include "kit/shell.h"
#include "ui_text.h"

namespace {

QString orDash(const QString& text) {
    return text.isEmpty() ? QStringLiteral("-") : text;
}

}  // namespace

// Rows and search texts are replaced together, so m_rows and m_haystacks keep the same length and
// order; a position from matching() indexes both.
void VariantRowModel::setRows(std::vector<Db::VariantWithProduct> rows, const QString& search) {
    beginLoad();
    m_rows = std::move(rows);
    m_haystacks.clear();
    m_haystacks.reserve(m_rows.size());
    for (const auto& row : m_rows) {
        const Record& product = *row.product;
        // One lower-cased string per variant, with single spaces between the fields. A query may
        // run across neighbouring fields: "m red" finds size M in color Red, while "red m" does
        // not, because the order is fixed.
        m_haystacks.push_back(
            (textField(product, "name") + QLatin1Char(' ') + textField(product, "category") +
             QLatin1Char(' ') + textField(product, "brand") + QLatin1Char(' ') +
             textField(row.variant, "size") + QLatin1Char(' ') + textField(row.variant, "color") +
             QLatin1Char(' ') + textField(row.variant, "barcode"))
                .toLower());
    }
    endLoad(matching(search));
}

void VariantRowModel::filter(const QString& search) {
    show(matching(search));
}

// Gives positions in m_rows in rising order, so a filtered list keeps the order of the load. An
// empty query keeps every row. The query is not trimmed: a trailing space has to match too.
std::vector<int> VariantRowModel::matching(const QString& search) const {
    const QString query = search.toLower();
    std::vector<int> shown;
    shown.reserve(m_haystacks.size());
    for (std::size_t at = 0; at < m_haystacks.size(); ++at)
        if (query.isEmpty() || m_haystacks[at].contains(query))
            shown.push_back(static_cast<int>(at));
    return shown;
}

QString VariantRowModel::detailLine(const Record& variant) {
    return QStringLiteral("Size: ") + orDash(textField(variant, "size")) +
           QStringLiteral("  Color: ") + orDash(textField(variant, "color")) +
           QStringLiteral("  Stock: ") + numberText(variant.value("qty", Record(0)));
}

// A row counts within the shown subset, and positionAt() turns it into a position in m_rows: with
// positions 2 and 5 shown, row 1 reads m_rows[5]. The 0 for a row outside the list is what pick()
// tests.
int VariantRowModel::variantAt(int row) const {
    if (row < 0 || row >= rowCount()) return 0;
    return static_cast<int>(
        numberField(m_rows[static_cast<std::size_t>(positionAt(row))].variant, "id"));
}

QVariant VariantRowModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid)) return {};
    const auto& row = m_rows[static_cast<std::size_t>(positionAt(index.row()))];
    switch (role) {
        case NameRole:
            return textField(*row.product, "name");
        case PhotoRole:
            return Photos::source(row.product->value("photo", Record()));
        case DetailRole:
            return detailLine(row.variant);
        case PriceRole:
            return ui::money(numberField(row.variant, "salePrice"));
        case IdRole:
            return static_cast<int>(numberField(row.variant, "id"));
        default:
            return {};
    }
}

QHash<int, QByteArray> VariantRowModel::roleNames() const {
    return {{NameRole, "name"},
            {PhotoRole, "photo"},
            {DetailRole, "detail"},
            {PriceRole, "price"},
            {IdRole, "variantId"}};
}

VariantPickerState::VariantPickerState(QObject* parent) : QObject(parent) {
    new LiveReload(this, [this] { reload(); });
    reload();
}

// Applies the current search to the new rows, so a reload keeps what the user typed. When the read
// throws, setRows() is never entered and the earlier rows stay listed; shownChanged goes out
// either way.
void VariantPickerState::reload() {
    try {
        m_rows.setRows(Db::variantsWithProduct(), m_search);
    } catch (const std::exception& e) {
        ui::toast(failureText(e, QStringLiteral("Could not load the items. Try again.")));
    }
    emit shownChanged();
}

void VariantPickerState::setSearch(const QString& text) {
    if (m_search == text) return;
    m_search = text;
    // Filters before the signals, so that emptyText, read again on shownChanged, sees the new row
    // count.
    m_rows.filter(text);
    emit searchChanged();
    emit shownChanged();
}

QString VariantPickerState::emptyText() const {
    if (m_rows.rowCount() > 0) return {};
    return QStringLiteral("No items found. Add a product in Stock first.");
}

void VariantPickerState::pick(int row) {
    const int variant = m_rows.variantAt(row);
    // For a row outside the list variantAt() gave 0, and the picker stays open.
    if (variant > 0) Shell::instance().close(variant);
}
