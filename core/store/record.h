// The shape of stored data: a record is a JSON map that keeps key order and whole vs real numbers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include <QString>
#include <nlohmann/json.hpp>

#include "store/whole_number.h"

using Record = nlohmann::ordered_json;

// A record key: whole numbers in the record stores, text in the meta store. Whole numbers sort
// before texts, then each in its natural order.
using Key = std::variant<std::int64_t, std::string>;

Record keyToJson(const Key& key);
std::optional<Key> keyFromJson(const Record& value);
std::string keyText(const Key& key);

// Text of a JSON value when it is a text, else empty.
QString textOf(const Record& value);
QString textField(const Record& record, const char* field);

// The number in a field, or `fallback` when the field is missing or holds no number.
double numberField(const Record& record, const char* field, double fallback = 0);

// Sum and negation of two numbers that keep whole numbers whole: 5 + 3 is 8, 5 + 3.0 is 8.0.
// Anything that is not a number counts as the whole number 0.
Record addNumbers(const Record& a, const Record& b);
Record negated(const Record& number);

// A number as records write it (5, 250.0, 99.5); a text as it is; anything else "".
QString numberText(const Record& value);

// UTF-8 conversions between QString and the std::string that records hold.
inline std::string utf8(const QString& text) {
    return text.toStdString();
}
inline QString qstr(const std::string& text) {
    return QString::fromStdString(text);
}
