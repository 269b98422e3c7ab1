// Rewriting the database file with one line per live record, through a temporary file renamed
// over it: at once (at open, on demand, or inside a commit of a small file), or on a worker
// thread from a copy of the record list while commits go on, the lines they append copied after
// it before it takes the old file's place.
#include "store/rewrite.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <functional>

#include <QFile>
#include <QFileInfo>

#include "errors.h"
#include "store/file_io.h"
#include "store/line_reader.h"

using namespace fileio;
using lines::storePart;

namespace {

std::string headerLine() {
    Record header = Record::object();
    header["version"] = 1;
    header[RecordFile::formatWord] = 1;
    return header.dump() + "\n";
}

// What a background rewrite leaves for the commit that swaps the files to copy and sync.
constexpr std::int64_t swapTail = 64 << 10;

// Where a rewrite's lines go: a piece at a time, false when it could not be written.
using Sink = std::function<bool(const std::string& piece)>;

// Copies bytes [from, to) of a file to the sink in pieces of up to `pieceSize`.
bool copyRange(int in, std::int64_t from, std::int64_t to, std::size_t pieceSize,
               const Sink& sink) {
    std::string chunk;
    while (from < to) {
        chunk.resize(static_cast<std::size_t>(
            std::min<std::int64_t>(to - from, static_cast<std::int64_t>(pieceSize))));
        const long n = readAt(in, from, chunk.data(), chunk.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        chunk.resize(static_cast<std::size_t>(n));
        if (!sink(chunk)) return false;
        from += n;
    }
    return true;
}

bool copyRange(int in, std::int64_t from, std::int64_t to, int out) {
    return copyRange(in, from, to, 1 << 20,
                     [out](const std::string& piece) { return writeAll(out, piece); });
}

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
    if (inWrittenForm(text))
        chunk += text.view();
    else
        chunk += Record::parse(text.view()).dump();
    chunk += "}\n";
}

// Writes the header and one line per record to the sink, in pieces of about `pieceSize`.
bool writeRecords(const std::vector<StoreLines>& stores, std::size_t pieceSize, const Sink& sink) {
    std::string chunk = headerLine();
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
            if (chunk.size() >= pieceSize) {
                if (!sink(chunk)) return false;
                chunk.clear();
            }
        }
    }
    return sink(chunk);
}

QString tempPathFor(const QString& path) {
    const QFileInfo info(path);
    return info.absolutePath() + QStringLiteral("/~") + info.fileName();
}

}  // namespace

bool inWrittenForm(const StoredText& text) {
    return text.canonical || CanonicalCheck(text.view()).run();
}

void RecordFile::Rewrite::note(const std::string& store, const Key& key) {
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
            seen = std::binary_search(
                held.others.begin(), held.others.end(), StoredEntry{key, {}},
                [](const StoredEntry& a, const StoredEntry& b) { return a.key < b.key; });
    }
    if (seen) ++tailObsolete;
    keys.insert(key);
}

bool RecordFile::Rewrite::fallingBehind(std::int64_t committed) const {
    return committed - from > std::max(written / 2, from / 16);
}

bool RecordFile::Rewrite::writePiece(const std::string& piece,
                                     const std::atomic<std::int64_t>& published,
                                     const std::atomic<int>& committing) {
    if (cancel.load(std::memory_order_relaxed)) return false;
    if (givingWay && fallingBehind(published.load())) {
        givingWay = false;
        shareDiskFairly();
    }
    // A commit waiting for its fsync goes first.
    for (int wait = 0; givingWay && committing.load() > 0 && wait < 100; ++wait)
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    if (pieceHook) pieceHook(givingWay);
    if (!writeAll(fd, piece)) return false;
    const auto size = static_cast<std::int64_t>(piece.size());
    writeBehind(fd, written, size, lastPiece);
    if (givingWay) std::this_thread::sleep_for(std::chrono::microseconds(2500));
    written += size;
    lastPiece = size;
    return true;
}

bool RecordFile::rewriteDue() const {
    return m_obsolete > 5 && m_obsolete * 5 > m_lines;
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
    bool replaced = false;
    compact(replaced);
}

