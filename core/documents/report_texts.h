// The texts the report's exports make of its fields, as bytes appended to a buffer: a year's
// export makes a few hundred thousand of them, so the common forms are written without a QString
// or a Record in between (and read the same as the shared forms they stand for).
#pragma once

#include <string>
#include <string_view>

namespace report_texts {

// 1,00,000.00: ui::money without its rupee sign, which the PDF fonts lack.
void appendMoney(std::string& out, double amount);
// A record's day as 05-03-2025, or nothing when it is not a date.
void appendDay(std::string& out, std::string_view text);
// Digits of a whole number.
void appendWhole(std::string& out, long long value);

}  // namespace report_texts
