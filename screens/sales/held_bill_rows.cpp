// Held bill rows, each worked out once when the list is read.
#include "sales/held_bill_rows.h"

#include <algorithm>

#include <QDateTime>

#include "clock.h"
#include "ui_text.h"

namespace {

// "04:07 PM" for a bill held today, which most are; the day too for an older one.
QString heldText(const QString& heldAt) {
    QDateTime moment = QDateTime::fromString(heldAt, Qt::ISODateWithMs);
    if (!moment.isValid()) moment = QDateTime::fromString(heldAt, Qt::ISODate);
    if (!moment.isValid() || moment.date() != Clock::today()) return ui::dateText(heldAt);
    return QLocale(QLocale::English, QLocale::India)
        .toString(moment.time(), QStringLiteral("hh:mm AP"));
}

}  // namespace

HeldBillModel::Row HeldBillModel::rowOf(const HeldBills::Entry& entry) {
    const BillDraft draft = BillDraft::fromInputs(entry.inputs);
    Row row;
    row.id = entry.id;
    row.title = draft.customerName.trimmed();
    if (row.title.isEmpty()) row.title = draft.customerPhone.trimmed();
    if (row.title.isEmpty()) row.title = QStringLiteral("Walk-in customer");
    const std::size_t items = draft.lineCount();
    row.detail = QStringLiteral("Held ") + heldText(entry.heldAt) + QStringLiteral(" \u2022 ") +
                 QString::number(items) +
                 (items == 1 ? QStringLiteral(" item") : QStringLiteral(" items")) +
                 QStringLiteral(" \u2022 ") + draft.paymentMode;
    row.total = ui::money(numberField(draft.totals(), "grandTotal"));
    return row;
}

void HeldBillModel::setEntries(const std::vector<HeldBills::Entry>& entries) {
    std::vector<Row> next;
    next.reserve(entries.size());
    for (const HeldBills::Entry& entry : entries)
        next.push_back(rowOf(entry));
    // Rows whose bill has gone leave, from the last up.
    for (int at = static_cast<int>(m_rows.size()) - 1; at >= 0; --at) {
        const std::int64_t id = m_rows[static_cast<std::size_t>(at)].id;
        if (std::none_of(next.begin(), next.end(), [&](const Row& r) { return r.id == id; })) {
            beginRemoveRows({}, at, at);
            m_rows.erase(m_rows.begin() + at);
            endRemoveRows();
        }
    }
    // Then each wanted row is put in its place: changed in place, or inserted.
    for (std::size_t at = 0; at < next.size(); ++at) {
        const int row = static_cast<int>(at);
        if (at < m_rows.size() && m_rows[at].id == next[at].id) {
            m_rows[at] = next[at];
            emit dataChanged(index(row), index(row));
            continue;
        }
        beginInsertRows({}, row, row);
        m_rows.insert(m_rows.begin() + row, next[at]);
        endInsertRows();
    }
    // An order that no longer matches leaves rows behind: the list is cut to the wanted rows.
    if (m_rows.size() > next.size()) {
        beginRemoveRows({}, static_cast<int>(next.size()), static_cast<int>(m_rows.size()) - 1);
        m_rows.resize(next.size());
        endRemoveRows();
    }
}

int HeldBillModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

QVariant HeldBillModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid)) return {};
    const Row& row = m_rows[static_cast<std::size_t>(index.row())];
    switch (role) {
        case TitleRole:
            return row.title;
        case DetailRole:
            return row.detail;
        case TotalRole:
            return row.total;
        default:
            return {};
    }
}

QHash<int, QByteArray> HeldBillModel::roleNames() const {
    return {{TitleRole, "title"}, {DetailRole, "detail"}, {TotalRole, "total"}};
}
