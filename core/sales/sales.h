// Recording and deleting sale bills, with their invoice numbers and the stock they move, and
// the one operation through which every stock movement passes.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <QString>

#include "store/db.h"

namespace Db {

// The next bill number on this device: the prefix, the device part on devices 2 and up, and
// this device's own invoice counter (INV-15, INV-3-15). A number that a stored bill already
// holds is never given again: when the counter is behind the bills (a damaged counter, an older
// copy restored), it moves on past the highest number of this device's form.
QString nextInvoiceNo(Txn& txn);

// The next number of one of this device's series of document numbers: `lead` followed by the
// meta counter `counter`, held against the numbers that the store's records hold in `field` as
// nextInvoiceNo describes. Credit notes are numbered this way too.
QString nextNumber(Txn& txn, Store store, const char* field, std::string_view counter,
                   const std::string& lead);

// What this device's bill numbers start with: the prefix, then the device part on devices 2 and
// up ("INV-" on devices 0 and 1, "INV-3-" on device 3).
std::string invoiceLead(const std::string& prefix, std::int64_t device);
// The counter value in a bill number of this device's form: 15 for "INV-15" after "INV-"; none
// for any other ("INV-3-15", "INV-x").
std::optional<std::int64_t> invoiceSerial(const std::string& invoiceNo, const std::string& lead);

// Stores a new sale with the next bill number and takes its lines out of stock, in one
// transaction. A sale of an exchange (with `creditNoteId`) marks that credit note as used in the
// same transaction, or is not stored when the note can't be spent (credit_notes.h). The given
// map gets its `invoiceNo` once the sale is stored; the stored sale is returned with `id`.
Record saveSale(Record& sale);
// The same with a map the caller gives up, which becomes the returned sale: a copy fewer. Room
// for two more members (number and key) keeps it from growing.
Record saveSale(Record&& sale);

// Puts the stock of a stored sale back and moves the sale to the recycle bin, in one
// transaction; the credit note an exchange bill spent becomes a refund due again. Throws
// UserError "This bill has credit notes (CN-3). Delete them first." while credit notes stand
// against it: their pieces are already back in stock.
void deleteSale(const Record& sale);

// Moves the stock of a stored bill, purchase or credit note by its lines' pieces (sign +1 or -1)
// and moves the record to the recycle bin, in one transaction; a record no longer stored changes
// nothing. `check` runs first in the transaction with the record as stored, and may refuse by
// throwing or write more.
void _deleteMovingStock(Store store, const Record& record, int sign,
                        const std::function<void(Txn&, const Record&)>& check = {});

// Adds delta pieces (a number; negative takes stock away) to a variant's stock and journals the
// difference, so that other devices add it to their own count. A missing variant moves nothing.
void _changeStock(Txn& txn, std::int64_t variantId, const Record& delta);

// Runs _changeStock for each line of a sale or purchase that names a variant, with its `qty`
// (a missing one counts 0), negated when `sign` is below 0.
void changeStockOfLines(Txn& txn, const Record& items, int sign);

}  // namespace Db
