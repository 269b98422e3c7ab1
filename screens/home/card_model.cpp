// Catalogue cards: a load resets the rows, a filter removes and inserts runs of rows in one
// pass over the old and new positions (both ascending).
#include "home/card_model.h"

#include <utility>

#include "home/photo_cache.h"
#include "store/db.h"

void CardModel::setItems(std::vector<Catalogue::Item> items, double lowStock,
                         std::vector<int> shown) {
    beginResetModel();
    m_items = std::move(items);
    m_lowStock = lowStock;
    m_shown = std::move(shown);
    m_photos.assign(m_items.size(), std::nullopt);
    endResetModel();
}

void CardModel::show(std::vector<int> next) {
    if (next == m_shown) return;
    const std::vector<int> old = std::exchange(m_shown, {});
    m_shown.reserve(next.size());
    m_pending = &old;
    m_pendingFrom = 0;
    std::size_t i = 0;  // in old
    std::size_t j = 0;  // in next
    while (i < old.size() || j < next.size()) {
        if (i < old.size() && j < next.size() && old[i] == next[j]) {
            m_shown.push_back(old[i]);
            m_pendingFrom = ++i;
            ++j;
            continue;
        }
        const int row = static_cast<int>(m_shown.size());
        if (j == next.size() || (i < old.size() && old[i] < next[j])) {
            std::size_t end = i;
            while (end < old.size() && (j == next.size() || old[end] < next[j]))
                ++end;
            beginRemoveRows({}, row, row + static_cast<int>(end - i) - 1);
            m_pendingFrom = i = end;
            endRemoveRows();
        } else {
            std::size_t end = j;
            while (end < next.size() && (i == old.size() || next[end] < old[i]))
                ++end;
            beginInsertRows({}, row, row + static_cast<int>(end - j) - 1);
            m_shown.insert(m_shown.end(), next.begin() + static_cast<std::ptrdiff_t>(j),
                           next.begin() + static_cast<std::ptrdiff_t>(end));
            j = end;
            endInsertRows();
        }
    }
    m_pending = nullptr;
}

int CardModel::positionAt(int row) const {
    const auto at = static_cast<std::size_t>(row);
    if (at < m_shown.size()) return m_shown[at];
    return (*m_pending)[m_pendingFrom + at - m_shown.size()];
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

int CardModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid()) return 0;
    const std::size_t pending = m_pending ? m_pending->size() - m_pendingFrom : 0;
    return static_cast<int>(m_shown.size() + pending);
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