void RecordFile::compact(bool& replaced) {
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
    bool ok = writeRecords(stores, 1 << 20,
                           [&](const std::string& piece) {
                               written += static_cast<std::int64_t>(piece.size());
                               return writeAll(fd, piece);
                           }) &&
              syncFile(fd);
    const bool full = !ok && diskFull();
    const std::string why = ok ? std::string() : systemError();
    closeFile(fd);
    if (!ok || !replaceFile(temp, m_path)) {
        const std::string renameWhy = why.empty() ? systemError() : why;
        QFile::remove(temp);
        if (full) throw OpenError(noRoomToMend(m_path));
        throw OpenError(
            describe(QStringLiteral("Could not rewrite %1").arg(m_path), renameWhy).toStdString());
    }
    replaced = true;
    syncFolder(QFileInfo(m_path).absolutePath());

    openForAppend();
    m_bytes = written;
    m_published = written;
    m_goodEnd = written;
    m_lines = lines;
    m_obsolete = 0;
    m_droppedTailBytes = 0;
    m_compactFailed = false;
    ++m_rewrites;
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
    rewrite->pieceHook = m_rewritePieceHook;
    Rewrite* r = rewrite.get();
    const QString path = m_path;
    const std::atomic<std::int64_t>* published = &m_published;
    const std::atomic<int>* committing = &m_committing;
    r->thread = std::thread([r, path, published, committing] {
        yieldDiskToOthers();
        r->fd = openFile(r->temp, false);
        std::vector<StoreLines> stores;
        for (const auto& held : r->snapshot)
            stores.push_back({&held.name, &held.numbers, &held.others});
        const Sink sink = [&](const std::string& piece) {
            return r->writePiece(piece, *published, *committing);
        };
        bool ok = r->fd >= 0 && writeRecords(stores, Rewrite::pieceSize, sink);
        // Transactions committed meanwhile follow, as they stand in the old file, and each round
        // is synced, until what is left for the commit that swaps the files is a few commits:
        // that commit copies and syncs it on the UI thread.
        r->copied = r->from;
        const int in = ok ? openForReading(path) : -1;
        ok = ok && in >= 0;
        for (int round = 0; ok && round < 16; ++round) {
            const std::int64_t end = published->load();
            ok = copyRange(in, r->copied, end, Rewrite::pieceSize, sink) && syncFile(r->fd) &&
                 !r->cancel.load();
            r->copied = end;
            if (published->load() - r->copied <= swapTail) break;
        }
        if (in >= 0) closeFile(in);
        if (!ok) r->why = systemError();
        r->ok = ok;
        r->done.store(true, std::memory_order_release);
    });
    m_rewrite = std::move(rewrite);
}

bool RecordFile::rewriteReady() const {
    return m_rewrite && m_rewrite->done.load(std::memory_order_acquire);
}

void RecordFile::finishRewrite() {
    finishRewrite(true);
}

RecordFile::Swap RecordFile::finishRewrite(bool wait, std::string_view commitLines) {
    if (!m_rewrite) return Swap::None;
    if (!wait && !m_rewrite->done.load(std::memory_order_acquire)) return Swap::None;
    m_rewrite->thread.join();
    std::unique_ptr<Rewrite> r = std::move(m_rewrite);
    auto fail = [&] {
        if (r->fd >= 0) closeFile(r->fd);
        QFile::remove(r->temp);
        m_compactFailed = true;
        return Swap::None;
    };
    if (!r->ok) return fail();
    // Until the rename the commit's lines are only in the new file: a crash before it leaves
    // the old file without them, and that commit has not returned. On any failure here they
    // go to the old file as usual.
    if (m_bytes > r->copied || !commitLines.empty()) {
        bool ok = true;
        if (m_bytes > r->copied) {
            const int in = openForReading(m_path);
            ok = in >= 0 && copyRange(in, r->copied, m_bytes, r->fd);
            if (in >= 0) closeFile(in);
        }
        if (!ok || !writeAll(r->fd, commitLines) || !syncFile(r->fd)) return fail();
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
    if (commitLines.empty())
        openForAppend();
    else
        // The lines are in the file and durable, so this commit stands; a failed open is the
        // next commit's error.
        m_fd = openFile(m_path, true);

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
    ++m_rewrites;

    // Freeing the snapshot's list and the keys committed meanwhile takes milliseconds of a big
    // file: the thread that frees the old file does that too.
    if (m_closer.joinable()) m_closer.join();
    m_closer = std::thread([oldFile, size = r->from, done = std::move(r)]() mutable {
        // A little at a time, and not while the commit that finished the rewrite syncs: a
        // commit's fsync waits for the blocks freed before it.
        done.reset();
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        for (std::int64_t left = size; left > 0; left -= 4 << 20) {
            truncateFile(oldFile, left);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        closeFile(oldFile);
    });
    return commitLines.empty() ? Swap::Swapped : Swap::SwappedWithLines;
}

void RecordFile::cancelRewrite() {
    if (!m_rewrite) return;
    m_rewrite->cancel = true;
    m_rewrite->thread.join();
    if (m_rewrite->fd >= 0) closeFile(m_rewrite->fd);
    QFile::remove(m_rewrite->temp);
    m_rewrite.reset();
}
