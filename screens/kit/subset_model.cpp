// One pass over the old and the new positions (both ascending), removing and inserting runs.
#include "kit/subset_model.h"

// Walks the old and new positions side by side, so rows in both stay untouched while runs found in
// only one are removed or inserted. Mid-walk the model's rows are m_shown followed by the old rows
// from m_pendingFrom, which rowCount() and positionAt() rely on.
void SubsetModel::show(std::vector<int> next) {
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
            // Moving past the run between begin and end makes rowCount() shrink exactly there.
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

int SubsetModel::positionAt(int row) const {
    const auto at = static_cast<std::size_t>(row);
    if (at < m_shown.size()) return m_shown[at];
    // Going from {1, 2, 4} to {2, 3, 4}, once 2 is settled m_shown is {2} and m_pendingFrom is 2,
    // so row 1 reads old[2 + 1 - 1] = 4.
    return (*m_pending)[m_pendingFrom + at - m_shown.size()];
}

int SubsetModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid()) return 0;
    const std::size_t pending = m_pending ? m_pending->size() - m_pendingFrom : 0;
    return static_cast<int>(m_shown.size() + pending);
}
