// The shortest round-trip digits come from std::to_chars; only the layout around them is ours.
#include "documents/number_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

QString shortestNumber(double value) {
    return QString::fromStdString(shortestDigits(value));
}

std::string shortestDigits(double value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
    if (value == 0) return "0";

    // Most numbers written are amounts in paise. Below 10^13 rupees the nearest double to one
    // reads back as its own two decimals with trailing zeros dropped: any text with fewer
    // digits lies at least a paisa away, farther than the double's spacing there.
    if (const double scaled = value * 100; std::fabs(scaled) < 1e15) {
        const auto paise = std::llround(scaled);
        if (static_cast<double>(paise) / 100 == value) {
            const long long magnitude = std::llabs(paise);
            std::string out = paise < 0 ? "-" : "";
            out += std::to_string(magnitude / 100);
            if (const long long cents = magnitude % 100; cents != 0) {
                out += '.';
                out += static_cast<char>('0' + cents / 10);
                if (cents % 10 != 0) out += static_cast<char>('0' + cents % 10);
            }
            return out;
        }
    }

    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value),
                                      std::chars_format::scientific);
    const std::string scientific(buffer, result.ptr);
    // d.ddddde±x: the significant digits and the power of ten of the first one.
    const auto e = scientific.find('e');
    std::string digits = scientific.substr(0, e);
    digits.erase(std::remove(digits.begin(), digits.end(), '.'), digits.end());
    const int exponent = std::stoi(scientific.substr(e + 1));
    const int n = static_cast<int>(digits.size());

    std::string out = value < 0 ? "-" : "";
    if (exponent >= 21 || exponent < -6) {
        out += digits.substr(0, 1);
        if (n > 1) out += "." + digits.substr(1);
        out += exponent < 0 ? "e-" : "e+";
        out += std::to_string(std::abs(exponent));
    } else if (exponent >= 0) {
        if (n <= exponent + 1) {
            out += digits + std::string(static_cast<std::size_t>(exponent + 1 - n), '0');
        } else {
            out += digits.substr(0, static_cast<std::size_t>(exponent + 1)) + "." +
                   digits.substr(static_cast<std::size_t>(exponent + 1));
        }
    } else {
        out += "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
    }
    return out;
}
