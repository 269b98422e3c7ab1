// A bill being made on the counter: its lines with quantity, rate and discount, the customer
// details, payment mode and inter-state switch, figures recomputed from the current settings on
// every read, and the save.
#pragma once

#include <optional>
#include <vector>

#include <QString>

#include "errors.h"
#include "sales/cart.h"
#include "store/record.h"

class BillDraft {
public:
    explicit BillDraft(QString customerName = {}, QString customerPhone = {});

    QString customerName, customerPhone, customerGstin;
    QString paymentMode = QStringLiteral("Cash");
    bool interState = false;

    // Every line computed with the current settings, each with the variant's stock at the time
    // it was added under `stock`.
    std::vector<Record> lines() const;
    // The bill figures of those lines.
    Record totals() const;
    // Both at once, as a redraw wants them.
    struct View {
        std::vector<Record> lines;
        Record totals;
    };
    View view() const;

    std::size_t lineCount() const { return m_lines.size(); }

    // Adds qty pieces of a variant with its product under `product`: to its line when it has
    // one, else as a new line. Returns the warning to show when the variant has no stock.
    std::optional<QString> addVariant(const Record& variant, const Record& qty = 1);
    // Each starting pair in order; the warnings of those without stock.
    std::vector<QString> addStartingLines(const std::vector<Cart::Line>& start);
    // Looks the trimmed text up as a barcode and adds one piece. Returns the text to show: the
    // not-found message, or the stock warning. Empty text, or a variant whose product has gone,
    // adds nothing and says nothing.
    std::optional<QString> addByBarcode(const QString& text);

    // The line's remove button: one piece less while it has more than one, else the line goes.
    void removeButton(std::size_t index);
    void removeLine(std::size_t index);

    // The edit dialog's starting texts: qty, rate, discount.
    struct EditTexts {
        QString qty, rate, discount;
    };
    EditTexts editTexts(std::size_t index) const;
    // "OK" of the edit dialog: a qty of 0 or less (or no number) is 1; discount within 0..100.
    void editLine(std::size_t index, const QString& qty, const QString& rate,
                  const QString& discount);

    // An exchange: the credit note (a record of credit_notes, with `id`) whose value this bill
    // takes as its first payment line, so that the customer pays, or gets back, only the
    // difference. The note's customer fills the customer fields that are still empty. Throws
    // UserError when the note can't be spent ("Credit note CN-3 is already used by bill INV-9",
    // "Credit note CN-3 was refunded in Cash"); saving checks that again.
    void setCreditNote(const Record& note);
    void clearCreditNote() { m_creditNote.reset(); }
    const std::optional<Record>& creditNote() const { return m_creditNote; }
    // The payment lines of the bill with these totals: none without a credit note; with one,
    // {"mode": "Credit note CN-3", "amount": 539} first and then {"mode": paymentMode, "amount":
    // grandTotal − 539}, what the customer pays, or gets back when it is below 0.
    Record payments(const Record& totals) const;
    // What the customer pays by paymentMode: the grand total less the credit note's value.
    double balance(const Record& totals) const;

    // Set by the first save and never cleared: the save button stays off.
    bool saving() const { return m_saving; }

    // Stores the bill (Db::saveSale) and returns it with `id`; an exchange bill carries
    // `creditNoteNo`, `creditNoteId` and `payments`, and its save marks the note as used. Throws
    // UserError "Add an item first" without lines; returns none when a save has already been
    // made.
    std::optional<Record> save();

    // What a held bill keeps of the draft (held_bills.cpp): the customer, payment mode,
    // inter-state switch, the credit note of an exchange (`creditNoteId`) and each line as
    // entered (rate, discount, the product's GST, the stock when added), none of the figures,
    // which come again from the settings of the day. A held exchange whose note has been spent
    // or deleted meanwhile comes back without it.
    Record inputs() const;
    static BillDraft fromInputs(const Record& inputs);

private:
    std::vector<Record> m_lines;  // input fields and `stock`; the figures are added on reading
    bool m_saving = false;
    std::optional<Record> m_creditNote;
};
