// Conversions between keys, numbers and texts of records, and the nesting check that every JSON
// text from outside passes before it is parsed.
#include "store/record.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "store/map_room.h"

// nlohmann's JSON value has no reserve of its own, so the room is made in the vector beneath it,
// reached through membersOf. Up to `members` members can then be added without the earlier ones
// being copied again.
Record mapWithRoom(std::size_t members) {
    Record map = Record::object();
    membersOf(map).reserve(members);
    return map;
}

// A value that is not a map is copied as it is, and `more` and `without` play no part. The room
// counts the member left out too: a map of 3 with more = 1 gets room for 4, even when only 2 are
// copied. emplace_back does not look for a member of the same name, which holds here because the
// names come from a map that already has each name once.
Record copyWithRoom(const Record& value, std::size_t more, std::string_view without) {
    if (!value.is_object()) return value;
    Record copy = mapWithRoom(value.size() + more);
    Members& members = membersOf(copy);
    for (const auto& [name, member] : value.get_ref<const Record::object_t&>())
        if (without.empty() || name != without) members.emplace_back(name, member);
    return copy;
}

Record keyToJson(const Key& key) {
    if (const auto* n = std::get_if<std::int64_t>(&key)) return *n;
    return std::get<std::string>(key);
}

// Only whole numbers and texts can be keys: 5 gives a key, while 5.0, true and null give none.
std::optional<Key> keyFromJson(const Record& value) {
    if (value.is_number_integer()) {
        // nlohmann reads a whole number without a minus sign as unsigned, so this is the usual
        // case, not a rare one. A number above 9223372036854775807 would wrap to a negative key in
        // the cast below, so it gives no key.
        if (value.is_number_unsigned() &&
            value.get<std::uint64_t>() >
                static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            return std::nullopt;
        return Key{value.get<std::int64_t>()};
    }
    if (value.is_string()) return Key{value.get<std::string>()};
    return std::nullopt;
}

// The number 7 and the text "7" come out the same, so the result alone does not tell which kind of
// key it was.
std::string keyText(const Key& key) {
    if (const auto* n = std::get_if<std::int64_t>(&key)) return std::to_string(*n);
    return std::get<std::string>(key);
}

QString textOf(const Record& value) {
    return value.is_string() ? QString::fromStdString(value.get_ref<const std::string&>())
                             : QString();
}

// A missing field, a field holding something other than a text and an empty text all compare equal
// to "", so a caller can't tell them apart.
QString textField(const Record& record, const char* field) {
    if (!record.is_object()) return {};
    const auto it = record.find(field);
    return it == record.end() ? QString() : textOf(*it);
}

double numberField(const Record& record, const char* field, double fallback) {
    if (!record.is_object()) return fallback;
    const auto it = record.find(field);
    return it != record.end() && it->is_number() ? it->get<double>() : fallback;
}

Record addNumbers(const Record& a, const Record& b) {
    const Record x = a.is_number() ? a : Record(0);
    const Record y = b.is_number() ? b : Record(0);
    // is_number_integer() holds for signed and unsigned numbers alike, so a parsed 5 (unsigned)
    // and a computed -3 (signed) meet here and give the whole number 2.
    if (x.is_number_integer() && y.is_number_integer())
        return x.get<std::int64_t>() + y.get<std::int64_t>();
    return x.get<double>() + y.get<double>();
}

Record negated(const Record& number) {
    // Whole numbers are tested first because is_number() is true for them too: in the other order
    // 5 would become -5.0.
    if (number.is_number_integer()) return -number.get<std::int64_t>();
    if (number.is_number()) return -number.get<double>();
    return 0;
}

namespace {

// nlohmann's own writer, for what the fast path leaves to it.
void appendByNlohmann(std::string& out, const Record& value) {
    nlohmann::detail::serializer<Record> writer(nlohmann::detail::output_adapter<char>(out), ' ');
    // The arguments ask for no indentation and leave non-ASCII text unescaped, as a plain dump()
    // does.
    writer.dump(value, false, false, 0);
}

template <typename Number>
void appendNumber(std::string& out, Number n) {
    // The longest whole number of 64 bits, -9223372036854775808, takes 20 characters, so to_chars
    // can't run out of room.
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
    out.append(digits, static_cast<std::size_t>(end - digits));
}

}  // namespace

// Whether nlohmann writes the text as it is between its quotes: ASCII without quotes,
// backslashes or control characters. Escapes, and the UTF-8 check that refuses a broken
// sequence, stay nlohmann's.
bool plainText(std::string_view text) {
    bool plain = true;
    for (const char c : text) {
        // Where char is signed, bytes from 0x80 up are negative; as unsigned they compare
        // correctly with both bounds.
        const auto byte = static_cast<unsigned char>(c);
        plain &= byte >= 0x20 && byte < 0x80 && c != '"' && c != '\\';
    }
    return plain;
}

void appendDump(std::string& out, std::string_view text) {
    if (!plainText(text)) {
        appendByNlohmann(out, Record(std::string(text)));
        return;
    }
    // The text and its two quotes are written in place after one resize: abc takes 5 bytes, with
    // the quotes at 0 and 4. The text must not be a view into `out`, since the resize may move
    // what it points to.
    const std::size_t at = out.size();
    out.resize(at + text.size() + 2);
    char* to = out.data() + at;
    to[0] = '"';
    std::memcpy(to + 1, text.data(), text.size());
    to[text.size() + 1] = '"';
}

// Calls itself once per level of nesting, so the depth of the value is the depth of the stack.
// Members go out in the order the map holds them, and names take the same path as text values.
void appendDump(std::string& out, const Record& value) {
    using Type = Record::value_t;
    switch (value.type()) {
        case Type::object: {
            out += '{';
            bool first = true;
            for (const auto& [name, member] : value.get_ref<const Record::object_t&>()) {
                if (!first) out += ',';
                first = false;
                appendDump(out, std::string_view(name));
                out += ':';
                appendDump(out, member);
            }
            out += '}';
            return;
        }
        case Type::array: {
            out += '[';
            bool first = true;
            for (const Record& item : value.get_ref<const Record::array_t&>()) {
                if (!first) out += ',';
                first = false;
                appendDump(out, item);
            }
            out += ']';
            return;
        }
        case Type::string:
            appendDump(out, value.get_ref<const std::string&>());
            return;
        case Type::boolean:
            out += value.get<bool>() ? "true" : "false";
            return;
        case Type::null:
            out += "null";
            return;
        case Type::number_integer:
            appendNumber(out, value.get<std::int64_t>());
            return;
        // Kept apart from signed numbers, since a value above the signed range would come out
        // negative if read as one.
        case Type::number_unsigned:
            appendNumber(out, value.get<std::uint64_t>());
            return;
        case Type::number_float: {
            // nlohmann's shortest form that reads back the same (250.0, 99.5, 1e+20).
            const double x = value.get<double>();
            // JSON has no way to write infinity or NaN; they become null, as in nlohmann's writer,
            // and so read back as no number.
            if (!std::isfinite(x)) {
                out += "null";
                return;
            }
            char digits[64];
            const char* end = nlohmann::detail::to_chars(digits, digits + sizeof digits, x);
            out.append(digits, static_cast<std::size_t>(end - digits));
            return;
        }
        default:
            appendByNlohmann(out, value);
    }
}

QString numberText(const Record& value) {
    if (value.is_number()) return QString::fromStdString(value.dump());
    return textOf(value);
}

// One pass with a counter and no recursion, so the check itself can't run out of stack. The 65th
// bracket open at once ends it. The two kinds of bracket are not matched against each other, and
// closing ones without an opening one leave the depth at 0, so ]]] can't make up for later
// openings.
bool nestedTooDeep(std::string_view text) {
    int depth = 0;
    const char* at = text.data();
    const char* const end = at + text.size();
    while (at < end) {
        const char c = *at++;
        if (c == '[' || c == '{') {
            if (++depth > maxNesting) return true;
        } else if (c == ']' || c == '}') {
            if (depth > 0) --depth;
        } else if (c == '"') {
            // To the quote that closes the string: one not escaped by an odd run of backslashes.
            while (at < end) {
                const auto* quote = static_cast<const char*>(
                    std::memchr(at, '"', static_cast<std::size_t>(end - at)));
                // In a string that never closes, the rest of the text holds no bracket that
                // counts. Refusing such a text is left to the parser.
                if (!quote) return false;
                // In a\"b" the first quote follows one backslash, so it belongs to the string and
                // the search goes on; in a\\" the run is two, so the quote closes it. Looking back
                // stops at `at`, which lies just after a quote, so no run is cut short.
                const char* run = quote;
                while (run > at && run[-1] == '\\')
                    --run;
                at = quote + 1;
                if ((quote - run) % 2 == 0) break;
            }
        }
    }
    return false;
}

Record parseShallow(std::string_view text) {
    if (nestedTooDeep(text)) return Record(Record::value_t::discarded);
    // The last argument turns exceptions off: broken text comes back discarded, just like text
    // that nests too deeply.
    return Record::parse(text, nullptr, false);
}
