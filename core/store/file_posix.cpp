// The record store's file calls on POSIX systems; on Linux a long background write is also
// pushed to the disk piece by piece.
#include "store/file_io.h"

#include <fcntl.h>
#ifdef __linux__
#include <sys/syscall.h>
#endif
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>

namespace fileio {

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

namespace {

#ifdef __linux__
// ioprio_set has no C library wrapper: the class in the top bits, the level below, for this
// thread only.
void setDiskClass(int ioClass, int level) {
    constexpr int whoProcess = 1;
    constexpr int classShift = 13;
    ::syscall(SYS_ioprio_set, whoProcess, static_cast<int>(::syscall(SYS_gettid)),
              (ioClass << classShift) | level);
}
#endif

}  // namespace

void yieldDiskToOthers() {
#ifdef __linux__
    constexpr int idleClass = 3;
    setDiskClass(idleClass, 0);
#endif
}

void shareDiskFairly() {
#ifdef __linux__
    constexpr int bestEffortClass = 2;
    constexpr int lowestLevel = 7;
    setDiskClass(bestEffortClass, lowestLevel);
#endif
}

int lockFile(const QString& path, bool& busy) {
    busy = false;
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return -1;
    // flock, not fcntl: its lock belongs to this descriptor, so a second open in the same
    // process is refused too, and closing some other descriptor of the file keeps it.
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) continue;
        const int why = errno;
        busy = why == EWOULDBLOCK;
        ::close(fd);
        errno = why;
        return -1;
    }
    return fd;
}

void syncFolder(const QString& folder) {
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace fileio
