// Replacing the whole database file at once, for a restore: the new file's lines are read back
// in memory first, then written beside the old file and renamed over it, so a failure at any
// point before the rename leaves the old data whole, and none after it can split the two.
#include <algorithm>
#include <cstring>

#include <simdjson.h>

#include <QFile>
#include <QFileInfo>

#include "errors.h"
#include "store/db_file.h"
#include "store/file_io.h"
#include "store/line_reader.h"

using namespace fileio;

namespace {

QString replacementPathFor(const QString& path) {
    const QFileInfo info(path);
    return info.absolutePath() + QStringLiteral("/~") + info.fileName() + QStringLiteral(".new");
}

}  // namespace

void RecordFile::appendRecordLine(std::string& out, const std::string& store, const Key& key,
                                  std::string_view valueText) {
    out += "{\"key\":";
    if (const auto* n = std::get_if<std::int64_t>(&key))
        out += std::to_string(*n);
    else
        out += keyToJson(key).dump();
    out += lines::storePart(store);
    out += ",\"value\":";
    out += valueText;
    out += "}\n";
}

std::string RecordFile::replacementStart() {
    Record header = Record::object();
    header["version"] = 1;
    header[formatWord] = 1;
    return header.dump() + "\n";
}

std::unique_ptr<RecordFile> RecordFile::replacementFrom(std::string text) const {
    std::unique_ptr<RecordFile> fresh(new RecordFile);
    fresh->m_path = m_path;
    fresh->m_mode = Mode::ReadOnly;  // until it takes this file's place and lock
    const std::size_t size = text.size();
    // simdjson reads a little past the end of what it parses.
    text.append(simdjson::SIMDJSON_PADDING, '\0');
    fresh->m_kept.push_back(std::make_unique<std::string>(std::move(text)));
    fresh->load(fresh->m_kept.back()->data(), size);
    fresh->m_bytes = static_cast<std::int64_t>(size);
    fresh->m_published = fresh->m_bytes;
    if (!fresh->m_problems.empty() || !fresh->m_unreadable.empty() || !fresh->m_headerSound ||
        fresh->m_goodEnd != fresh->m_bytes)
        throw OpenError(QStringLiteral("The restored data could not be read back (line %1)")
                            .arg(fresh->m_problems.empty() ? 0 : fresh->m_problems.front().line)
                            .toStdString());
    return fresh;
}

void RecordFile::replaceWith(RecordFile& fresh, const std::function<void(double)>& progress) {
    if (m_mode == Mode::ReadOnly) throw std::logic_error("replacing a read-only database file");
    cancelRewrite();
    const std::string& text = *fresh.m_kept.front();
    const auto size = static_cast<std::size_t>(fresh.m_bytes);
    const QString temp = replacementPathFor(m_path);
    const int fd = openFile(temp, false);
    bool ok = fd >= 0;
    // In pieces, each pushed out to the disk while the next is written, so that the final sync
    // has little left to do and the progress follows the disk rather than the cache.
    constexpr std::size_t piece = 8 << 20;
    std::size_t previous = 0;
    for (std::size_t at = 0; ok && at < size; at += piece) {
        const std::size_t n = std::min(piece, size - at);
        ok = writeAll(fd, std::string_view(text).substr(at, n));
        if (!ok) break;
        writeBehind(fd, static_cast<std::int64_t>(at), static_cast<std::int64_t>(n),
                    static_cast<std::int64_t>(previous));
        previous = n;
        if (progress) progress(static_cast<double>(at + n) / static_cast<double>(size));
    }
    ok = ok && syncFile(fd);
    const bool full = !ok && diskFull();
    const std::string why = ok ? std::string() : systemError();
    if (fd >= 0) closeFile(fd);
    if (!ok || !replaceFile(temp, m_path)) {
        const std::string renameWhy = why.empty() ? systemError() : why;
        QFile::remove(temp);
        if (full) throw OpenError(noRoomToMend(m_path));
        throw OpenError(
            describe(QStringLiteral("Could not write %1").arg(m_path), renameWhy).toStdString());
    }
    syncFolder(QFileInfo(m_path).absolutePath());

    // The new file is in place: it takes over the lock and the appending; this one only reads.
    if (m_closer.joinable()) m_closer.join();
    if (m_fd >= 0) closeFile(m_fd);
    m_fd = -1;
    fresh.m_lockFd = m_lockFd;
    m_lockFd = -1;
    m_mode = Mode::ReadOnly;
    fresh.m_mode = Mode::ReadWrite;
    // Should this fail, the file holds the new data all the same and its commits are refused
    // until it is opened again.
    fresh.m_fd = openFile(fresh.m_path, true);
}
