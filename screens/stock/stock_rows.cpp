// Stock rows: the texts of product and variant lines, and the in-place changes of the rows.
#include "stock/stock_rows.h"

#include <algorithm>

#include "home/photo_cache.h"
#include "ui_text.h"

namespace {

QString orDash(const QString& text) {
    return text.isEmpty() ? QStringLiteral("-") : text;
}

// Gives the stored number itself, not a converted one, and 0 where "qty" is missing or is no
// number, so the row has a quantity to show either way.
Record qtyOf(const Record& variant) {
    const auto qty = variant.find("qty");
    return qty != variant.end() && qty->is_number() ? *qty : Record(0);
}

}  // namespace

void StockRows::setProducts(std::vector<Stock::Product> products, double lowStock,
                            const std::vector<Stock::Line>& lines) {
    // All the vectors are replaced between beginLoad and endLoad, so no view asks for a row while
    // products, lines and photos disagree.
    beginLoad();
    m_products = std::move(products);
    m_lowStock = lowStock;
    // Photos are kept by product position, and a load can move every position, so each address is
    // forgotten and looked up again when first asked for.
    m_photos.assign(m_products.size(), std::nullopt);
    m_lines.clear();
    m_first.clear();
    // Lays out every line the products could show, open or shut. A first product with two variants
    // and a second with none give the lines {0,-1}, {0,0}, {0,1}, {1,-1} and m_first = {0, 3}.
    for (std::size_t p = 0; p < m_products.size(); ++p) {
        m_first.push_back(static_cast<int>(m_lines.size()));
        m_lines.push_back({static_cast<int>(p), -1});
        for (std::size_t v = 0; v < m_products[p].variants.size(); ++v)
            m_lines.push_back({static_cast<int>(p), static_cast<int>(v)});
    }
    // Must come after the loop, since positions() reads the m_first just built.
    endLoad(positions(lines));
}

// A product's own line has variant -1, which cancels the + 1 and lands on m_first itself. With
// m_first = {0, 3}, line {0,1} gives 0 + 1 + 1 = 2 and line {1,-1} gives 3. Each line's product
// must be a position among the loaded ones; nothing checks it here.
std::vector<int> StockRows::positions(const std::vector<Stock::Line>& lines) const {
    std::vector<int> at;
    at.reserve(lines.size());
    for (const Stock::Line& line : lines)
        at.push_back(m_first[static_cast<std::size_t>(line.product)] + 1 + line.variant);
    return at;
}

void StockRows::showLines(const std::vector<Stock::Line>& lines) {
    show(positions(lines));
}

void StockRows::setLowStock(double lowStock) {
    if (m_lowStock == lowStock) return;
    m_lowStock = lowStock;
    // Covers the whole list, product rows too, but names LowRole alone so that no other text is
    // asked for again. An empty list is left out because it has no first or last index to name.
    if (rowCount() > 0) emit dataChanged(index(0), index(rowCount() - 1), {LowRole});
}

void StockRows::openChanged(int product) {
    const std::vector<int>& rows = shown();
    const int own = m_first[static_cast<std::size_t>(product)];
    // The shown positions ascend, because lines come with products in order and variants after
    // their product, so a binary search finds the row. A product that the filter hides has no row,
    // and nothing is announced.
    const auto at = std::lower_bound(rows.begin(), rows.end(), own);
    if (at == rows.end() || *at != own) return;
    const QModelIndex changed = index(static_cast<int>(at - rows.begin()));
    // LastRole goes along with OpenRole: a shut product is the last row of its own card, and once
    // open that mark belongs to its last variant.
    emit dataChanged(changed, changed, {OpenRole, LastRole});
}

const QString& StockRows::photo(int product) const {
    // No value means not asked yet, while an empty address is an answer and is kept like any
    // other. The returned reference holds until the next setProducts replaces the cache.
    std::optional<QString>& address = m_photos[static_cast<std::size_t>(product)];
    if (!address)
        address = Photos::source(
            m_products[static_cast<std::size_t>(product)].product.value("photo", Record()));
    return *address;
}

QVariant StockRows::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid)) return {};
    const int row = index.row();
    const Stock::Line line = lineAt(row);
    const Stock::Product& item = m_products[static_cast<std::size_t>(line.product)];
    const bool isVariant = line.variant >= 0;
    // Null for a product row; the cases below use it to choose between the two kinds of row.
    const Record* variant =
        isVariant ? &item.variants[static_cast<std::size_t>(line.variant)] : nullptr;
    switch (role) {
        case IsVariantRole:
            return isVariant;
        case ProductIdRole:
            return QVariant::fromValue(static_cast<qint64>(numberField(item.product, "id")));
        case TitleRole:
            if (variant)
                return QStringLiteral("Size: ") + orDash(textField(*variant, "size")) +
                       QStringLiteral("   Color: ") + orDash(textField(*variant, "color"));
            return textField(item.product, "name");
        case SubtitleRole:
            if (variant)
                return QStringLiteral("Barcode: ") + textField(*variant, "barcode") +
                       QStringLiteral("  \u2022  MRP ") +
                       ui::money(numberField(*variant, "salePrice"));
            // Counts all the product's variants and the pieces summed at load, so the line reads
            // the same whether the product is open or shut.
            return textField(item.product, "category") + QLatin1Char(' ') +
                   textField(item.product, "brand") + QStringLiteral("  \u2022  ") +
                   QString::number(item.variants.size()) +
                   QStringLiteral(" variants  \u2022  Stock: ") + numberText(Record(item.pieces));
        case PhotoRole:
            return isVariant ? QString() : photo(line.product);
        case QtyRole:
            return variant ? numberText(qtyOf(*variant)) : QString();
        case LowRole:
            // The limit itself counts as low: with a limit of 2, a quantity of 2 is marked and 3
            // is not. Product rows are never marked.
            return variant && numberField(*variant, "qty") <= m_lowStock;
        case OpenRole:
            // isOpen is set from outside and calling an empty std::function throws, so without one
            // every product counts as shut.
            return !isVariant && isOpen && isOpen(line.product);
        case LastRole:
            // The last row of a product's card: the product itself when it is shut.
            return row + 1 == rowCount() || lineAt(row + 1).product != line.product;
        default:
            return {};
    }
}

QHash<int, QByteArray> StockRows::roleNames() const {
    return {{IsVariantRole, "isVariant"},
            {ProductIdRole, "productId"},
            {TitleRole, "title"},
            {SubtitleRole, "subtitle"},
            {PhotoRole, "photo"},
            {QtyRole, "qty"},
            {LowRole, "low"},
            {OpenRole, "open"},
            {LastRole, "last"}};
}
