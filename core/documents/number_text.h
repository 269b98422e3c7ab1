// Number texts of the documents and files: the shortest decimal that reads back to the same
// value, as spreadsheet and JSON readers expect it.
#pragma once

#include <string>

#include <QString>

// 12.5, 7, 0.1, 1e+21, 1e-7: plain digits for magnitudes from 1e-6 up to below 1e21 and
// exponent notation outside; NaN, Infinity and -Infinity for values that are not finite.
QString shortestNumber(double value);
// The same as UTF-8 bytes, for writers that build their output as bytes.
std::string shortestDigits(double value);
