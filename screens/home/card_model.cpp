// Catalogue cards over the loaded items, the subset shown kept by SubsetModel.
#include "home/card_model.h"

#include <utility>

#include "home/photo_cache.h"
#include "store/db.h"

void CardModel::setItems(std::vector<Catalogue::Item> items, double lowStock,
                         std::vector<int> shown) {
    beginLoad();
    m_items = std::move(items);
    m_lowStock = lowStock;
    m_photos.assign(m_items.size(), std::nullopt);
    endLoad(std::move(shown));
}

const Catalogue::Item* CardModel::itemAt(int row) const {
    if (row < 0 || row >= rowCount()) return nullptr;
    return &m_items[static_cast<std::size_t>(positionAt(row))];
}

const QString& CardModel::photo(int position) const {
    std::optional<QString>& address = m_photos[static_cast<std::size_t>(position)];
    if (!address) {
        // The catalogue holds its products without their photos: the one of a card that shows
        // is read when the view first asks for it.
        const Record& product = m_items[static_cast<std::size_t>(position)].product;
        Record photo = product.value("photo", Record());
        if (photo.is_null()) {
            try {
                if (const auto id = wholeNumber(product.value("id", Record())))
                    if (const auto stored = Db::get(Db::products, *id))
                        photo = stored->value("photo", Record());
            } catch (const std::exception&) {
                // A card whose photo can't be read now shows the hanger; a later view retries.
                static const QString none;
                return none;
            }
        }
        address = Photos::source(photo);
    }
    return *address;
}

QVariant CardModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid)) return {};
    const int position = positionAt(index.row());
    const Catalogue::Item& item = m_items[static_cast<std::size_t>(position)];
    switch (role) {
        case NameRole:
            return textField(item.product, "name");
        case PhotoRole:
            return photo(position);
        case StockLineRole:
            return Catalogue::stockLine(item.stock);
        case LowStockRole:
            return item.stock <= m_lowStock;
        case PriceLineRole:
            return Catalogue::priceLine(item);
        default:
            return {};
    }
}

QHash<int, QByteArray> CardModel::roleNames() const {
    return {{NameRole, "name"},
            {PhotoRole, "photo"},
            {StockLineRole, "stockLine"},
            {LowStockRole, "lowStock"},
            {PriceLineRole, "priceLine"}};
}
