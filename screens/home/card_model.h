// The catalogue's cards as a list model over the loaded items. A search keystroke or a
// category shows another subset of the same items: only the rows that leave or come are
// removed or inserted, so the cards that stay keep their delegates. A row's texts are made
// when a view asks for them, which is for the cards on screen only.
#pragma once

#include <optional>
#include <vector>

#include <QAbstractListModel>
#include <QQmlEngine>
#include <QString>

#include "home/catalogue.h"

class CardModel : public QAbstractListModel {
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

    explicit CardModel(QObject* parent = nullptr) : QAbstractListModel(parent) {}

    // New items (a load): the rows start again with the positions in `shown`.
    void setItems(std::vector<Catalogue::Item> items, double lowStock, std::vector<int> shown);
    // Another subset of the loaded items, as ascending positions.
    void show(std::vector<int> shown);

    const std::vector<Catalogue::Item>& items() const { return m_items; }
    const std::vector<int>& shown() const { return m_shown; }
    // The item of a row, nullptr outside the rows.
    const Catalogue::Item* itemAt(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    // The item position of a row, also in the middle of show(): the rows are then the settled
    // ones followed by the old rows still to be compared.
    int positionAt(int row) const;
    const QString& photo(int position) const;

    std::vector<Catalogue::Item> m_items;
    std::vector<int> m_shown;
    double m_lowStock = 0;
    // Photo texts are long: each item's address is looked up once, when first shown.
    mutable std::vector<std::optional<QString>> m_photos;
    const std::vector<int>* m_pending = nullptr;  // the old rows during show()
    std::size_t m_pendingFrom = 0;
};
