// Reading the database file at open: simdjson checks each line and the value's text is kept as it
// stands; lines of an unusual shape are read exactly as nlohmann::json reads them; an unfinished
// transaction at the end is left out. Also turns a stored text into the Record it stands for.
#include "store/line_reader.h"

#include <simdjson.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <limits>

#include "errors.h"
#include "store/map_room.h"

using lines::markerKey;

namespace {

struct ParsedLine {
    enum class Kind { Change, Marker, Unreadable } kind = Kind::Unreadable;
    Change change;
    std::int64_t count = 0;
    QString why;
};

ParsedLine unreadable(const char* why) {
    ParsedLine p;
    p.why = QString::fromUtf8(why);
    return p;
}

ParsedLine parseLine(Record line) {
    if (line.is_discarded()) return unreadable("not JSON");
    if (!line.is_object()) return unreadable("not a JSON object");
    const auto keyIt = line.find("key");
    if (keyIt == line.end()) return unreadable("no \"key\"");
    auto key = keyFromJson(*keyIt);
    if (!key) return unreadable("the key is neither a whole number nor a text");
    std::string store;
    if (const auto s = line.find("store"); s != line.end()) {
        if (!s->is_string()) return unreadable("\"store\" is not a text");
        store = s->get<std::string>();
    }
    ParsedLine p;
    const auto deleted = line.find("deleted");
    if (deleted != line.end() && *deleted == true) {
        p.kind = ParsedLine::Kind::Change;
        p.change = Change{std::move(store), std::move(*key), std::nullopt};
        return p;
    }
    const auto value = line.find("value");
    if (value == line.end()) return unreadable("no \"value\"");
    if (store.empty() && *key == Key{std::string(markerKey)}) {
        const auto n = wholeNumber(*value);
        if (!n || *n < 1) return unreadable("a transaction marker without a line count");
        p.kind = ParsedLine::Kind::Marker;
        p.count = *n;
        return p;
    }
    p.kind = ParsedLine::Kind::Change;
    p.change = Change{std::move(store), std::move(*key), std::move(*value)};
    return p;
}

// --- the fast reader ----------------------------------------------------------------------
//
// simdjson checks each line; the value's text is then kept as it stands in the file. Lines of an
// unusual shape go to parseLine, which decides exactly as the file has always been read.

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The index just past the string that opens at `i`.
std::size_t endOfString(std::string_view t, std::size_t i) {
    std::size_t from = i + 1;
    while (true) {
        const void* hit = std::memchr(t.data() + from, '"', t.size() - from);
        if (!hit) return t.size();
        const auto quote = static_cast<std::size_t>(static_cast<const char*>(hit) - t.data());
        std::size_t slashes = 0;
        while (quote - slashes > i + 1 && t[quote - slashes - 1] == '\\')
            ++slashes;
        if (slashes % 2 == 0) return quote + 1;
        from = quote + 1;
    }
}

// "-0" is a signed zero to nlohmann::json but a plain zero to simdjson.
bool minusZeroAt(std::string_view t, std::size_t i) {
    if (i + 1 >= t.size() || t[i + 1] != '0') return false;
    return i + 2 >= t.size() || (t[i + 2] != '.' && t[i + 2] != 'e' && t[i + 2] != 'E');
}

// Moves `i` past the (valid) JSON value that starts there.
void skipValue(std::string_view t, std::size_t& i, bool& minusZero) {
    const char c = t[i];
    if (c == '"') {
        i = endOfString(t, i);
        return;
    }
    if (c == '{' || c == '[') {
        int depth = 0;
        while (i < t.size()) {
            const char d = t[i];
            if (d == '"') {
                i = endOfString(t, i);
                continue;
            }
            if (d == '{' || d == '[') {
                ++depth;
            } else if (d == '}' || d == ']') {
                if (--depth == 0) {
                    ++i;
                    return;
                }
            } else if (d == '-' && minusZeroAt(t, i)) {
                minusZero = true;
            }
            ++i;
        }
        return;
    }
    if (c == '-' && minusZeroAt(t, i)) minusZero = true;
    while (i < t.size() && t[i] != ',' && t[i] != '}' && t[i] != ']' && !isSpace(t[i]))
        ++i;
}

// The text of the last top-level member "value" of a valid JSON object. False when a member
// name holds an escape, which could spell "value" in another way.
bool valueText(std::string_view t, std::string_view& value, bool& minusZero) {
    std::size_t i = 1;
    bool found = false;
    auto spaces = [&] {
        while (i < t.size() && isSpace(t[i]))
            ++i;
    };
    spaces();
    while (i < t.size() && t[i] == '"') {
        const std::size_t nameEnd = endOfString(t, i);
        const std::string_view name = t.substr(i + 1, nameEnd - i - 2);
        if (name.find('\\') != std::string_view::npos) return false;
        i = nameEnd;
        spaces();
        ++i;  // the colon
        spaces();
        const std::size_t start = i;
        bool zero = false;
        skipValue(t, i, zero);
        if (name == "value") {
            value = t.substr(start, i - start);
            minusZero = zero;
            found = true;
        }
        spaces();
        if (i >= t.size() || t[i] != ',') break;
        ++i;
        spaces();
    }
    return found;
}

// Whether a "-0" may stand in the text outside a string: a minus sign where a value can start,
// followed by a lone zero. A text that merely looks so inside a string is taken too, which only
// sends the line to the slower reader.
bool mayHoldMinusZero(std::string_view t) {
    for (std::size_t from = 0; from < t.size();) {
        const void* hit = std::memchr(t.data() + from, '-', t.size() - from);
        if (!hit) return false;
        const auto i = static_cast<std::size_t>(static_cast<const char*>(hit) - t.data());
        const char before = i == 0 ? ',' : t[i - 1];
        if ((before == ':' || before == ',' || before == '[' || isSpace(before)) &&
            minusZeroAt(t, i))
            return true;
        from = i + 1;
    }
    return false;
}

// A text that the file spells as it is, between quotes: then the same bytes in the line are
// that text and the quote after them closes it.
bool plainText(std::string_view t) {
    return std::none_of(t.begin(), t.end(), [](char c) {
        return c == '"' || c == '\\' || static_cast<unsigned char>(c) < 0x20;
    });
}

// The value's text of a line whose members simdjson found to be key, store and value in that
// order, when the line spells them the way this program writes them:
// {"key":K,"store":"S","value":V}. Then the value is all between that start and the closing
// brace, found without walking through it. False leaves the line to valueText().
bool usualValueText(std::string_view t, simdjson::dom::element key, const std::string& store,
                    std::string_view& value, bool& minusZero) {
    constexpr std::string_view lead = "{\"key\":";
    if (t.size() < lead.size() + 2 || t.substr(0, lead.size()) != lead || t.back() != '}')
        return false;
    std::size_t i = lead.size();
    if (key.is_int64()) {
        char digits[24];
        const auto end =
            std::to_chars(digits, digits + sizeof digits, key.get_int64().value_unsafe()).ptr;
        const std::string_view number(digits, static_cast<std::size_t>(end - digits));
        if (t.substr(i, number.size()) != number) return false;
        i += number.size();
    } else {
        const std::string_view name = key.get_string().value_unsafe();
        if (!plainText(name) || t.size() < i + name.size() + 2 || t[i] != '"' ||
            t.substr(i + 1, name.size()) != name || t[i + 1 + name.size()] != '"')
            return false;
        i += name.size() + 2;
    }
    if (!store.empty()) {
        if (!plainText(store)) return false;
        constexpr std::string_view storeLead = ",\"store\":\"";
        if (t.substr(i, storeLead.size()) != storeLead ||
            t.substr(i + storeLead.size(), store.size()) != store)
            return false;
        i += storeLead.size() + store.size();
        if (i >= t.size() || t[i] != '"') return false;
        ++i;
    }
    constexpr std::string_view valueLead = ",\"value\":";
    if (t.substr(i, valueLead.size()) != valueLead) return false;
    i += valueLead.size();
    // The closing brace follows the value at once: a space before it would belong to neither.
    if (i + 1 >= t.size() || isSpace(t[t.size() - 2])) return false;
    value = t.substr(i, t.size() - 1 - i);
    minusZero = mayHoldMinusZero(value);
    return true;
}

FieldValue fieldValue(simdjson::dom::element e) {
    FieldValue f;
    switch (e.type()) {
        case simdjson::dom::element_type::INT64:
            f.kind = FieldValue::Kind::Value;
            f.value = static_cast<double>(e.get_int64().value_unsafe());
            break;
        case simdjson::dom::element_type::UINT64:
            // Beyond int64, nlohmann compares whole numbers in ways a double can't stand for.
            f.kind = FieldValue::Kind::Always;
            break;
        case simdjson::dom::element_type::DOUBLE:
            f.kind = FieldValue::Kind::Value;
            f.value = e.get_double().value_unsafe();
            break;
        case simdjson::dom::element_type::STRING:
            f.kind = FieldValue::Kind::Value;
            f.value = std::string(e.get_string().value_unsafe());
            break;
        default:
            break;
    }
    return f;
}

FieldValue fieldValue(const Record& v) {
    FieldValue f;
    if (v.is_number_unsigned() &&
        v.get<std::uint64_t>() >
            static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
        f.kind = FieldValue::Kind::Always;
    else if (v.is_number())
        f = {FieldValue::Kind::Value, v.get<double>()};
    else if (v.is_string())
        f = {FieldValue::Kind::Value, v.get<std::string>()};
    return f;
}

FieldValues fieldValues(simdjson::dom::element value) {
    const auto& names = RecordFile::indexedFields();
    FieldValues out{};
    simdjson::dom::object object;
    if (value.get_object().get(object)) return out;
    for (const auto field : object) {
        const std::string_view key = field.key;
        for (std::size_t i = 0; i < names.size(); ++i)
            // Length and first letter tell most members apart without a comparison call.
            if (key.size() == names[i].size() && !key.empty() && key[0] == names[i][0] &&
                key == names[i])
                out[i] = fieldValue(field.value);
    }
    return out;
}

FieldValues fieldValues(const Record& value) {
    const auto& names = RecordFile::indexedFields();
    FieldValues out{};
    if (!value.is_object()) return out;
    for (std::size_t i = 0; i < names.size(); ++i)
        if (const auto it = value.find(names[i]); it != value.end()) out[i] = fieldValue(*it);
    return out;
}

simdjson::dom::parser& threadParser() {
    thread_local simdjson::dom::parser parser;
    return parser;
}

// The same Record that nlohmann::json would read from the text: non-negative whole numbers are
// unsigned, negative ones signed, the others reals, and a repeated member name keeps its first
// place and its last value. `room` members more are reserved in a map (the `id` a read adds).
// A member named `omit` is left out of a map at the top.
Record fromDom(simdjson::dom::element e, std::size_t room = 0, std::string_view omit = {}) {
    switch (e.type()) {
        case simdjson::dom::element_type::OBJECT: {
            Record r = Record::object();
            const simdjson::dom::object object = e.get_object().value_unsafe();
            // The map's own member list: its emplace() would search it for every member.
            Members& members = membersOf(r);
            members.reserve(object.size() + room);
            for (const auto field : object) {
                if (!omit.empty() && field.key == omit) continue;
                const auto same = std::find_if(members.begin(), members.end(),
                                               [&](const auto& m) { return m.first == field.key; });
                if (same != members.end())
                    same->second = fromDom(field.value);
                else
                    members.emplace_back(std::string(field.key), fromDom(field.value));
            }
            return r;
        }
        case simdjson::dom::element_type::ARRAY: {
            Record r = Record::array();
            auto& items = r.get_ref<Record::array_t&>();
            const simdjson::dom::array array = e.get_array().value_unsafe();
            items.reserve(array.size());
            for (const auto item : array)
                items.push_back(fromDom(item));
            return r;
        }
        case simdjson::dom::element_type::INT64: {
            const std::int64_t n = e.get_int64().value_unsafe();
            if (n >= 0) return Record(static_cast<std::uint64_t>(n));
            return Record(n);
        }
        case simdjson::dom::element_type::UINT64:
            return Record(e.get_uint64().value_unsafe());
        case simdjson::dom::element_type::DOUBLE:
            return Record(e.get_double().value_unsafe());
        case simdjson::dom::element_type::STRING:
            return Record(std::string(e.get_string().value_unsafe()));
        case simdjson::dom::element_type::BOOL:
            return Record(e.get_bool().value_unsafe());
        case simdjson::dom::element_type::NULL_VALUE:
            break;
    }
    return Record(nullptr);
}

// A line as the fast reader understood it.
struct FastLine {
    enum class Kind { Value, Deletion, Marker } kind = Kind::Value;
    std::string store;
    Key key;
    std::string_view value;
    bool minusZero = false;
    std::int64_t count = 0;
    FieldValues fields;
};

// Reads a line of the usual shape; false leaves it to parseLine. The text must be followed by
// simdjson's padding of readable bytes.
bool readFast(simdjson::dom::parser& parser, std::string_view text, FastLine& out) {
    if (text.empty() || text.front() != '{') return false;
    simdjson::dom::element root;
    if (parser.parse(text.data(), text.size(), false).get(root)) return false;
    simdjson::dom::object object;
    if (root.get_object().get(object)) return false;
    std::optional<simdjson::dom::element> key, store, deleted, value;
    // Whether the members are key, store (unless the default store) and value, in that order,
    // each once: the shape every writer of the file gives a stored record.
    int members = 0;
    bool usual = true;
    for (const auto field : object) {
        ++members;
        if (field.key == "key") {
            usual = usual && members == 1;
            key = field.value;
        } else if (field.key == "store") {
            usual = usual && members == 2;
            store = field.value;
        } else if (field.key == "deleted") {
            usual = false;
            deleted = field.value;
        } else if (field.key == "value") {
            usual = usual && members == (store ? 3 : 2);
            value = field.value;
        } else {
            usual = false;
        }
    }
    usual = usual && value && members == (store ? 3 : 2);
    if (!key) return false;
    if (key->is_int64())
        out.key = Key{key->get_int64().value_unsafe()};
    else if (key->is_string())
        out.key = Key{std::string(key->get_string().value_unsafe())};
    else
        return false;
    if (store) {
        if (!store->is_string()) return false;
        out.store = std::string(store->get_string().value_unsafe());
    }
    if (deleted && deleted->is_bool() && deleted->get_bool().value_unsafe()) {
        out.kind = FastLine::Kind::Deletion;
        return true;
    }
    if (!value) return false;
    if (out.store.empty() && out.key == Key{std::string(markerKey)}) {
        if (!value->is_int64() || value->get_int64().value_unsafe() < 1) return false;
        out.kind = FastLine::Kind::Marker;
        out.count = value->get_int64().value_unsafe();
        return true;
    }
    if (!(usual && usualValueText(text, *key, out.store, out.value, out.minusZero)) &&
        !valueText(text, out.value, out.minusZero))
        return false;
    out.kind = FastLine::Kind::Value;
    out.fields = fieldValues(*value);
    return true;
}

}  // namespace

namespace lines {

FieldValues fieldValuesOfValue(const Record& value) {
    return fieldValues(value);
}

FieldValues fieldValuesOf(const StoredText& text) {
    if (text.exact) return fieldValues(*text.exact);
    if (!text.slowParse) {
        simdjson::dom::element root;
        if (!threadParser().parse(text.data, text.size, true).get(root)) return fieldValues(root);
    }
    return fieldValues(Record::parse(text.view(), nullptr, false));
}

}  // namespace lines

Record parseStored(const StoredText& text) {
    if (text.exact) return *text.exact;
    if (!text.slowParse) {
        simdjson::dom::element root;
        if (!threadParser().parse(text.data, text.size, true).get(root)) return fromDom(root, 1);
    }
    return Record::parse(text.view());
}

Record parseStoredWithout(const StoredText& text, std::string_view member) {
    if (!text.exact && !text.slowParse) {
        simdjson::dom::element root;
        if (!threadParser().parse(text.data, text.size, true).get(root))
            return fromDom(root, 1, member);
    }
    Record value = parseStored(text);
    if (value.is_object()) value.erase(std::string(member));
    return value;
}

// One line of an unfinished transaction, applied once the transaction is whole.
struct RecordFile::Staged {
    std::string store;
    Key key;
    std::optional<StoredText> text;
    FieldValues fields;
};

void RecordFile::load(const char* content, std::size_t size) {
    m_loading = true;
    readLines(content, size);
    m_loading = false;
    for (auto& [name, data] : m_stores) {
        for (auto& [field, index] : data.indexes)
            index.finishLoad();
        data.entries.shrink_to_fit();
    }
}

void RecordFile::readLines(const char* content, std::size_t size) {
    std::vector<Staged> group;   // lines of an unfinished multi-line transaction
    std::int64_t groupLeft = 0;  // lines it still needs
    std::size_t groupStart = 0;  // byte offset of its marker
    std::size_t pos = 0;
    std::int64_t lineNo = 0;
    // simdjson refuses a line nested deeper than records go, which then takes the slow path
    // below and is set aside there, before nlohmann::json could recurse into it.
    simdjson::dom::parser parser;
    if (parser.allocate(4096, maxNesting) != simdjson::SUCCESS)
        throw OpenError(
            QStringLiteral("Could not read %1: out of memory").arg(m_path).toStdString());
    auto flushGroup = [&] {
        for (auto& staged : group)
            apply(staged.store, staged.key, staged.text ? &*staged.text : nullptr, staged.fields);
        group.clear();
        groupLeft = 0;
    };

    while (pos < size) {
        const void* hit = std::memchr(content + pos, '\n', size - pos);
        if (!hit) break;  // a last line without its newline was cut off
        const auto nl = static_cast<std::size_t>(static_cast<const char*>(hit) - content);
        ++lineNo;
        std::string_view text(content + pos, nl - pos);
        const std::size_t lineStart = pos;
        pos = nl + 1;
        if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
        if (text.empty()) {
            if (groupLeft == 0) m_goodEnd = static_cast<std::int64_t>(pos);
            continue;
        }

        if (lineNo == 1 && !nestedTooDeep(text)) {
            const Record json = Record::parse(text.begin(), text.end(), nullptr, false);
            if (json.is_object() && !json.contains("key")) {
                if (json.contains("codec"))
                    throw OpenError(QStringLiteral("%1 is encoded (it has a \"codec\"), which this "
                                                   "program does not read")
                                        .arg(m_path)
                                        .toStdString());
                const auto version = json.find("version");
                if (version == json.end() || wholeNumber(*version) != 1) {
                    m_problems.push_back({1, QStringLiteral("the header has no \"version\": 1")});
                    m_headerSound = false;
                }
                int words = 0;
                for (auto it = json.begin(); it != json.end(); ++it)
                    if (it.key() != "version") words += wholeNumber(it.value()) == 1 ? 1 : 100;
                if (words != 1) {
                    m_problems.push_back(
                        {1,
                         QStringLiteral("the header does not name its format with the value 1")});
                    m_headerSound = false;
                }
                m_goodEnd = static_cast<std::int64_t>(pos);
                continue;
            }
            m_headerSound = false;
            if (json.is_discarded()) {
                m_problems.push_back({1, QStringLiteral("the header line is not JSON")});
                m_unreadable.emplace_back(text);
                m_goodEnd = static_cast<std::int64_t>(pos);
                continue;
            }
            m_problems.push_back({1, QStringLiteral("the file has no header line")});
        }

        Staged staged;
        bool isMarker = false;
        std::int64_t markerCount = 0;
        bool readable = true;
        FastLine fast;
        if (readFast(parser, text, fast)) {
            if (fast.kind == FastLine::Kind::Marker) {
                isMarker = true;
                markerCount = fast.count;
            } else {
                staged.store = std::move(fast.store);
                staged.key = std::move(fast.key);
                if (fast.kind == FastLine::Kind::Value) {
                    staged.text =
                        StoredText{fast.value.data(), static_cast<std::uint32_t>(fast.value.size()),
                                   false, fast.minusZero};
                    staged.fields = std::move(fast.fields);
                }
            }
        } else {
            ParsedLine parsed =
                nestedTooDeep(text)
                    ? unreadable("arrays and objects nested too deeply")
                    : parseLine(Record::parse(text.begin(), text.end(), nullptr, false));
            if (parsed.kind == ParsedLine::Kind::Marker) {
                isMarker = true;
                markerCount = parsed.count;
            } else if (parsed.kind == ParsedLine::Kind::Unreadable) {
                readable = false;
                m_problems.push_back(
                    {lineNo,
                     QStringLiteral("line %1 can't be read: %2").arg(lineNo).arg(parsed.why)});
                m_unreadable.emplace_back(text);
            } else {
                staged.store = std::move(parsed.change.store);
                staged.key = std::move(parsed.change.key);
                if (parsed.change.value) {
                    // Held as read, so that whatever made the fast reader step aside reads as it
                    // always has; the rewrite writes its dump().
                    staged.fields = fieldValues(*parsed.change.value);
                    StoredText kept = keep(parsed.change.value->dump());
                    m_exact.push_back(std::make_unique<Record>(std::move(*parsed.change.value)));
                    kept.exact = m_exact.back().get();
                    staged.text = kept;
                }
            }
        }

        if (isMarker) {
            // A marker while a group is open means that group was damaged in the middle of the
            // file; keep what it had rather than lose sound lines.
            if (groupLeft > 0) flushGroup();
            groupLeft = markerCount;
            groupStart = lineStart;
            continue;
        }
        if (readable) {
            if (groupLeft > 0)
                group.push_back(std::move(staged));
            else
                apply(staged.store, staged.key, staged.text ? &*staged.text : nullptr,
                      staged.fields);
        }
        if (groupLeft > 0 && --groupLeft == 0) flushGroup();
        if (groupLeft == 0) m_goodEnd = static_cast<std::int64_t>(pos);
    }

    // Whatever follows the last complete transaction never finished committing.
    const auto end = static_cast<std::int64_t>(size);
    if (groupLeft > 0) m_goodEnd = static_cast<std::int64_t>(groupStart);
    m_droppedTailBytes = end - m_goodEnd;
    if (m_droppedTailBytes > 0)
        m_problems.push_back(
            {lineNo + 1, QStringLiteral("the file ends in an unfinished transaction "
                                        "(%1 bytes), which is left out")
                             .arg(m_droppedTailBytes)});
}
