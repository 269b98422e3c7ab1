// The return dialog: picks stay within the pieces still returnable, the value shown is the one
// the core would store for them, and the save counts the returnable pieces again inside its
// transaction, so a piece returned meanwhile (on this device) is refused with a message.
#include "sales/return_state.h"

#include <QDate>

#include "errors.h"
#include "kit/shell.h"
#include "sales/credit_notes.h"
#include "ui_text.h"

namespace {

// How the money goes back from a plain return; an exchange spends it on a new bill instead.
const QStringList kRefunds = {QStringLiteral("Cash"), QStringLiteral("UPI"), QStringLiteral("Card"),
                              QStringLiteral("Credit")};

// The same text fills both fields of a choice, since these lists have no label apart from the
// value; the order of the texts is kept.
std::vector<ChoiceModel::Choice> choicesOf(const QStringList& texts) {
    std::vector<ChoiceModel::Choice> choices;
    for (const QString& text : texts)
        choices.push_back({text, text});
    return choices;
}

}  // namespace

// The chips are filled once here and keep their choices for the object's life. Later calls to open
// only move the choice back to a default, so a reason picked for one bill does not carry over to
// the next.
ReturnState::ReturnState(QObject* parent) : QObject(parent) {
    m_reasons.setChoices(choicesOf(Db::returnReasons()));
    m_reasons.setChosen(Db::returnReasons().constFirst());
    m_refunds.setChoices(choicesOf(kRefunds));
    m_refunds.setChosen(kRefunds.constFirst());
}

// Everything that can refuse the bill runs before the first member is written. On false the state
// still holds the sale, lines and note it had, and no signal has gone out.
bool ReturnState::open(const Record& sale) {
    std::vector<Db::ReturnableLine> returnable;
    try {
        returnable = Db::returnableLines(sale);
    } catch (const std::exception& e) {
        ui::toast(failureText(e, QStringLiteral("Could not read the bill's returns. Try again.")));
        return false;
    }
    std::vector<ReturnLineModel::Line> lines;
    bool open = false;
    for (const Db::ReturnableLine& line : returnable) {
        // The two last values are the starting state of a row: no pieces picked, and the flag off.
        lines.push_back(
            {line.item, line.line, line.sold, line.returned, line.returnable(), 0, false});
        // One line with something left is enough to open. A bill with lines at 0 and 2 returnable
        // opens with both rows, and firstOpen then gives row 1.
        open = open || line.returnable() > 0;
    }
    if (!open) {
        ui::toast(QStringLiteral("Every piece of this bill has been returned already"));
        return false;
    }
    m_sale = sale;
    m_lines.setLines(std::move(lines));
    m_reasons.setChosen(Db::returnReasons().constFirst());
    // The money goes back the way it came, where that is a way to give it back.
    const QString paid = textField(sale, "paymentMode");
    // A bill paid by "UPI" starts on the UPI chip; a mode that is not in kRefunds, or an empty
    // one, starts on "Cash", the first entry.
    m_refunds.setChosen(kRefunds.contains(paid) ? paid : kRefunds.constFirst());
    const QString customer = textField(sale, "customerName").trimmed();
    const QDate day = QDate::fromString(textField(sale, "date"), Qt::ISODate);
    // The customer and the day bring their own bullet with them, so a bill without a name or with
    // an unreadable date shows no stray separator.
    m_intro = QStringLiteral("Bill ") + textField(sale, "invoiceNo") +
              (customer.isEmpty() ? QString() : QStringLiteral(" \u2022 ") + customer) +
              (day.isValid() ? QStringLiteral(" \u2022 ") + ui::dayText(day) : QString());
    m_saving = false;
    emit saleChanged();
    // Nothing is picked yet, but the note still belongs to the sale opened before. Passing true
    // forces the preview to be made again for this sale and sends pickChanged, so the value,
    // summary and save button start fresh.
    picked(true);
    return true;
}

// Falls back to row 0 when no line has anything left, which is also the answer while the list is
// empty, so a caller can't take the result as proof that the row exists.
int ReturnState::firstOpen() const {
    const auto& lines = m_lines.lines();
    for (std::size_t row = 0; row < lines.size(); ++row)
        if (lines[row].returnable > 0) return static_cast<int>(row);
    return 0;
}

double ReturnState::pieces() const {
    double pieces = 0;
    for (const ReturnLineModel::Line& line : m_lines.lines())
        pieces += line.picked;
    return pieces;
}

QString ReturnState::summaryText() const {
    const double count = pieces();
    if (count <= 0) return QStringLiteral("Pick the pieces that come back");
    return QString::number(count) +
           (count == 1 ? QStringLiteral(" piece back") : QStringLiteral(" pieces back"));
}

QString ReturnState::valueText() const {
    return ui::money(numberField(m_note, "grandTotal"));
}

// Typing is ended before the step, so that digits typed earlier and the step don't run together as
// one entry. The model's answer tells picked whether the note has to be worked out again.
void ReturnState::raise(int row) {
    m_lines.endTyping();
    picked(m_lines.raise(row));
}

void ReturnState::lower(int row) {
    m_lines.endTyping();
    picked(m_lines.lower(row));
}

void ReturnState::typeDigit(int row, int digit) {
    picked(m_lines.typeDigit(row, digit));
}

void ReturnState::erase(int row) {
    picked(m_lines.erase(row));
}

void ReturnState::chooseReason(const QString& reason) {
    m_reasons.setChosen(reason);
}

void ReturnState::chooseRefund(const QString& mode) {
    m_refunds.setChosen(mode);
}

// Rows at zero are left out, and each pick carries the bill line's own number rather than the row.
// The preview and the save both take their picks from here, so they work on the same set.
std::vector<Db::ReturnPick> ReturnState::picks() const {
    std::vector<Db::ReturnPick> picks;
    const auto& lines = m_lines.lines();
    for (std::size_t row = 0; row < lines.size(); ++row)
        if (lines[row].picked > 0) picks.push_back({lines[row].line, lines[row].picked});
    return picks;
}

void ReturnState::picked(bool changed) {
    if (!changed) return;
    try {
        m_note = Db::previewCreditNote(m_sale, picks());
    } catch (const std::exception& e) {
        // An empty note replaces the old one, so the value on show can't be that of an earlier
        // pick. The picks themselves stay as they are.
        m_note = Record::object();
        ui::toast(failureText(e, QStringLiteral("Could not work out the credit note.")));
    }
    emit pickChanged();
}

void ReturnState::saveReturn() {
    save(false);
}

void ReturnState::saveExchange() {
    save(true);
}

// Both ways to save meet here and differ only in the refund mode stored and the flag sent on. The
// picks are left in place on failure, so the user can try again without picking anew.
void ReturnState::save(bool exchange) {
    if (!canSave()) return;
    // Raised and announced before the write, as canSave is false while it is set: a second press
    // during the save returns at the check above.
    m_saving = true;
    emit pickChanged();
    try {
        m_saved = Db::saveCreditNote(m_sale, picks(), m_reasons.chosen(),
                                     exchange ? Db::exchangeRefund : m_refunds.chosen());
    } catch (const std::exception& e) {
        m_saving = false;
        emit pickChanged();
        ui::toast(QStringLiteral("Could not save the credit note: ") +
                  failureText(e, QStringLiteral("the shop data could not be written")) +
                  QStringLiteral(". Nothing was stored."));
        return;
    }
    // The flag is lowered before saved goes out, and m_saved is already filled, because the
    // receiver reads savedNote straight from its handler.
    m_saving = false;
    emit pickChanged();
    emit saved(exchange);
}
