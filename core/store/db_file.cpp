// Reading, appending and rewriting the JSON-lines database file, crash-safe at every byte.
#include "store/db_file.h"

#include "errors.h"

#include <simdjson.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>

#include <QDir>
#include <QFileInfo>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

constexpr const char* markerKey = "~txn";

// --- the few file calls that differ between platforms -------------------------------------

#ifdef _WIN32
int openFile(const QString& path, bool append) {
    const int flags = _O_WRONLY | _O_CREAT | _O_BINARY | (append ? _O_APPEND : _O_TRUNC);
    return _wopen(reinterpret_cast<const wchar_t*>(path.utf16()), flags, _S_IREAD | _S_IWRITE);
}
int openForReading(const QString& path) {
    return _wopen(reinterpret_cast<const wchar_t*>(path.utf16()), _O_RDONLY | _O_BINARY);
}
long readAt(int fd, std::int64_t offset, char* data, std::size_t size) {
    if (_lseeki64(fd, offset, SEEK_SET) < 0) return -1;
    return _read(fd, data, static_cast<unsigned>(std::min<std::size_t>(size, 1 << 30)));
}
bool syncFile(int fd) {
    return _commit(fd) == 0;
}
bool truncateFile(int fd, std::int64_t size) {
    return _chsize_s(fd, size) == 0;
}
void closeFile(int fd) {
    _close(fd);
}
long writeSome(int fd, const char* data, std::size_t size) {
    return _write(fd, data, static_cast<unsigned>(std::min<std::size_t>(size, 1 << 30)));
}
bool replaceFile(const QString& from, const QString& to) {
    return MoveFileExW(reinterpret_cast<const wchar_t*>(from.utf16()),
                       reinterpret_cast<const wchar_t*>(to.utf16()),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}
// NTFS journals its metadata and the move above is written through.
void syncFolder(const QString&) {}
void writeBehind(int, std::int64_t, std::int64_t, std::int64_t) {}
#else
int openFile(const QString& path, bool append) {
    const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (append ? O_APPEND : O_TRUNC);
    return ::open(QFile::encodeName(path).constData(), flags, 0644);
}
int openForReading(const QString& path) {
    return ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
}
long readAt(int fd, std::int64_t offset, char* data, std::size_t size) {
    return ::pread(fd, data, size, static_cast<off_t>(offset));
}
bool syncFile(int fd) {
    return ::fsync(fd) == 0;
}
bool truncateFile(int fd, std::int64_t size) {
    return ::ftruncate(fd, size) == 0;
}
void closeFile(int fd) {
    ::close(fd);
}
long writeSome(int fd, const char* data, std::size_t size) {
    return ::write(fd, data, size);
}
bool replaceFile(const QString& from, const QString& to) {
    return ::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}
// Starts writing out the bytes [offset, offset + size) of a long background write and waits for
// the piece before them, so that only a little of it ever waits for the disk: a commit's fsync
// queues behind whatever is waiting.
void writeBehind(int fd, std::int64_t offset, std::int64_t size, std::int64_t previous) {
#ifdef __linux__
    ::sync_file_range(fd, offset, size, SYNC_FILE_RANGE_WRITE);
    if (previous > 0)
        ::sync_file_range(
            fd, offset - previous, previous,
            SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER);
#else
    (void)fd, (void)offset, (void)size, (void)previous;
#endif
}

// A rename is durable only once the folder that holds it is synced.
void syncFolder(const QString& folder) {
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}
#endif

bool writeAll(int fd, const std::string& data) {
    std::size_t done = 0;
    while (done < data.size()) {
        const long n = writeSome(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

std::string systemError() {
    return std::strerror(errno);
}

// Copies bytes [from, to) of one file to the end of another.
bool copyRange(int in, std::int64_t from, std::int64_t to, int out) {
    std::string chunk;
    while (from < to) {
        chunk.resize(static_cast<std::size_t>(std::min<std::int64_t>(to - from, 1 << 20)));
        const long n = readAt(in, from, chunk.data(), chunk.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        chunk.resize(static_cast<std::size_t>(n));
        if (!writeAll(out, chunk)) return false;
        from += n;
    }
    return true;
}

// --- lines ----------------------------------------------------------------------------------

// The part of a line between the key and the value: the store, when it is not the default one.
std::string storePart(const std::string& store) {
    return store.empty() ? std::string() : ",\"store\":" + Record(store).dump();
}

// Appends the line of one change to `out`; for a new value, gives where its text starts.
std::size_t appendLine(std::string& out, const Change& change) {
    out += "{\"key\":";
    out += keyToJson(change.key).dump();
    std::size_t valueAt = 0;
    if (change.value) {
        out += storePart(change.store);
        out += ",\"value\":";
        valueAt = out.size();
        out += change.value->dump();
    } else {
        out += ",\"deleted\":true";
        out += storePart(change.store);
    }
    out += "}\n";
    return valueAt;
}

std::string headerLine() {
    Record header = Record::object();
    header["version"] = 1;
    header[RecordFile::formatWord] = 1;
    return header.dump() + "\n";
}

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

QString describe(const QString& what, const std::string& path) {
    return what + QStringLiteral(" (") + QString::fromStdString(path) + QStringLiteral(")");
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
    FieldValues out(names.size());
    simdjson::dom::object object;
    if (value.get_object().get(object)) return out;
    for (const auto field : object)
        for (std::size_t i = 0; i < names.size(); ++i)
            if (field.key == names[i]) out[i] = fieldValue(field.value);
    return out;
}

FieldValues fieldValues(const Record& value) {
    const auto& names = RecordFile::indexedFields();
    FieldValues out(names.size());
    if (!value.is_object()) return out;
    for (std::size_t i = 0; i < names.size(); ++i)
        if (const auto it = value.find(names[i]); it != value.end()) out[i] = fieldValue(*it);
    return out;
}

simdjson::dom::parser& threadParser() {
    thread_local simdjson::dom::parser parser;
    return parser;
}

FieldValues fieldValuesOf(const StoredText& text) {
    if (text.exact) return fieldValues(*text.exact);
    if (!text.slowParse) {
        simdjson::dom::element root;
        if (!threadParser().parse(text.data, text.size, true).get(root)) return fieldValues(root);
    }
    return fieldValues(Record::parse(text.view(), nullptr, false));
}

// The same Record that nlohmann::json would read from the text: non-negative whole numbers are
// unsigned, negative ones signed, the others reals, and a repeated member name keeps its first
// place and its last value. `room` members more are reserved in a map (the `id` a read adds).
Record fromDom(simdjson::dom::element e, std::size_t room = 0) {
    switch (e.type()) {
        case simdjson::dom::element_type::OBJECT: {
            Record r = Record::object();
            const simdjson::dom::object object = e.get_object().value_unsafe();
            // The map's own member list: its emplace() would search it for every member.
            auto& members = static_cast<std::vector<std::pair<const std::string, Record>>&>(
                r.get_ref<Record::object_t&>());
            members.reserve(object.size() + room);
            for (const auto field : object) {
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
    for (const auto field : object) {
        if (field.key == "key")
            key = field.value;
        else if (field.key == "store")
            store = field.value;
        else if (field.key == "deleted")
            deleted = field.value;
        else if (field.key == "value")
            value = field.value;
    }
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
    if (!valueText(text, out.value, out.minusZero)) return false;
    out.kind = FastLine::Kind::Value;
    out.fields = fieldValues(*value);
    return true;
}

// --- rewriting -----------------------------------------------------------------------------

// Whether a valid JSON text is exactly what nlohmann::json writes for the value it reads: no
// spaces, the escapes it writes and no others, whole numbers in range without a leading zero,
// reals as it prints them, no member name twice. A rewrite may then copy the text as it is.
class CanonicalCheck {
public:
    explicit CanonicalCheck(std::string_view text) : m_t(text) {}
    bool run() { return value() && m_i == m_t.size(); }

private:
    bool value() {
        if (m_i >= m_t.size()) return false;
        switch (m_t[m_i]) {
            case '{':
                return object();
            case '[':
                return array();
            case '"':
                return string();
            case 't':
                return literal("true");
            case 'f':
                return literal("false");
            case 'n':
                return literal("null");
            default:
                return number();
        }
    }

    bool object() {
        ++m_i;
        if (next('}')) return true;
        std::vector<std::string_view> names;
        while (true) {
            const std::size_t start = m_i;
            if (m_i >= m_t.size() || m_t[m_i] != '"' || !string()) return false;
            const std::string_view name = m_t.substr(start, m_i - start);
            if (std::find(names.begin(), names.end(), name) != names.end()) return false;
            names.push_back(name);
            if (!next(':') || !value()) return false;
            if (next('}')) return true;
            if (!next(',')) return false;
        }
    }

    bool array() {
        ++m_i;
        if (next(']')) return true;
        while (true) {
            if (!value()) return false;
            if (next(']')) return true;
            if (!next(',')) return false;
        }
    }

    bool string() {
        ++m_i;
        while (m_i < m_t.size()) {
            const char c = m_t[m_i];
            if (c == '"') {
                ++m_i;
                return true;
            }
            if (c != '\\') {
                ++m_i;
                continue;
            }
            if (m_i + 1 >= m_t.size()) return false;
            const char e = m_t[m_i + 1];
            if (e == '"' || e == '\\' || e == 'b' || e == 'f' || e == 'n' || e == 'r' || e == 't') {
                m_i += 2;
                continue;
            }
            // Only control characters without a short form are written as \u00xx.
            if (e != 'u' || m_i + 6 > m_t.size()) return false;
            const std::string_view hex = m_t.substr(m_i + 2, 4);
            if (hex[0] != '0' || hex[1] != '0' || (hex[2] != '0' && hex[2] != '1')) return false;
            const char low = hex[3];
            if (!((low >= '0' && low <= '9') || (low >= 'a' && low <= 'f'))) return false;
            const int code = (hex[2] - '0') * 16 + (low <= '9' ? low - '0' : low - 'a' + 10);
            if (code == 0x08 || code == 0x09 || code == 0x0a || code == 0x0c || code == 0x0d)
                return false;
            m_i += 6;
        }
        return false;
    }

    bool literal(std::string_view word) {
        if (m_t.substr(m_i, word.size()) != word) return false;
        m_i += word.size();
        return true;
    }

    bool number() {
        const std::size_t start = m_i;
        bool real = false;
        while (m_i < m_t.size()) {
            const char c = m_t[m_i];
            if (c == '.' || c == 'e' || c == 'E')
                real = true;
            else if (!(c == '-' || c == '+' || (c >= '0' && c <= '9')))
                break;
            ++m_i;
        }
        const std::string_view token = m_t.substr(start, m_i - start);
        if (token.empty()) return false;
        const char* first = token.data();
        const char* last = token.data() + token.size();
        if (!real) {
            const std::string_view digits = token.front() == '-' ? token.substr(1) : token;
            if (digits.empty() || (digits.size() > 1 && digits.front() == '0')) return false;
            if (token == "-0") return false;
            if (token.front() == '-') {
                std::int64_t n = 0;
                const auto r = std::from_chars(first, last, n);
                return r.ec == std::errc() && r.ptr == last;
            }
            std::uint64_t n = 0;
            const auto r = std::from_chars(first, last, n);
            return r.ec == std::errc() && r.ptr == last;
        }
        double d = 0;
        const auto r = std::from_chars(first, last, d);
        if (r.ec != std::errc() || r.ptr != last || !std::isfinite(d)) return false;
        return Record(d).dump() == token;
    }

    bool next(char c) {
        if (m_i < m_t.size() && m_t[m_i] == c) {
            ++m_i;
            return true;
        }
        return false;
    }

    std::string_view m_t;
    std::size_t m_i = 0;
};

// A record of a background rewrite's snapshot under a whole-number key: plain data, so that
// taking the snapshot of a big file costs the UI thread little.
struct NumberedText {
    std::int64_t key;
    StoredText text;
};

// The records of one store for a rewrite: those under whole-number keys, then the others.
struct StoreLines {
    const std::string* name;
    const std::vector<NumberedText>* numbers;
    const std::vector<StoredEntry>* entries;
};

void appendRecordLine(std::string& chunk, const std::string& key, const std::string& middle,
                      const StoredText& text) {
    chunk += "{\"key\":";
    chunk += key;
    chunk += middle;
    if (text.canonical || CanonicalCheck(text.view()).run())
        chunk += text.view();
    else
        chunk += Record::parse(text.view()).dump();
    chunk += "}\n";
}

// Writes the header and one line per record; false on a write error or when cancelled.
// In the background (with `cancel`), each chunk is written out at once and followed by a pause,
// which leaves the disk free for the commits' fsyncs most of the time.
bool writeRecords(int fd, const std::vector<StoreLines>& stores, std::int64_t& written,
                  const std::atomic<bool>* cancel, const std::atomic<int>* committing) {
    std::string chunk = headerLine();
    std::int64_t previous = 0;
    written = 0;
    for (const auto& store : stores) {
        const std::string middle = storePart(*store.name) + ",\"value\":";
        const std::size_t numbers = store.numbers ? store.numbers->size() : 0;
        const std::size_t count = numbers + store.entries->size();
        for (std::size_t i = 0; i < count; ++i) {
            if (i < numbers) {
                const NumberedText& line = (*store.numbers)[i];
                appendRecordLine(chunk, std::to_string(line.key), middle, line.text);
            } else {
                const StoredEntry& entry = (*store.entries)[i - numbers];
                appendRecordLine(chunk, keyToJson(entry.key).dump(), middle, entry.text);
            }
            if (chunk.size() >= (cancel ? (1u << 18) : (1u << 20))) {
                if (cancel && cancel->load(std::memory_order_relaxed)) return false;
                // A commit waiting for its fsync goes first.
                for (int wait = 0; committing && committing->load() > 0 && wait < 100; ++wait)
                    std::this_thread::sleep_for(std::chrono::microseconds(200));
                if (!writeAll(fd, chunk)) return false;
                const auto size = static_cast<std::int64_t>(chunk.size());
                if (cancel) {
                    writeBehind(fd, written, size, previous);
                    std::this_thread::sleep_for(std::chrono::microseconds(2500));
                }
                written += size;
                previous = size;
                chunk.clear();
            }
        }
    }
    if (!writeAll(fd, chunk)) return false;
    written += static_cast<std::int64_t>(chunk.size());
    return true;
}

const StoredEntry* findEntry(const std::vector<StoredEntry>& entries, const Key& key) {
    const auto it = std::lower_bound(entries.begin(), entries.end(), key,
                                     [](const StoredEntry& e, const Key& k) { return e.key < k; });
    return it != entries.end() && it->key == key ? &*it : nullptr;
}

QString tempPathFor(const QString& path) {
    const QFileInfo info(path);
    return info.absolutePath() + QStringLiteral("/~") + info.fileName();
}

}  // namespace

// --- stores ----------------------------------------------------------------------------------

Record parseStored(const StoredText& text) {
    if (text.exact) return *text.exact;
    if (!text.slowParse) {
        simdjson::dom::element root;
        if (!threadParser().parse(text.data, text.size, true).get(root)) return fromDom(root, 1);
    }
    return Record::parse(text.view());
}

StoredRecords::iterator StoredRecords::begin() const {
    return iterator(m_data.entries.data());
}
StoredRecords::iterator StoredRecords::end() const {
    return iterator(m_data.entries.data() + m_data.entries.size());
}
std::size_t StoredRecords::size() const {
    return m_data.entries.size();
}
StoredRecords::operator std::map<Key, Record>() const {
    std::map<Key, Record> all;
    for (const auto& entry : m_data.entries)
        all.emplace_hint(all.end(), entry.key, parseStored(entry.text));
    return all;
}

const StoredEntry* StoreData::find(const Key& key) const {
    return findEntry(entries, key);
}

const std::vector<std::string>& RecordFile::indexedFields() {
    static const std::vector<std::string> fields{"date", "productId", "barcode"};
    return fields;
}

// One line of an unfinished transaction, applied once the transaction is whole.
struct RecordFile::Staged {
    std::string store;
    Key key;
    std::optional<StoredText> text;
    FieldValues fields;
};

// A rewrite running on a worker thread. The worker owns everything here until `done`; the
// transactions committed meanwhile are counted by the UI thread.
struct RecordFile::Rewrite {
    struct StoreSnapshot {
        std::string name;
        std::vector<NumberedText> numbers;
        std::vector<StoredEntry> others;
    };
    std::vector<StoreSnapshot> snapshot;
    std::int64_t from = 0;    // the file's size when the snapshot was taken
    std::int64_t copied = 0;  // how far the old file has been copied into the new one
    std::int64_t written = 0;
    QString temp;
    int fd = -1;
    bool ok = false;
    std::string why;
    std::atomic<bool> cancel{false};
    std::atomic<bool> done{false};
    std::thread thread;

    // The lines committed meanwhile, counted as the rewrite rule counts lines of the new file.
    std::int64_t tailLines = 0;
    std::int64_t tailObsolete = 0;
    std::map<std::string, std::set<Key>> touched;
    void note(const std::string& store, const Key& key) {
        ++tailLines;
        auto& keys = touched[store];
        bool seen = keys.count(key) > 0;
        for (const auto& held : snapshot) {
            if (seen || held.name != store) continue;
            if (const auto* n = std::get_if<std::int64_t>(&key))
                seen = std::binary_search(
                    held.numbers.begin(), held.numbers.end(), NumberedText{*n, {}},
                    [](const NumberedText& a, const NumberedText& b) { return a.key < b.key; });
            else
                seen = findEntry(held.others, key) != nullptr;
        }
        if (seen) ++tailObsolete;
        keys.insert(key);
    }
};

RecordFile::RecordFile() = default;

std::unique_ptr<RecordFile> RecordFile::open(const QString& path, Mode mode) {
    std::unique_ptr<RecordFile> file(new RecordFile);
    file->m_path = QFileInfo(path).absoluteFilePath();
    file->m_mode = mode;
    const QFileInfo info(file->m_path);
    if (info.exists() && !info.isFile())
        throw OpenError(QStringLiteral("%1 is not a file").arg(path).toStdString());
    if (!info.exists()) {
        if (mode == Mode::ReadOnly)
            throw OpenError(
                QStringLiteral("There is no database file at %1").arg(path).toStdString());
        if (!QDir().mkpath(info.absolutePath()))
            throw OpenError(QStringLiteral("Could not make the folder %1")
                                .arg(info.absolutePath())
                                .toStdString());
        file->writeFresh();
        return file;
    }

    std::ifstream in(QFile::encodeName(file->m_path).constData(), std::ios::binary);
    if (!in)
        throw OpenError(
            describe(QStringLiteral("Could not read %1").arg(path), systemError()).toStdString());
    // simdjson reads a little past the end of what it parses.
    const auto capacity = static_cast<std::size_t>(info.size());
    file->m_content.reset(new char[capacity + simdjson::SIMDJSON_PADDING]);
    in.read(file->m_content.get(), static_cast<std::streamsize>(capacity));
    const auto size = static_cast<std::size_t>(in.gcount());
    std::memset(file->m_content.get() + size, 0, capacity + simdjson::SIMDJSON_PADDING - size);
    if (in.bad()) throw OpenError(QStringLiteral("Could not read %1").arg(path).toStdString());
    file->m_bytes = static_cast<std::int64_t>(size);

    if (size == 0) {
        if (mode == Mode::ReadWrite)
            file->writeFresh();
        else
            file->m_problems.push_back({1, QStringLiteral("the file is empty: no header line")});
        return file;
    }
    file->load(file->m_content.get(), size);
    if (mode == Mode::ReadWrite) file->repairAfterLoad();
    file->m_published = file->m_bytes;
    return file;
}

RecordFile::~RecordFile() {
    cancelRewrite();
    if (m_closer.joinable()) m_closer.join();
    if (m_fd >= 0) closeFile(m_fd);
}

const StoreData* RecordFile::store(const std::string& name) const {
    const auto it = m_stores.find(name);
    return it == m_stores.end() ? nullptr : &it->second;
}

std::optional<Record> RecordFile::find(const std::string& store, const Key& key) const {
    const StoreData* data = this->store(store);
    if (!data) return std::nullopt;
    const StoredEntry* entry = data->find(key);
    if (!entry) return std::nullopt;
    return parseStored(entry->text);
}

std::optional<std::vector<Key>> RecordFile::candidates(const std::string& store,
                                                       const std::string& field,
                                                       const IndexRange& range) const {
    const auto& names = indexedFields();
    if (std::find(names.begin(), names.end(), field) == names.end()) return std::nullopt;
    std::vector<Key> keys;
    const StoreData* data = this->store(store);
    if (!data) return keys;
    const auto index = data->indexes.find(field);
    if (index == data->indexes.end()) return keys;
    const auto& byValue = index->second.byValue;
    auto it =
        range.lowest
            ? byValue.lower_bound({*range.lowest, Key{std::numeric_limits<std::int64_t>::min()}})
            : byValue.begin();
    for (; it != byValue.end(); ++it) {
        if (range.highest && *range.highest < it->first) break;
        keys.push_back(it->second);
    }
    keys.insert(keys.end(), index->second.always.begin(), index->second.always.end());
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    return keys;
}

StoredText RecordFile::keep(std::string text) {
    m_kept.push_back(std::make_unique<std::string>(std::move(text)));
    const std::string& kept = *m_kept.back();
    return StoredText{kept.data(), static_cast<std::uint32_t>(kept.size()), true, false};
}

void RecordFile::load(const char* content, std::size_t size) {
    std::vector<Staged> group;   // lines of an unfinished multi-line transaction
    std::int64_t groupLeft = 0;  // lines it still needs
    std::size_t groupStart = 0;  // byte offset of its marker
    std::size_t pos = 0;
    std::int64_t lineNo = 0;
    simdjson::dom::parser parser;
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

        if (lineNo == 1) {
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
            ParsedLine parsed = parseLine(Record::parse(text.begin(), text.end(), nullptr, false));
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

void RecordFile::apply(const std::string& store, const Key& key, const StoredText* text,
                       const FieldValues& fields) {
    StoreData& data = m_stores[store];
    auto& entries = data.entries;
    auto it = entries.end();
    if (entries.empty() || entries.back().key < key)
        it = entries.end();
    else
        it = std::lower_bound(entries.begin(), entries.end(), key,
                              [](const StoredEntry& e, const Key& k) { return e.key < k; });
    const bool live = it != entries.end() && it->key == key;
    const bool seen = live || data.deleted.count(key) > 0;
    ++m_lines;
    if (seen) ++m_obsolete;
    if (const auto* n = std::get_if<std::int64_t>(&key))
        data.highestKey = std::max(data.highestKey, *n);
    if (m_rewrite) m_rewrite->note(store, key);

    const auto& names = indexedFields();
    if (live && !data.indexes.empty()) {
        const FieldValues old = fieldValuesOf(it->text);
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (old[i].kind == FieldValue::Kind::Absent) continue;
            const auto index = data.indexes.find(names[i]);
            if (index == data.indexes.end()) continue;
            if (old[i].kind == FieldValue::Kind::Value)
                index->second.byValue.erase({old[i].value, key});
            else
                index->second.always.erase(key);
        }
    }
    if (text) {
        if (live)
            it->text = *text;
        else
            entries.insert(it, StoredEntry{key, *text});
        data.deleted.erase(key);
        for (std::size_t i = 0; i < fields.size(); ++i) {
            if (fields[i].kind == FieldValue::Kind::Absent) continue;
            FieldIndex& index = data.indexes[names[i]];
            if (fields[i].kind == FieldValue::Kind::Value) {
                std::pair<IndexValue, Key> item{fields[i].value, key};
                // Bills arrive in the order of their days: most go at the end.
                if (!index.byValue.empty() && *index.byValue.rbegin() < item)
                    index.byValue.emplace_hint(index.byValue.end(), std::move(item));
                else
                    index.byValue.insert(std::move(item));
            } else {
                index.always.insert(key);
            }
        }
    } else {
        if (live) entries.erase(it);
        data.deleted.insert(key);
    }
}

bool RecordFile::rewriteDue() const {
    return m_obsolete > 5 && m_obsolete * 5 > m_lines;
}

void RecordFile::repairAfterLoad() {
    if (!m_unreadable.empty()) {
        // Unreadable lines leave the database at the rewrite; keep them beside it so that
        // nothing a user typed is lost for good.
        const int fd = openFile(m_path + QStringLiteral(".unreadable"), true);
        std::string kept;
        for (const auto& line : m_unreadable)
            kept += line + "\n";
        const bool ok = fd >= 0 && writeAll(fd, kept) && syncFile(fd);
        if (fd >= 0) closeFile(fd);
        if (!ok)
            throw OpenError(QStringLiteral("Could not set the unreadable lines of %1 aside")
                                .arg(m_path)
                                .toStdString());
    }
    if (!m_unreadable.empty() || !m_headerSound) {
        compact();
        return;
    }
    openForAppend();
    if (m_droppedTailBytes > 0) {
        if (!truncateFile(m_fd, m_goodEnd) || !syncFile(m_fd))
            throw OpenError(describe(QStringLiteral("Could not repair the end of %1").arg(m_path),
                                     systemError())
                                .toStdString());
        m_bytes = m_goodEnd;
        m_droppedTailBytes = 0;
    }
    m_published = m_bytes;
    maybeRewrite();
}

void RecordFile::openForAppend() {
    if (m_fd >= 0) closeFile(m_fd);
    m_fd = openFile(m_path, true);
    if (m_fd < 0)
        throw OpenError(
            describe(QStringLiteral("Could not open %1 for writing").arg(m_path), systemError())
                .toStdString());
}

void RecordFile::writeFresh() {
    m_stores.clear();
    m_lines = m_obsolete = 0;
    compact();
}

void RecordFile::commit(const std::vector<Change>& changes) {
    if (m_mode == Mode::ReadOnly) throw std::logic_error("commit on a read-only database file");
    finishRewrite(false);
    if (m_fd < 0)
        throw std::runtime_error("The database file can't be written until it is opened again");
    if (changes.empty()) return;

    std::string lines;
    if (changes.size() > 1) {
        Change marker{defaultStore, Key{std::string(markerKey)},
                      Record(static_cast<std::int64_t>(changes.size()))};
        appendLine(lines, marker);
    }
    std::vector<std::pair<std::size_t, std::size_t>> values;  // where each value's text lies
    values.reserve(changes.size());
    for (const auto& change : changes) {
        const std::size_t at = appendLine(lines, change);
        values.emplace_back(at, change.value ? lines.size() - 2 - at : 0);
    }

    ++m_committing;
    const bool written = writeAll(m_fd, lines) && syncFile(m_fd);
    --m_committing;
    if (!written) {
        const std::string why = systemError();
        // Take back a partial append so the next transaction starts on a clean line.
        if (!truncateFile(m_fd, m_bytes)) {
            closeFile(m_fd);
            m_fd = -1;
        }
        throw std::runtime_error("Could not write the database file: " + why);
    }
    m_bytes += static_cast<std::int64_t>(lines.size());
    m_published = m_bytes;

    const StoredText all = keep(std::move(lines));
    for (std::size_t i = 0; i < changes.size(); ++i) {
        const Change& change = changes[i];
        if (!change.value) {
            apply(change.store, change.key, nullptr, {});
            continue;
        }
        const StoredText text{all.data + values[i].first,
                              static_cast<std::uint32_t>(values[i].second), true, false};
        apply(change.store, change.key, &text, fieldValuesOf(text));
    }
    maybeRewrite();
}

void RecordFile::maybeRewrite() {
    if (m_mode == Mode::ReadOnly || !rewriteDue() || m_compactFailed || m_rewrite) return;
    if (m_bytes >= m_backgroundFrom) {
        startRewrite();
        return;
    }
    try {
        compact();
    } catch (const std::exception&) {
        // The transaction itself is safely on disk; a rewrite that fails (a full disk, say)
        // is tried again at the next open rather than after every write.
        m_compactFailed = true;
    }
}

void RecordFile::compact() {
    cancelRewrite();
    const QString temp = tempPathFor(m_path);
    const int fd = openFile(temp, false);
    if (fd < 0)
        throw OpenError(
            describe(QStringLiteral("Could not write %1").arg(temp), systemError()).toStdString());

    std::vector<StoreLines> stores;
    std::int64_t lines = 0;
    for (const auto& [name, data] : m_stores) {
        stores.push_back({&name, nullptr, &data.entries});
        lines += static_cast<std::int64_t>(data.entries.size());
    }
    std::int64_t written = 0;
    bool ok = writeRecords(fd, stores, written, nullptr, nullptr) && syncFile(fd);
    const std::string why = ok ? std::string() : systemError();
    closeFile(fd);
    if (!ok || !replaceFile(temp, m_path)) {
        QFile::remove(temp);
        throw OpenError(describe(QStringLiteral("Could not rewrite %1").arg(m_path),
                                 why.empty() ? systemError() : why)
                            .toStdString());
    }
    syncFolder(QFileInfo(m_path).absolutePath());

    openForAppend();
    m_bytes = written;
    m_published = written;
    m_goodEnd = written;
    m_lines = lines;
    m_obsolete = 0;
    m_droppedTailBytes = 0;
    m_compactFailed = false;
    for (auto& [name, data] : m_stores)
        data.deleted.clear();
}

void RecordFile::startRewrite() {
    auto rewrite = std::make_unique<Rewrite>();
    // Copying the record list is all the UI thread does: the texts it points to never change.
    for (const auto& [name, data] : m_stores) {
        Rewrite::StoreSnapshot& held = rewrite->snapshot.emplace_back();
        held.name = name;
        held.numbers.reserve(data.entries.size());
        for (const StoredEntry& entry : data.entries) {
            if (const auto* n = std::get_if<std::int64_t>(&entry.key))
                held.numbers.push_back({*n, entry.text});
            else
                held.others.push_back(entry);
        }
    }
    rewrite->from = m_bytes;
    rewrite->temp = tempPathFor(m_path);
    Rewrite* r = rewrite.get();
    const QString path = m_path;
    const std::atomic<std::int64_t>* published = &m_published;
    const std::atomic<int>* committing = &m_committing;
    r->thread = std::thread([r, path, published, committing] {
        r->fd = openFile(r->temp, false);
        std::vector<StoreLines> stores;
        for (const auto& held : r->snapshot)
            stores.push_back({&held.name, &held.numbers, &held.others});
        bool ok = r->fd >= 0 && writeRecords(r->fd, stores, r->written, &r->cancel, committing);
        // Transactions committed meanwhile follow, as they stand in the old file.
        r->copied = r->from;
        const int in = ok ? openForReading(path) : -1;
        ok = ok && in >= 0;
        for (int round = 0; ok && round < 3; ++round) {
            const std::int64_t end = published->load();
            if (end <= r->copied) break;
            ok = copyRange(in, r->copied, end, r->fd);
            r->written += end - r->copied;
            r->copied = end;
        }
        if (in >= 0) closeFile(in);
        ok = ok && !r->cancel.load() && syncFile(r->fd);
        if (!ok) r->why = systemError();
        r->ok = ok;
        r->done.store(true, std::memory_order_release);
    });
    m_rewrite = std::move(rewrite);
}

void RecordFile::finishRewrite() {
    finishRewrite(true);
}

void RecordFile::finishRewrite(bool wait) {
    if (!m_rewrite) return;
    if (!wait && !m_rewrite->done.load(std::memory_order_acquire)) return;
    m_rewrite->thread.join();
    std::unique_ptr<Rewrite> r = std::move(m_rewrite);
    auto fail = [&] {
        if (r->fd >= 0) closeFile(r->fd);
        QFile::remove(r->temp);
        m_compactFailed = true;
    };
    if (!r->ok) return fail();
    if (m_bytes > r->copied) {
        const int in = openForReading(m_path);
        const bool ok = in >= 0 && copyRange(in, r->copied, m_bytes, r->fd) && syncFile(r->fd);
        if (in >= 0) closeFile(in);
        if (!ok) return fail();
        r->written += m_bytes - r->copied;
    }
    closeFile(r->fd);
    r->fd = -1;
    if (!replaceFile(r->temp, m_path)) return fail();
    syncFolder(QFileInfo(m_path).absolutePath());
    // The last handle of the old file frees its blocks when closed, which takes a while for a
    // big file: that handle goes to a thread of its own.
    const int oldFile = m_fd;
    m_fd = -1;
    openForAppend();
    if (m_closer.joinable()) m_closer.join();
    m_closer = std::thread([oldFile, size = r->from] {
        // A little at a time, and not while the commit that finished the rewrite syncs: a
        // commit's fsync waits for the blocks freed before it.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        for (std::int64_t left = size; left > 0; left -= 4 << 20) {
            truncateFile(oldFile, left);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        closeFile(oldFile);
    });

    // The new file holds the snapshot's records, then the lines committed since.
    std::int64_t lines = 0;
    for (const auto& held : r->snapshot)
        lines += static_cast<std::int64_t>(held.numbers.size() + held.others.size());
    for (auto& [name, data] : m_stores) {
        const auto& keys = r->touched[name];
        for (auto it = data.deleted.begin(); it != data.deleted.end();)
            it = keys.count(*it) ? std::next(it) : data.deleted.erase(it);
    }
    m_bytes = r->written;
    m_published = m_bytes;
    m_goodEnd = m_bytes;
    m_lines = lines + r->tailLines;
    m_obsolete = r->tailObsolete;
    m_compactFailed = false;
}

void RecordFile::cancelRewrite() {
    if (!m_rewrite) return;
    m_rewrite->cancel = true;
    m_rewrite->thread.join();
    if (m_rewrite->fd >= 0) closeFile(m_rewrite->fd);
    QFile::remove(m_rewrite->temp);
    m_rewrite.reset();
}
