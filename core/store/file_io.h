// The few file calls of the record store's engine that differ between platforms (file_posix.cpp,
// file_win.cpp), and the small helpers built on them. Private to core/store/.
#pragma once

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include <QString>

namespace fileio {

// A descriptor for writing, the file created when missing: appending to it, or emptied first.
int openFile(const QString& path, bool append);
int openForReading(const QString& path);
// Up to `size` bytes from `offset`: the count read, 0 at the end, or -1 with errno set.
long readAt(int fd, std::int64_t offset, char* data, std::size_t size);
bool syncFile(int fd);
bool truncateFile(int fd, std::int64_t size);
void closeFile(int fd);
// Up to `size` bytes: the count written, or -1 with errno set.
long writeSome(int fd, const char* data, std::size_t size);
// Renames `from` over `to`, replacing it in one step.
bool replaceFile(const QString& from, const QString& to);
// A rename is durable only once the folder that holds it is synced, where the platform needs it.
void syncFolder(const QString& folder);
// Starts writing out the bytes [offset, offset + size) of a long background write and waits for
// the piece before them, so that only a little of it ever waits for the disk: a commit's fsync
// queues behind whatever is waiting. Nothing where the platform has no such call.
void writeBehind(int fd, std::int64_t offset, std::int64_t size, std::int64_t previous);
// Puts the calling thread's disk writes behind everyone else's, where the platform can: a
// background rewrite then never queues ahead of a commit's own write and sync.
void yieldDiskToOthers();
// Takes the calling thread back to an ordinary share of the disk, as low as that goes.
void shareDiskFairly();
// Takes the exclusive lock of the file (made when missing) without waiting, held for as long as
// the returned descriptor stays open: the system lets it go when the descriptor is closed or the
// process ends, however it ends, so a crash never leaves it taken. -1 when it can't be had,
// `busy` telling whether another holder has it.
int lockFile(const QString& path, bool& busy);

inline bool writeAll(int fd, std::string_view data) {
    // At most 1 MB a call: from 2 MB on, Linux fills the page cache with huge folios, and on a
    // virtual machine whose host takes back the guest's free memory those were measured fifty
    // times slower to fill (2 s for 180 MB against 0.04 s).
    constexpr std::size_t most = 1 << 20;
    std::size_t done = 0;
    while (done < data.size()) {
        const long n = writeSome(fd, data.data() + done, std::min(most, data.size() - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Whether the last call failed for want of room on the disk (or in the user's quota).
inline bool diskFull() {
#ifdef EDQUOT
    if (errno == EDQUOT) return true;
#endif
    return errno == ENOSPC;
}

inline std::string systemError() {
    return std::strerror(errno);
}

// What a user reads when the file can't be mended or rewritten for want of room.
inline QString noRoomToMend(const QString& path) {
    return QStringLiteral(
               "There is no room left on the disk to write %1. Free some space and try "
               "again.")
        .arg(path);
}

// "Could not read x.db (No such file or directory)".
inline QString describe(const QString& what, const std::string& why) {
    return what + QStringLiteral(" (") + QString::fromStdString(why) + QStringLiteral(")");
}

}  // namespace fileio
