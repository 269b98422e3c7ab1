// A card's lines, changed in place when a new period loads.
#include "reports/report_lines.h"

#include <algorithm>

// Replaces a card's lines while telling views as little as possible. Old and new lines are matched
// by position: surplus rows go first, then the rows both lists have are compared, and extra rows
// are appended last. Each removal or insertion is announced around the vector's own change, so the
// row count fits the signals throughout.
void ReportLines::setLines(std::vector<Line> lines) {
    const int before = static_cast<int>(m_lines.size());
    const int after = static_cast<int>(lines.size());
    if (after < before) {
        // Bounds are inclusive: going from 5 lines to 3 removes rows 3 to 4.
        beginRemoveRows({}, after, before - 1);
        m_lines.resize(lines.size());
        endRemoveRows();
    }
    const int kept = std::min(before, after);
    int firstChanged = -1, lastChanged = -1;
    for (int i = 0; i < kept; ++i) {
        if (m_lines[i] == lines[i]) continue;
        m_lines[i] = lines[i];
        if (firstChanged < 0) firstChanged = i;
        lastChanged = i;
    }
    // One signal spans the first to the last change, so with rows 1 and 4 changed, 2 and 3 are
    // refreshed too.
    if (firstChanged >= 0) emit dataChanged(index(firstChanged), index(lastChanged));
    if (after > before) {
        beginInsertRows({}, before, after - 1);
        m_lines.insert(m_lines.end(), lines.begin() + before, lines.end());
        endInsertRows();
    }
}

int ReportLines::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_lines.size());
}

QVariant ReportLines::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= static_cast<int>(m_lines.size())) return {};
    const Line& line = m_lines[static_cast<std::size_t>(index.row())];
    switch (role) {
        case LabelRole:
            return line.label;
        case AmountRole:
            return line.amount;
        case KindRole:
            return line.kind;
        case ToneRole:
            return line.tone;
        default:
            return {};
    }
}

QHash<int, QByteArray> ReportLines::roleNames() const {
    return {{LabelRole, "label"}, {AmountRole, "amount"}, {KindRole, "kind"}, {ToneRole, "tone"}};
}
