// The stock screen's list as one model of product rows, each followed, while it is open, by a
// row per variant. A search keystroke, the low-stock chip or opening a product removes and
// inserts only the rows that leave or come; a row's texts are made when a view asks for them.
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include <QQmlEngine>
#include <QString>

#include "kit/subset_model.h"
#include "store/record.h"

namespace Stock {

// A product with its variants in store key order, and what the filter and the rows need.
struct Product {
    Record product;  // with `id`
    std::vector<Record> variants;
    double pieces = 0;   // the variants' qty summed
    QString searchText;  // name, category, brand, then each barcode, size and colour; lower case
};

// A row of the list: product `product` (a position among the loaded ones) itself when
// `variant` is -1, else its variant at that position.
struct Line {
    int product = 0;
    int variant = -1;
};

}  // namespace Stock

class StockRows : public SubsetModel {
    Q_OBJECT
    QML_ANONYMOUS

public:
    enum Role {
        IsVariantRole = Qt::UserRole + 1,
        ProductIdRole,
        TitleRole,
        SubtitleRole,
        PhotoRole,
        QtyRole,
        LowRole,
        OpenRole,
        LastRole
    };

    explicit StockRows(QObject* parent = nullptr) : SubsetModel(parent) {}

    // New products (a load): every row starts again, with these lines shown.
    void setProducts(std::vector<Stock::Product> products, double lowStock,
                     const std::vector<Stock::Line>& lines);
    // Another set of rows over the same products, products in order, each followed by the
    // variants it shows.
    void showLines(const std::vector<Stock::Line>& lines);
    // The low-stock limit changed the red of the quantities: the variant rows say so.
    void setLowStock(double lowStock);
    // A product row's open mark changed.
    void openChanged(int product);

    const std::vector<Stock::Product>& products() const { return m_products; }
    // The line of a row.
    Stock::Line lineAt(int row) const { return m_lines[static_cast<std::size_t>(positionAt(row))]; }
    // Whether the product at this position shows its variants.
    std::function<bool(int)> isOpen;

    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    const QString& photo(int product) const;
    // Where a line stands among every line the products could show.
    std::vector<int> positions(const std::vector<Stock::Line>& lines) const;

    std::vector<Stock::Product> m_products;
    std::vector<Stock::Line> m_lines;  // every product, each followed by all of its variants
    std::vector<int> m_first;          // the position of each product's own line in m_lines
    double m_lowStock = 0;
    mutable std::vector<std::optional<QString>> m_photos;  // each address looked up once
};
