// A list model whose rows are a sorted subset of keys: showing another subset removes and inserts
// only the runs of rows that leave or come, so that the delegates of the rows that stay are kept
// and a keystroke in a search costs only what changed.
#pragma once

#include <vector>

#include <QAbstractListModel>

template <typename Key>
class SortedRows : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    const std::vector<Key>& shownKeys() const { return m_keys; }

    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : static_cast<int>(m_keys.size());
    }

protected:
    // Between beginResetModel and endResetModel a load sets m_keys itself.
    // Another subset, in the same ascending order as the shown one.
    void showKeys(const std::vector<Key>& next) {
        std::size_t row = 0;
        std::size_t j = 0;
        while (row < m_keys.size() || j < next.size()) {
            if (row < m_keys.size() && j < next.size() && m_keys[row] == next[j]) {
                ++row;
                ++j;
            } else if (j == next.size() || (row < m_keys.size() && m_keys[row] < next[j])) {
                std::size_t end = row;
                while (end < m_keys.size() && (j == next.size() || m_keys[end] < next[j]))
                    ++end;
                beginRemoveRows({}, static_cast<int>(row), static_cast<int>(end) - 1);
                m_keys.erase(m_keys.begin() + static_cast<std::ptrdiff_t>(row),
                             m_keys.begin() + static_cast<std::ptrdiff_t>(end));
                endRemoveRows();
            } else {
                std::size_t end = j;
                while (end < next.size() && (row == m_keys.size() || next[end] < m_keys[row]))
                    ++end;
                beginInsertRows({}, static_cast<int>(row), static_cast<int>(row + end - j) - 1);
                m_keys.insert(m_keys.begin() + static_cast<std::ptrdiff_t>(row),
                              next.begin() + static_cast<std::ptrdiff_t>(j),
                              next.begin() + static_cast<std::ptrdiff_t>(end));
                endInsertRows();
                row += end - j;
                j = end;
            }
        }
    }

    std::vector<Key> m_keys;
};
