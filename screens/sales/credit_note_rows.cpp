// Credit note rows: texts made in data(), from the stored notes.
#include "sales/credit_note_rows.h"

#include "sales/credit_notes.h"
#include "store/db.h"
#include "ui_text.h"

namespace {

// Sums the quantities, not the entries: two items of qty 2 and 1 give 3. A note whose items are
// missing or not an array gives 0.
double piecesOf(const Record& note) {
    double pieces = 0;
    if (const auto items = note.find("items"); items != note.end() && items->is_array())
        for (const Record& item : *items)
            pieces += numberField(item, "qty");
    return pieces;
}

}  // namespace

void CreditNoteModel::setNotes(std::vector<Record> notes, bool deletable) {
    // A reset makes views rebuild their rows, so an equal list must not cause one. The flag is
    // compared too, because data() hands it to each row.
    if (notes == m_notes && deletable == m_deletable) return;
    beginResetModel();
    m_notes = std::move(notes);
    m_deletable = deletable;
    endResetModel();
}

QString CreditNoteModel::detailLine(const Record& note) {
    const double pieces = piecesOf(note);
    const QDate day = QDate::fromString(textField(note, "date"), Qt::ISODate);
    // A date that does not parse as ISO shows as stored instead of leaving a gap. Only exactly 1
    // takes the singular, so 0 and 1.5 read "pieces".
    return (day.isValid() ? ui::dayText(day) : textField(note, "date")) +
           QStringLiteral(" \u2022 ") + QString::number(pieces) +
           (pieces == 1 ? QStringLiteral(" piece") : QStringLiteral(" pieces")) +
           QStringLiteral(" \u2022 ") + textField(note, "reason");
}

QString CreditNoteModel::statusLine(const Record& note) {
    // The order decides: a note with a bill in usedBy reads as used whatever refundDue says, and
    // the refund mode is named only when neither case holds.
    if (const QString bill = textField(note, "usedBy"); !bill.isEmpty())
        return QStringLiteral("Used in bill ") + bill;
    if (Db::refundDue(note)) return QStringLiteral("Refund due");
    return QStringLiteral("Refunded by ") + textField(note, "refundMode");
}

int CreditNoteModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_notes.size());
}

QVariant CreditNoteModel::data(const QModelIndex& index, int role) const {
    // Turns away invalid and out-of-range indexes before the row is cast to an unsigned subscript.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid)) return {};
    const Record& note = m_notes[static_cast<std::size_t>(index.row())];
    switch (role) {
        case NumberRole:
            return textField(note, "creditNoteNo");
        case DetailRole:
            return detailLine(note);
        case ValueRole:
            return ui::money(numberField(note, "grandTotal"));
        case StatusRole:
            return statusLine(note);
        case DueRole:
            return Db::refundDue(note);
        case DeletableRole:
            return m_deletable;
        default:
            return {};
    }
}

// QML delegates bind to these names, so renaming one here breaks them without a compile error.
QHash<int, QByteArray> CreditNoteModel::roleNames() const {
    return {{NumberRole, "number"}, {DetailRole, "detail"}, {ValueRole, "value"},
            {StatusRole, "status"}, {DueRole, "due"},       {DeletableRole, "deletable"}};
}
