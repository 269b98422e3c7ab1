// Reading, appending and rewriting the JSON-lines database file, crash-safe at every byte.
#include "db_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>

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

// Reserved key of the marker line. commit writes it in the default store, and parseLine recognises
// it only there; under a named store the same key is an ordinary record.
constexpr const char* markerKey = "~txn";

// --- the few file calls that differ between platforms -------------------------------------

#ifdef _WIN32
int openFile(const QString& path, bool append) {
    // Binary mode keeps "\n" a single byte on disk. m_bytes and m_goodEnd are byte offsets used
    // for truncation, so a translation to "\r\n" would put them out of step with the file.
    const int flags = _O_WRONLY | _O_CREAT | _O_BINARY | (append ? _O_APPEND : _O_TRUNC);
    return _wopen(reinterpret_cast<const wchar_t*>(path.utf16()), flags, _S_IREAD | _S_IWRITE);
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
    // _write takes an unsigned count and returns an int, so one call is capped at 1 GiB (1 << 30);
    // writeAll loops for the rest.
    return _write(fd, data, static_cast<unsigned>(std::min<std::size_t>(size, 1 << 30)));
}
bool replaceFile(const QString& from, const QString& to) {
    return MoveFileExW(reinterpret_cast<const wchar_t*>(from.utf16()),
                       reinterpret_cast<const wchar_t*>(to.utf16()),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}
// NTFS journals its metadata and the move above is written through.
void syncFolder(const QString&) {}
#else
int openFile(const QString& path, bool append) {
    // With O_APPEND every write goes to the current end of the file, so after commit cuts off a
    // failed append the next one lands at the new end without a seek. O_TRUNC, used for the temp
    // file, clears whatever an interrupted rewrite left there.
    const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (append ? O_APPEND : O_TRUNC);
    return ::open(QFile::encodeName(path).constData(), flags, 0644);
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
// A rename is durable only once the folder that holds it is synced.
void syncFolder(const QString& folder) {
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_CLOEXEC);
    // Best effort: the rename has already happened by now, so a folder that can't be opened is not
    // reported as a failed rewrite.
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}
#endif

// Writes the whole text or returns false. A call may take only part of the data, so the loop goes
// on from `done`; on false an unknown part may already be in the file, and the caller has to undo
// it.
bool writeAll(int fd, const std::string& data) {
    std::size_t done = 0;
    while (done < data.size()) {
        const long n = writeSome(fd, data.data() + done, data.size() - done);
        // A signal that interrupts the call before anything was written is no failure; the same
        // bytes are tried again.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Reads errno, so it must be called before any further file call can overwrite it.
std::string systemError() {
    return std::strerror(errno);
}

// --- lines ----------------------------------------------------------------------------------

std::string lineFor(const Change& change) {
    // The line is put together by hand, so its members keep a fixed order. dump() without an
    // indent escapes line breaks inside texts, so a record always takes exactly one line; load
    // relies on that when it splits at "\n".
    std::string line = "{\"key\":" + keyToJson(change.key).dump();
    const std::string store =
        change.store.empty() ? std::string() : ",\"store\":" + Record(change.store).dump();
    if (change.value) {
        line += store;
        line += ",\"value\":";
        line += change.value->dump();
    } else {
        line += ",\"deleted\":true";
        line += store;
    }
    line += "}\n";
    return line;
}

std::string headerLine() {
    Record header = Record::object();
    header["version"] = 1;
    header[RecordFile::formatWord] = 1;
    return header.dump() + "\n";
}

// What parseLine made of one line: `change` counts only for Kind::Change, `count` only for
// Kind::Marker and `why` only for Kind::Unreadable.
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

// Sorts one parsed line into change, marker or unreadable without throwing for a malformed one, so
// load can note a bad line and go on with the next.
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
    // Only a literal true deletes, and it wins over a "value" on the same line; with
    // "deleted":false the line is read as an ordinary value.
    if (deleted != line.end() && *deleted == true) {
        p.kind = ParsedLine::Kind::Change;
        p.change = Change{std::move(store), std::move(*key), std::nullopt};
        return p;
    }
    const auto value = line.find("value");
    if (value == line.end()) return unreadable("no \"value\"");
    if (store.empty() && *key == Key{std::string(markerKey)}) {
        // A count below 1 would leave load with no lines to wait for, so such a marker is reported
        // as unreadable instead.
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

}  // namespace

// Reads the whole file into memory and replays it through load. Only ReadWrite goes on to repair
// the file and open it for appending; a ReadOnly object keeps m_fd at -1 and just lists what it
// found in m_problems.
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
    std::string content(static_cast<std::size_t>(info.size()), '\0');
    in.read(content.data(), static_cast<std::streamsize>(content.size()));
    // The size was taken before reading; if fewer bytes came, the rest of the buffer is cut off so
    // that no zero bytes are parsed as file content.
    content.resize(static_cast<std::size_t>(in.gcount()));
    if (in.bad()) throw OpenError(QStringLiteral("Could not read %1").arg(path).toStdString());
    file->m_bytes = static_cast<std::int64_t>(content.size());

    // An existing file of zero bytes is treated like a missing one in ReadWrite mode and gets its
    // header; ReadOnly reports it and shows no stores.
    if (content.empty()) {
        if (mode == Mode::ReadWrite)
            file->writeFresh();
        else
            file->m_problems.push_back({1, QStringLiteral("the file is empty: no header line")});
        return file;
    }
    file->load(content);
    if (mode == Mode::ReadWrite) file->repairAfterLoad(content);
    return file;
}

RecordFile::~RecordFile() {
    if (m_fd >= 0) closeFile(m_fd);
}

const StoreData* RecordFile::store(const std::string& name) const {
    const auto it = m_stores.find(name);
    return it == m_stores.end() ? nullptr : &it->second;
}

// Returns null for an unknown store as well as an unknown key. The pointer leads into the map
// itself: a later change to that key overwrites the value behind it, and a deletion leaves it
// dangling.
const Record* RecordFile::find(const std::string& store, const Key& key) const {
    const StoreData* data = this->store(store);
    if (!data) return nullptr;
    const auto it = data->records.find(key);
    return it == data->records.end() ? nullptr : &it->second;
}

// Replays the lines in file order, so the last one for a key wins. Changes behind a marker wait in
// `group` until all the announced lines have been seen. m_goodEnd follows the byte after the last
// complete transaction, which is where repairAfterLoad cuts the file.
void RecordFile::load(const std::string& content) {
    std::vector<Change> group;   // lines of an unfinished multi-line transaction
    std::int64_t groupLeft = 0;  // lines it still needs
    std::size_t groupStart = 0;  // byte offset of its marker
    std::size_t pos = 0;
    std::int64_t lineNo = 0;
    auto flushGroup = [&] {
        for (auto& change : group)
            apply(std::move(change));
        group.clear();
        groupLeft = 0;
    };

    while (pos < content.size()) {
        const std::size_t nl = content.find('\n', pos);
        // commit writes the newline as the last byte of a line, so a tail without one is an
        // unfinished append, even if its text happens to parse.
        if (nl == std::string::npos) break;  // a last line without its newline was cut off
        ++lineNo;
        std::string_view text(content.data() + pos, nl - pos);
        const std::size_t lineStart = pos;
        pos = nl + 1;
        if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
        if (text.empty()) {
            // A blank line inside an open group must not move the good end, or a cut would keep
            // the marker and part of its transaction.
            if (groupLeft == 0) m_goodEnd = static_cast<std::int64_t>(pos);
            continue;
        }
        Record json = Record::parse(text.begin(), text.end(), nullptr, false);

        if (lineNo == 1) {
            // Only an object without a "key" passes for a header. A first line that is a record
            // falls through to parseLine, so its data is kept although the header is missing.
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
                // Exactly one member besides "version" must have the value 1. {"version":1,"a":1}
                // gives 1 and is sound; {"version":1,"a":1,"b":1} gives 2 and {"version":1,"a":2}
                // gives 100, and both are refused.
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

        ParsedLine parsed = parseLine(std::move(json));
        if (parsed.kind == ParsedLine::Kind::Marker) {
            // A marker while a group is open means that group was damaged in the middle of the
            // file; keep what it had rather than lose sound lines.
            if (groupLeft > 0) flushGroup();
            groupLeft = parsed.count;
            groupStart = lineStart;
            continue;
        }
        if (parsed.kind == ParsedLine::Kind::Unreadable) {
            m_problems.push_back(
                {lineNo, QStringLiteral("line %1 can't be read: %2").arg(lineNo).arg(parsed.why)});
            m_unreadable.emplace_back(text);
        } else if (groupLeft > 0) {
            group.push_back(std::move(parsed.change));
        } else {
            apply(std::move(parsed.change));
        }
        // An unreadable line uses up its place in the group too. With a marker of 3 and a bad
        // second line, the other two are still applied and the group ends where it should, instead
        // of swallowing the first line of the next transaction.
        if (groupLeft > 0 && --groupLeft == 0) flushGroup();
        if (groupLeft == 0) m_goodEnd = static_cast<std::int64_t>(pos);
    }

    // Whatever follows the last complete transaction never finished committing.
    const auto end = static_cast<std::int64_t>(content.size());
    // The open group was never applied, so the file is cut at its marker. The good end can lie
    // further back when the group before it was damaged and flushed; moving it up to this marker
    // keeps the lines that were applied from that group.
    if (groupLeft > 0) m_goodEnd = static_cast<std::int64_t>(groupStart);
    m_droppedTailBytes = end - m_goodEnd;
    if (m_droppedTailBytes > 0)
        m_problems.push_back(
            {lineNo + 1, QStringLiteral("the file ends in an unfinished transaction "
                                        "(%1 bytes), which is left out")
                             .arg(m_droppedTailBytes)});
}

// Makes one record line take effect in memory and keeps the counters for rewriteDue. A line counts
// as obsolete when its key already had a line, be it a value or a deletion: writing key 7,
// deleting it and writing it again gives 3 lines, 2 of them obsolete.
void RecordFile::apply(Change&& change) {
    StoreData& data = m_stores[change.store];
    const bool seen = data.records.count(change.key) > 0 || data.deleted.count(change.key) > 0;
    ++m_lines;
    if (seen) ++m_obsolete;
    // Deletions raise the highest key as well, and removing a record never lowers it, so a deleted
    // number is not handed out again while this object lives.
    if (const auto* n = std::get_if<std::int64_t>(&change.key))
        data.highestKey = std::max(data.highestKey, *n);
    if (change.value) {
        data.deleted.erase(change.key);
        data.records.insert_or_assign(std::move(change.key), std::move(*change.value));
    } else {
        data.records.erase(change.key);
        data.deleted.insert(std::move(change.key));
    }
}

void RecordFile::apply(const Change& change) {
    // The temporary copy selects the Change&& overload; passing `change` itself would call this
    // function again without end.
    apply(Change(change));
}

bool RecordFile::rewriteDue() const {
    // More than 5 obsolete lines and more than a fifth of all: 6 of 29 is due (30 > 29), 6 of 30
    // is not (30 > 30 fails). The first condition spares small files constant rewriting.
    return m_obsolete > 5 && m_obsolete * 5 > m_lines;
}

void RecordFile::repairAfterLoad(const std::string& content) {
    if (!m_unreadable.empty()) {
        // Unreadable lines leave the database at the rewrite; keep them beside it so that
        // nothing a user typed is lost for good.
        const int fd = openFile(m_path + QStringLiteral(".unreadable"), true);
        std::string kept;
        for (const auto& line : m_unreadable)
            kept += line + "\n";
        // The copy must be on disk before compact runs, because the rewrite holds only what load
        // applied and drops these lines from the database.
        const bool ok = fd >= 0 && writeAll(fd, kept) && syncFile(fd);
        if (fd >= 0) closeFile(fd);
        if (!ok)
            throw OpenError(QStringLiteral("Could not set the unreadable lines of %1 aside")
                                .arg(m_path)
                                .toStdString());
    }
    // A rewrite also removes a cut-off tail, since it writes from memory. Only a file that is
    // otherwise in order takes the cheaper way of truncating below.
    if (!m_unreadable.empty() || !m_headerSound || rewriteDue()) {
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
    }
    (void)content;
}

void RecordFile::openForAppend() {
    // After a rewrite the old descriptor can still refer to the replaced file, where further
    // commits would be lost, so it is closed and the path is opened anew.
    if (m_fd >= 0) closeFile(m_fd);
    m_fd = openFile(m_path, true);
    if (m_fd < 0)
        throw OpenError(
            describe(QStringLiteral("Could not open %1 for writing").arg(m_path), systemError())
                .toStdString());
}

// With the stores emptied, compact writes just the header line, so a new file appears under its
// name complete or not at all.
void RecordFile::writeFresh() {
    m_stores.clear();
    m_lines = m_obsolete = 0;
    compact();
}

// Builds all lines in memory first, appends and syncs them, and touches the stores only after
// that, so memory never shows a change the disk may lack.
void RecordFile::commit(const std::vector<Change>& changes) {
    if (m_mode == Mode::ReadOnly) throw std::logic_error("commit on a read-only database file");
    if (m_fd < 0)
        throw std::runtime_error("The database file can't be written until it is opened again");
    if (changes.empty()) return;

    std::string lines;
    // A single line needs no marker: its newline alone tells load whether it is complete. Three
    // changes give a marker with the value 3 followed by three lines.
    if (changes.size() > 1) {
        Change marker{defaultStore, Key{std::string(markerKey)},
                      Record(static_cast<std::int64_t>(changes.size()))};
        lines = lineFor(marker);
    }
    for (const auto& change : changes)
        lines += lineFor(change);

    if (!writeAll(m_fd, lines) || !syncFile(m_fd)) {
        // Taken before truncateFile, which may set errno anew and hide the real cause.
        const std::string why = systemError();
        // Take back a partial append so the next transaction starts on a clean line.
        if (!truncateFile(m_fd, m_bytes)) {
            closeFile(m_fd);
            m_fd = -1;
        }
        throw std::runtime_error("Could not write the database file: " + why);
    }
    m_bytes += static_cast<std::int64_t>(lines.size());
    for (const auto& change : changes)
        apply(change);

    // After one failed rewrite the flag stops further attempts from here; a compact that succeeds
    // clears it.
    if (rewriteDue() && !m_compactFailed) {
        try {
            compact();
        } catch (const std::exception&) {
            // The transaction itself is safely on disk; a rewrite that fails (a full disk, say)
            // is tried again at the next open rather than after every write.
            m_compactFailed = true;
        }
    }
}

// Writes the header and the live records to a temp file, syncs it and only then puts it in the
// place of the database. Until that last step the old file is untouched, so a failure while
// writing costs nothing but the temp file.
void RecordFile::compact() {
    const QFileInfo info(m_path);
    // The temp file lies in the database's own folder, because a rename replaces a file in one
    // step only within the same file system.
    const QString temp = info.absolutePath() + QStringLiteral("/~") + info.fileName();
    const int fd = openFile(temp, false);
    if (fd < 0)
        throw OpenError(
            describe(QStringLiteral("Could not write %1").arg(temp), systemError()).toStdString());

    std::string chunk = headerLine();
    std::int64_t written = 0;
    std::int64_t lines = 0;
    bool ok = true;
    for (const auto& [name, data] : m_stores) {
        for (const auto& [key, value] : data.records) {
            chunk += lineFor(Change{name, key, value});
            ++lines;
            // Written out in pieces of about 1 MiB, so the text of a large database is not held in
            // memory a second time. After a failure `ok` skips the remaining writes.
            if (chunk.size() >= (1u << 20)) {
                ok = ok && writeAll(fd, chunk);
                written += static_cast<std::int64_t>(chunk.size());
                chunk.clear();
            }
        }
    }
    ok = ok && writeAll(fd, chunk) && syncFile(fd);
    written += static_cast<std::int64_t>(chunk.size());
    // Saved before closeFile and the removal of the temp file can change errno.
    const std::string why = ok ? std::string() : systemError();
    closeFile(fd);
    if (!ok || !replaceFile(temp, m_path)) {
        QFile::remove(temp);
        throw OpenError(describe(QStringLiteral("Could not rewrite %1").arg(m_path),
                                 why.empty() ? systemError() : why)
                            .toStdString());
    }
    syncFolder(info.absolutePath());

    openForAppend();
    // The counters now describe the new file. They are set only after it is in place, so a failed
    // rewrite leaves those of the old file valid.
    m_bytes = written;
    m_goodEnd = written;
    m_lines = lines;
    m_obsolete = 0;
    m_droppedTailBytes = 0;
    m_compactFailed = false;
    // The rewrite leaves deletion lines out, so these keys have no line any more, and the next one
    // written for them replaces nothing.
    for (auto& [name, data] : m_stores)
        data.deleted.clear();
}
