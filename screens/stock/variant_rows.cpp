// The editor's variant rows: the draft's row texts by role.
#include "stock/variant_rows.h"

// Every row may differ in another draft, hence a full reset. Only the pointer is kept, so the
// draft must live as long as it is set here; null makes the model empty.
void VariantRows::setDraft(ProductDraft* draft) {
    beginResetModel();
    m_draft = draft;
    endResetModel();
}

// `before` is the row count from before the draft grew: with 2 before and 5 now, rows 2 to 4 are
// announced. If nothing was added it returns, as an insert of no rows is not a valid range.
void VariantRows::appended(std::size_t before) {
    const std::size_t now = m_draft ? m_draft->rows.size() : 0;
    if (now <= before) return;
    // The rows are already in the draft; the views learn of them here.
    beginInsertRows({}, static_cast<int>(before), static_cast<int>(now) - 1);
    endInsertRows();
}

void VariantRows::remove(int row) {
    if (!m_draft || row < 0 || row >= rowCount()) return;
    beginRemoveRows({}, row, row);
    // Unlike in appended, the draft itself changes between the begin and end calls.
    m_draft->removeRow(static_cast<std::size_t>(row));
    endRemoveRows();
}

// The one place that ties roles to draft fields, for reading and writing alike. The pointer leads
// into the draft's row vector, so use it at once: adding or removing rows can make it dangle.
QString* VariantRows::field(int row, int role) const {
    if (!m_draft || row < 0 || row >= rowCount()) return nullptr;
    ProductDraft::Row& r = m_draft->rows[static_cast<std::size_t>(row)];
    switch (role) {
        case SizeRole:
            return &r.size;
        case ColorRole:
            return &r.color;
        case PurchaseRole:
            return &r.purchase;
        case MrpRole:
            return &r.mrp;
        case StockRole:
            return &r.stock;
        case BarcodeRole:
            return &r.barcode;
        default:
            return nullptr;
    }
}

bool VariantRows::setText(int row, const QString& name, const QString& text, bool tell) {
    // An unknown name becomes role -1, for which field() gives null, so nothing is written.
    const int role = roleNames().key(name.toUtf8(), -1);
    QString* target = field(row, role);
    if (!target) return false;
    // True is returned only for a real change, so typing the same text again doesn't count as one.
    if (*target == text) return false;
    *target = text;
    // With `tell` false the text is stored but the views are not told.
    if (tell) emit dataChanged(index(row), index(row), {role});
    return true;
}

int VariantRows::rowCount(const QModelIndex& parent) const {
    return parent.isValid() || !m_draft ? 0 : static_cast<int>(m_draft->rows.size());
}

QVariant VariantRows::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid)) return {};
    const QString* text = field(index.row(), role);
    // A role without a field gives an invalid value, whereas an empty field still gives an empty
    // text.
    return text ? QVariant(*text) : QVariant();
}

QHash<int, QByteArray> VariantRows::roleNames() const {
    return {{SizeRole, "size"}, {ColorRole, "color"}, {PurchaseRole, "purchase"},
            {MrpRole, "mrp"},   {StockRole, "stock"}, {BarcodeRole, "barcode"}};
}
