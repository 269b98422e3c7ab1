// Administration list rows: the same ids in the same order update the changed rows only.
#include "admin/row_model.h"

#include <algorithm>
#include <utility>

// Takes a whole new list and tells the views as little as possible about it. A different length,
// order or set of keys resets the model; otherwise only rows whose content differs are replaced
// and signalled, so views keep their place. data() and rowCount() then serve m_rows, under the
// names roleNames() gives to QML.
void RowModel::setRows(std::vector<Row> rows) {
    const bool sameKeys = std::equal(rows.begin(), rows.end(), m_rows.begin(), m_rows.end(),
                                     [](const Row& a, const Row& b) { return a.key == b.key; });
    if (!sameKeys) {
        beginResetModel();
        m_rows = std::move(rows);
        endResetModel();
        return;
    }
    for (std::size_t row = 0; row < rows.size(); ++row) {
        if (rows[row] == m_rows[row]) continue;
        m_rows[row] = std::move(rows[row]);
        const QModelIndex at = index(static_cast<int>(row));
        emit dataChanged(at, at);
    }
}

int RowModel::rowCount(const QModelIndex& parent) const {
    // The list is flat: a valid parent is a row, and rows have no children.
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

QVariant RowModel::data(const QModelIndex& index, int role) const {
    // Turns away an invalid index or one outside the list before it is used on m_rows.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid)) return {};
    const Row& row = m_rows[static_cast<std::size_t>(index.row())];
    switch (role) {
        case KeyRole:
            return row.key;
        case TitleRole:
            return row.title;
        case SubtitleRole:
            return row.subtitle;
        case IconRole:
            return row.icon;
        case GreyRole:
            return row.grey;
        case EditableRole:
            return row.editable;
        case CheckedRole:
            return row.checked;
        default:
            return {};
    }
}

QHash<int, QByteArray> RowModel::roleNames() const {
    return {{KeyRole, "key"},       {TitleRole, "title"}, {SubtitleRole, "subtitle"},
            {IconRole, "iconName"}, {GreyRole, "grey"},   {EditableRole, "editable"},
            {CheckedRole, "ticked"}};
}
