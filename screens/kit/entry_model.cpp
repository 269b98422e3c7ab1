// Menu entries: the same ids in the same order update the changed rows, others reset.
#include "kit/entry_model.h"

#include <algorithm>
#include <utility>

// Replaces the entries while disturbing the views as little as it can. Keys decide how: with the
// same keys in the same order, differing rows are swapped and announced one by one, so a view can
// keep its delegates; otherwise the whole model resets. A changed badge or current mark therefore
// touches just its own row.
void EntryModel::setEntries(std::vector<Entry> entries) {
    // The four-iterator form compares lengths too, so the loop below can index both lists with one
    // row number.
    const bool sameKeys =
        std::equal(entries.begin(), entries.end(), m_entries.begin(), m_entries.end(),
                   [](const Entry& a, const Entry& b) { return a.key == b.key; });
    if (!sameKeys) {
        beginResetModel();
        m_entries = std::move(entries);
        endResetModel();
        return;
    }
    for (std::size_t row = 0; row < entries.size(); ++row) {
        if (entries[row] == m_entries[row]) continue;
        // The new entry must be in place before the signal, since views may call data() during the
        // emit.
        m_entries[row] = std::move(entries[row]);
        const QModelIndex at = index(static_cast<int>(row));
        emit dataChanged(at, at);
    }
}

int EntryModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_entries.size());
}

QVariant EntryModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid)) return {};
    const Entry& entry = m_entries[static_cast<std::size_t>(index.row())];
    switch (role) {
        case KeyRole:
            return entry.key;
        case LabelRole:
            return entry.label;
        case IconRole:
            return entry.icon;
        case BadgeRole:
            return entry.badge;
        case CurrentRole:
            return entry.current;
        default:
            return {};
    }
}

QHash<int, QByteArray> EntryModel::roleNames() const {
    return {{KeyRole, "key"},
            {LabelRole, "label"},
            {IconRole, "iconName"},
            {BadgeRole, "badge"},
            {CurrentRole, "current"}};
}
