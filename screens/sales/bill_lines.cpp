// Bill line rows: the first and last rows that differ bound the one run that changed.
#include "sales/bill_lines.h"

#include <algorithm>
#include <utility>

#include "ui_text.h"

// Turns computed bill lines into row texts and swaps in a new list with one insert or remove at
// most, so untouched rows keep their delegates. setLines trims what the old and new lists share at
// both ends, resizes the run left between, then overwrites the rows both runs have. data() formats
// its text from m_lines at each call, so no cached text can go stale. m_lines may change size only
// between the begin and end calls, or views lose count of the rows.
QString BillLineModel::nameLine(const Record& line) {
    return textField(line, "name") + QStringLiteral("  ") + textField(line, "size") +
           QLatin1Char(' ') + textField(line, "color");
}

QString BillLineModel::detailLine(const Record& line) {
    // Numbers as people write them: 2, 1.5, 10 (a discount of 10.0 is 10).
    QString text = QString::number(numberField(line, "qty")) + QStringLiteral(" x ") +
                   ui::money(numberField(line, "price"));
    if (numberField(line, "discountPct") > 0)
        text += QStringLiteral("  (-") + QString::number(numberField(line, "discountPct")) +
                QStringLiteral("%)");
    text += QStringLiteral("   GST ") + QString::number(numberField(line, "gstRate")) +
            QLatin1Char('%');
    if (line.value("gone", false) == true)
        text += QStringLiteral("   \u2022 deleted from stock, no stock moves");
    return text;
}

void BillLineModel::setLines(std::vector<Record> next) {
    const std::size_t oldSize = m_lines.size();
    const std::size_t newSize = next.size();
    std::size_t head = 0;
    while (head < oldSize && head < newSize && m_lines[head] == next[head])
        ++head;
    std::size_t tail = 0;
    // The limits leave out the head so that no row counts twice. From [A, A] to [A], head is 1 and
    // tail stays 0, so one row goes; without them the unsigned newRun would wrap below zero.
    while (tail < oldSize - head && tail < newSize - head &&
           m_lines[oldSize - 1 - tail] == next[newSize - 1 - tail])
        ++tail;
    // Rows [head, oldSize - tail) became [head, newSize - tail).
    const std::size_t oldRun = oldSize - tail - head;
    const std::size_t newRun = newSize - tail - head;
    const std::size_t common = std::min(oldRun, newRun);
    if (newRun < oldRun) {
        const int first = static_cast<int>(head + common);
        // Qt takes the last row as inclusive, hence the - 1: with head 1, common 1 and runs of 3
        // and 1, rows 2 to 3 go.
        beginRemoveRows({}, first, first + static_cast<int>(oldRun - newRun) - 1);
        m_lines.erase(m_lines.begin() + static_cast<std::ptrdiff_t>(head + common),
                      m_lines.begin() + static_cast<std::ptrdiff_t>(head + oldRun));
        endRemoveRows();
    } else if (newRun > oldRun) {
        const int first = static_cast<int>(head + common);
        beginInsertRows({}, first, first + static_cast<int>(newRun - oldRun) - 1);
        m_lines.insert(m_lines.begin() + static_cast<std::ptrdiff_t>(head + common),
                       next.begin() + static_cast<std::ptrdiff_t>(head + common),
                       next.begin() + static_cast<std::ptrdiff_t>(head + newRun));
        endInsertRows();
    }
    for (std::size_t at = head; at < head + common; ++at)
        m_lines[at] = std::move(next[at]);
    // A pure insert, a pure removal or an equal list leaves common at 0, where the last index
    // would fall before the first.
    if (common > 0)
        emit dataChanged(index(static_cast<int>(head)), index(static_cast<int>(head + common) - 1));
}

int BillLineModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_lines.size());
}

QVariant BillLineModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid)) return {};
    const Record& line = m_lines[static_cast<std::size_t>(index.row())];
    switch (role) {
        case NameRole:
            return nameLine(line);
        case DetailRole:
            return detailLine(line);
        case TotalRole:
            return ui::money(numberField(line, "total"));
        default:
            return {};
    }
}

QHash<int, QByteArray> BillLineModel::roleNames() const {
    return {{NameRole, "name"}, {DetailRole, "detail"}, {TotalRole, "total"}};
}
