// Return lines: picks stay within what is left to return, so the dialog can never ask for more.
#include "sales/return_lines.h"

#include <algorithm>
#include <cmath>

#include "sales/bill_lines.h"
#include "ui_text.h"

namespace {

// Pieces as people write them: 2, 1.5.
QString pieces(double count) {
    // Qt's default format gives up to six significant digits without trailing zeros, so 2.0 is
    // written "2".
    return QString::number(count);
}

}  // namespace

void ReturnLineModel::setLines(std::vector<Line> lines) {
    beginResetModel();
    m_lines = std::move(lines);
    endResetModel();
}

QString ReturnLineModel::detailLine(const Line& line) {
    QString text = QStringLiteral("Sold ") + pieces(line.sold);
    // Both conditions are needed: a line with nothing left but nothing returned either must not
    // read "all returned".
    if (line.returned > 0 && line.returnable <= 0)
        text += QStringLiteral(" \u2022 all returned");
    else if (line.returned > 0)
        text += QStringLiteral(" \u2022 ") + pieces(line.returned) + QStringLiteral(" returned");
    const double qty = numberField(line.item, "qty");
    // Keeps the division from a qty of 0, where the price is left out. A total of 1438.20 for 2
    // pieces gives 719.10 a piece.
    if (qty > 0)
        text += QStringLiteral(" \u2022 ") + ui::money(numberField(line.item, "total") / qty) +
                QStringLiteral(" a piece");
    return text;
}

bool ReturnLineModel::setPicked(int row, double picked, bool typing) {
    if (row < 0 || row >= rowCount()) return false;
    Line& line = m_lines[static_cast<std::size_t>(row)];
    // The one place where picks are bounded. std::clamp needs its upper bound to be no less than
    // the lower, so lines given to setLines() must have a returnable of at least 0.
    picked = std::clamp(picked, 0.0, line.returnable);
    // Set before the check for an unchanged count: typing "1" where 1 is already picked changes
    // nothing to see, but the next digit must still follow it.
    line.typing = typing;
    if (line.picked == picked) return false;
    line.picked = picked;
    emit dataChanged(index(row), index(row));
    return true;
}

bool ReturnLineModel::raise(int row) {
    if (row < 0 || row >= rowCount()) return false;
    const Line& line = m_lines[static_cast<std::size_t>(row)];
    // A part piece left (1.5 sold, 1 picked) is taken whole by the last step.
    return setPicked(row, std::min(line.picked + 1, line.returnable), false);
}

bool ReturnLineModel::lower(int row) {
    if (row < 0 || row >= rowCount()) return false;
    const Line& line = m_lines[static_cast<std::size_t>(row)];
    // From a part piece down to the whole number below it: 1.5 → 1 → 0.
    const double below = std::ceil(line.picked) - 1;
    return setPicked(row, std::max(0.0, below), false);
}

bool ReturnLineModel::typeDigit(int row, int digit) {
    if (row < 0 || row >= rowCount() || digit < 0 || digit > 9) return false;
    const Line& line = m_lines[static_cast<std::size_t>(row)];
    // A digit that would ask for more than is left starts the number again: after "1" on a
    // line with 3 left, "2" means 2, not 12.
    double typed = line.typing ? std::floor(line.picked) * 10 + digit : digit;
    // With 12 left, "1" then "2" gives 12; a further "3" would make 123, so it starts again at 3.
    // With 3 left, a "5" is still too much by itself, and setPicked() cuts it to 3.
    if (typed > line.returnable) typed = digit;
    return setPicked(row, typed, true);
}

bool ReturnLineModel::erase(int row) {
    if (row < 0 || row >= rowCount()) return false;
    const Line& line = m_lines[static_cast<std::size_t>(row)];
    // Any part piece is dropped first, then the last digit: 12 becomes 1, and 1.5 becomes 0.
    // Typing stays on, so a "0" after 12 was cut to 1 makes 10 if that many are left.
    return setPicked(row, std::floor(std::floor(line.picked) / 10), true);
}

void ReturnLineModel::endTyping() {
    // No dataChanged is needed, as no role shows this flag.
    for (Line& line : m_lines)
        line.typing = false;
}

int ReturnLineModel::rowCount(const QModelIndex& parent) const {
    // A flat list: rows have no children, so a valid parent has none to count.
    return parent.isValid() ? 0 : static_cast<int>(m_lines.size());
}

QVariant ReturnLineModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid)) return {};
    const Line& line = m_lines[static_cast<std::size_t>(index.row())];
    switch (role) {
        case NameRole:
            return BillLineModel::nameLine(line.item).trimmed();
        case DetailRole:
            return detailLine(line);
        case PickedRole:
            // A dash stands for a line with nothing left to return, to tell it from an open line
            // where 0 is picked.
            return line.returnable > 0 ? pieces(line.picked) : QStringLiteral("\u2013");
        case CanRaiseRole:
            return line.picked < line.returnable;
        case CanLowerRole:
            return line.picked > 0;
        case OpenRole:
            return line.returnable > 0;
        default:
            return {};
    }
}

QHash<int, QByteArray> ReturnLineModel::roleNames() const {
    return {{NameRole, "name"},         {DetailRole, "detail"},     {PickedRole, "picked"},
            {CanRaiseRole, "canRaise"}, {CanLowerRole, "canLower"}, {OpenRole, "open"}};
}
