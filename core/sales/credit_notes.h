// Returns and size exchanges: GST credit notes against a stored bill, the pieces of its lines that
// can still come back, the stock they bring back, and the exchange bill that spends a note.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include <QString>
#include <QStringList>

#include "errors.h"
#include "store/db.h"

// A credit note, a record of the store `credit_notes`; the fields in the order they are stored:
//
//   creditNoteNo   "CN-3" on devices 0 and 1, "CN-2-3" on device 2: this device's own counter
//                  (meta "counter_creditNote"), never given twice, numbered like bills
//   date           day key of the return ("2025-03-05"); the period it counts in
//   createdAt      moment of the return
//   invoiceNo      number of the original bill ("INV-7")
//   invoiceDate    `date` of the original bill
//   saleId         key of the original bill in `sales` (keys are the same on every device)
//   customerName, customerPhone, customerGstin   copied from the original bill
//   reason         one of returnReasons(): "Size exchange", "Defect", "Other"
//   interState     the original bill's choice: IGST, or CGST and SGST halves
//   items          the returned lines, in the order of the bill, each the original bill's line
//                  with its fields (variantId, productId, name, size, color, hsn, barcode, price,
//                  discountPct, productGst, costPrice, unitNet, gstRate) and
//                    line      index of the line in the bill's `items` (0 for the first)
//                    qty       the pieces returned on this note
//                    taxable, tax, total   this note's share of the bill line's own figures,
//                              not figures recomputed under today's settings: the line's
//                              taxable × qty ÷ sold, rounded to paise, its tax rate percent
//                              of that; the note that returns a line's last pieces takes what the
//                              earlier notes left, so all notes of a line add up to the bill
//                              line to the paisa
//   taxable, tax, cgst, sgst, igst, roundOff, grandTotal, byRate
//                  gst::calcBill of the items with `interState`, as the bill was computed;
//                  grandTotal (whole rupees) is the value of the note
//   refundMode     how the value goes back: "Cash", "UPI", "Card", "Credit" (the bill's payment
//                  modes) or "Exchange" (spent on a new bill)
//   createdBy      username of the user who made it (null without one)
//   usedBy         only once an exchange bill has spent the note: that bill's `invoiceNo`, with
//   usedBySaleId   its key in `sales`. Deleting that bill takes both out again.
//   refundedAt     only on a refund due that was paid out later (settleRefund): the moment;
//                  refundMode then says how it was paid
//
// A note whose refundMode is "Exchange" and that no bill has used is a refund due: the customer
// has the value to come (refundDue()).

namespace Db {

// "Size exchange", "Defect", "Other": the reasons a note may give.
const QStringList& returnReasons();
// "Exchange", "Cash", "UPI", "Card", "Credit": the refund modes a note may have.
const QStringList& refundModes();
inline const QString exchangeRefund = QStringLiteral("Exchange");

// One line of a stored bill as a return sees it.
struct ReturnableLine {
    std::size_t line = 0;  // index in the bill's `items`
    Record item;           // the bill's line as stored
    double sold = 0;       // its `qty`
    double returned = 0;   // pieces of it on the bill's credit notes so far
    // What may still come back: sold − returned, never below 0.
    double returnable() const { return sold > returned ? sold - returned : 0; }
};

// Every line of the bill with what its credit notes have taken back, read now.
std::vector<ReturnableLine> returnableLines(const Record& sale);

// Pieces picked on the return dialog: `qty` pieces of the bill's line `line`.
struct ReturnPick {
    std::size_t line = 0;
    double qty = 0;
};

// The `items` and bill figures (taxable, tax, cgst, sgst, igst, roundOff, grandTotal, byRate)
// that saveCreditNote would store now for these picks, not stored: what the return dialog shows
// while pieces are picked. Picks of 0 pieces are left out; none gives zero figures. Throws
// UserError, as saveCreditNote does, for a line that has fewer pieces left.
Record previewCreditNote(const Record& sale, const std::vector<ReturnPick>& picks);

// Makes the credit note for the picked pieces of a stored bill (with `id`), in one transaction:
// the next credit note number, the pieces back into stock through _changeStock (journalled as
// deltas), and the note. The pieces still returnable are counted inside the transaction, so a
// piece is never returned twice on this device. Picks of 0 pieces are left out. Throws
// UserError, storing nothing: "Choose what comes back" (no pieces), "Choose a reason",
// "Choose how the money goes back", "This bill is no longer stored", and for a line that has
// fewer pieces left: "Only 1 piece of Shirt M Blue can still be returned" (the count, the
// line's name, size and colour). Returns the stored note with `id`.
Record saveCreditNote(const Record& sale, const std::vector<ReturnPick>& picks,
                      const QString& reason, const QString& refundMode);

// The credit notes of a bill, oldest first (by createdAt).
std::vector<Record> creditNotesOf(const Record& sale);

// A note of refund mode "Exchange" that no bill has used yet.
bool refundDue(const Record& note);
// Why the note can't pay for a new bill, or none when it is a refund due: "Credit note CN-3 is
// already used by bill INV-9", "Credit note CN-3 was refunded in Cash".
std::optional<QString> cannotSpend(const Record& note);

// A refund due paid out after all (the customer did not take a new bill): the note's refundMode
// becomes `mode`, one of refundModes() other than "Exchange", and `refundedAt` the moment, in one
// transaction. Throws UserError when the note is no longer due (cannotSpend's message, or "This
// credit note is no longer stored") or the mode is not one to pay out in ("Choose how the money
// goes back"). Returns the note as stored, with `id`.
Record settleRefund(const Record& note, const QString& mode);

// Moves a credit note to the recycle bin and takes its pieces out of stock again, in one
// transaction. Throws UserError "Credit note CN-3 is used by bill INV-9. Delete that bill
// first." when an exchange bill spent it; a note no longer stored changes nothing.
void deleteCreditNote(const Record& note);

// A line of a bill whose credit notes together return more pieces than it sold: two devices
// returned the same pieces before they synced.
struct OverReturn {
    std::int64_t saleId = 0;
    QString invoiceNo;
    std::size_t line = 0;
    QString itemName;  // name, size and colour
    double sold = 0;
    double returned = 0;
    QStringList creditNoteNos;  // the notes that return pieces of the line, oldest first
    // "Bill INV-7 line 1 (Shirt M Blue): 3 pieces returned of 2 sold, on CN-1, CN-2-1"
    QString text() const;
};

// The over-returned lines of a bill, given its credit notes (those of other bills are ignored).
std::vector<OverReturn> overReturns(const Record& sale, const std::vector<Record>& notes);
// The same with the bill's credit notes as stored now, for the bill view.
std::vector<OverReturn> overReturns(const Record& sale);

// --- the exchange bill (used by Db::saveSale and deleteSale) ---

// Inside the transaction that stores a bill carrying `creditNoteId` (with its `invoiceNo` and
// new key): marks that note as used by the bill. Throws UserError, so that the bill is not
// stored, when the note is gone ("Credit note CN-3 is no longer stored"), already used
// ("Credit note CN-3 is already used by bill INV-9") or worth another amount than the bill's
// credit note payment says.
void _useCreditNote(Txn& txn, const Record& sale, std::int64_t saleKey);
// Inside the transaction that deletes such a bill: the note becomes a refund due again.
void _releaseCreditNote(Txn& txn, const Record& sale);

}  // namespace Db
