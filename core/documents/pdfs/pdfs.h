// pdfs: the printable documents made from shop records, the tax invoice of a sale (A4 or a
// thermal roll) and the sheet or roll of barcode labels, with the small texts they share.
#pragma once

#include <cstdint>
#include <vector>

#include <QByteArray>
#include <QString>

#include "documents/pdfs/layout.h"
#include "store/record.h"

namespace pdfs {

// The invoice of a saved sale in the paper of the setting billFormat, as a one-document PDF.
// Throws when a number the invoice prints is missing from the record.
QByteArray buildInvoicePdf(const Record& sale);
QByteArray a4Invoice(const Record& sale, const Record& settings);
QByteArray rollInvoice(const Record& sale, const Record& settings, double widthMm);

// A saved credit note on the invoice's layout and paper: titled "Credit Note", with its number
// and date, the bill it is against and why, the returned lines and their GST, and the refund.
// Throws as the invoice does when an amount is missing.
QByteArray buildCreditNotePdf(const Record& note);
QByteArray a4CreditNote(const Record& note, const Record& settings);
QByteArray rollCreditNote(const Record& note, const Record& settings, double widthMm);

// The shop block at the top of an invoice: logo and shop details.
pdf::BlockPtr header(const Record& settings, bool centred = false, double size = 18);
// A totals line: the label at the left and rs(amount) at the right.
pdf::BlockPtr sumRow(const QString& label, double amount, bool bold = false, double size = 10);

// "Rs. 105.00".
QString rs(double amount);
// 2025-03-05T14:07:00 → 05-03-2025 14:07; text that is not a date-time comes back unchanged.
QString fmtDate(const QString& text);
// Shirt (M / Red), Shirt (M), Shirt (Red) or Shirt.
QString itemName(const Record& item);
// A quantity or percent as printed: 2 for 2.0, 1.5 as it is.
QString quantityText(const Record& value);

struct LabelEntry {
    Record variant;  // with barcode, size, color, salePrice
    Record product;  // with name
    std::int64_t copies = 0;
};

// The labels of the entries, each entry repeated for its copies: one page per label on a roll
// (setting labelFormat not "a4") or 24 to an A4 sheet.
QByteArray buildLabelsPdf(const std::vector<LabelEntry>& entries);
// The same with the settings given: a worker thread builds from a copy taken on the UI thread.
QByteArray buildLabelsPdf(const std::vector<LabelEntry>& entries, const Record& settings);
// One label of the given size in points.
pdf::BlockPtr label(const LabelEntry& entry, const Record& settings, double width, double height);
// The Code 128 modules of a code (true = black), without quiet zone; empty when the code
// cannot be written in Code 128 or is empty.
std::vector<bool> code128(const QString& code);

}  // namespace pdfs
