// Eway: the input files for the government e-way bill portal's bulk generation (its JSON
// schema and its upload sheet), the checks a bill must pass first, and the GST state table.
// The program never talks to the portal; the user uploads the file.
#pragma once

#include <optional>
#include <utility>
#include <vector>

#include <QByteArray>
#include <QString>

#include "store/record.h"

namespace Eway {

// A sale and the e-way details entered for it (the sale's `eway` field).
using Bill = std::pair<Record, Record>;

// The consignor block from the shop settings: gstin, name, addr1, addr2, place, pincode and
// state (the last two whole numbers, or null).
Record from();

// The problems that stop the file from being written, in rule order, each once.
std::vector<QString> check(const Record& sale, const Record& details);

// The portal's JSON file (schema 1.0.0621) for the bills, indented by two.
QByteArray json(const std::vector<Bill>& bills);
// The portal's bulk-upload sheet: one row per item of each bill.
QByteArray excel(const std::vector<Bill>& bills);
// One bill object of the JSON file, keys in the portal's order.
Record bill(const Record& sale, const Record& details);

// 2025-03-05 or 2025-03-05T10:00 → 05/03/2025; "" for anything else.
QString portalDate(const Record& text);
// The value's text without whitespace as a whole number; none when it does not read as one.
std::optional<std::int64_t> toInt(const Record& value);
// Only ASCII letters, digits and the extra characters kept (the rest blanked), blanks
// collapsed and trimmed, then cut to maxLength characters.
QString only(const Record& value, const QString& extra, int maxLength);
// GJ 05 ab-1234 → GJ05AB1234.
QString vehicleNumber(const Record& value);

inline const QString nameChars = QStringLiteral(" ./-");
inline const QString addressChars = QStringLiteral(" @#/,&.-");
inline const QString documentChars = QStringLiteral("/-");

// The GST state codes and names, in code order; "" for a code that is not in the table.
const std::vector<std::pair<int, QString>>& states();
QString stateName(std::optional<std::int64_t> code);

// EWB_ + the invoice number with every character but ASCII letters, digits, _ and - made _.
QString fileBaseName(const Record& sale);

}  // namespace Eway
