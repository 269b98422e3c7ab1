// The catalogue's cards as a list model over the loaded items. A search keystroke or a
// category shows another subset of the same items: only the rows that leave or come are
// removed or inserted, so the cards that stay keep their delegates. A row's texts are made
// when a view asks for them, which is for the cards on screen only.
#pragma once

#include <optional>
#include <vector>

#include <QQmlEngine>
#include <QString>

#include "home/catalogue.h"
#include "kit/subset_model.h"

class CardModel : public SubsetModel {
    Q_OBJECT
    QML_ANONYMOUS

public:
    enum Role {
        NameRole = Qt::UserRole + 1,
        PhotoRole,
        StockLineRole,
        LowStockRole,
        PriceLineRole
    };

    explicit CardModel(QObject* parent = nullptr) : SubsetModel(parent) {}

    // New items (a load): the rows start again with the positions in `shown`.
    void setItems(std::vector<Catalogue::Item> items, double lowStock, std::vector<int> shown);
    const std::vector<Catalogue::Item>& items() const { return m_items; }
    // The item of a row, nullptr outside the rows.
    const Catalogue::Item* itemAt(int row) const;

    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    const QString& photo(int position) const;

    std::vector<Catalogue::Item> m_items;
    double m_lowStock = 0;
    // Photo texts are long: each item's address is looked up once, when first shown.
    mutable std::vector<std::optional<QString>> m_photos;
};
