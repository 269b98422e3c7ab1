// The shape of stored data: a record is a JSON map that keeps key order and whole vs real numbers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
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

// Appends the text that value.dump() writes, byte for byte, made faster: plain text (ASCII
// without quotes, backslashes or control characters) goes in as it is instead of character by
// character through nlohmann's escaping, which was most of the time a commit spent writing.
void appendDump(std::string& out, const Record& value);
// The same for a text: what Record(text).dump() writes.
void appendDump(std::string& out, std::string_view text);
inline void appendDump(std::string& out, const std::string& text) {
    appendDump(out, std::string_view(text));
}

// A number as records write it (5, 250.0, 99.5); a text as it is; anything else "".
QString numberText(const Record& value);

// Records are shallow: a JSON text that nests arrays and objects deeper than this is refused
// before anything parses it, whether it comes from the file, a backup or a sync reply. Copying,
// comparing and writing a value recurse once per level, so one line nested 100,000 deep would
// overflow the stack every time the file is opened.
inline constexpr int maxNesting = 64;

// Whether the text opens more than maxNesting arrays and objects inside each other, counting
// brackets outside strings; the text need not be valid JSON. [[1]] nests 2 deep.
bool nestedTooDeep(std::string_view text);
inline bool nestedTooDeep(const QByteArray& text) {
    return nestedTooDeep(std::string_view(text.constData(), static_cast<std::size_t>(text.size())));
}

// The JSON value of a text from outside (a file, a reply), or a discarded value when it is not
// JSON or nests too deeply: test with is_object() or is_discarded().
Record parseShallow(std::string_view text);
inline Record parseShallow(const QByteArray& text) {
    return parseShallow(std::string_view(text.constData(), static_cast<std::size_t>(text.size())));
}

// UTF-8 conversions between QString and the std::string that records hold.
inline std::string utf8(const QString& text) {
    return text.toStdString();
}
inline QString qstr(const std::string& text) {
    return QString::fromStdString(text);
}
