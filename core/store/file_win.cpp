// The record store's file calls on Windows, through the C runtime's descriptors and MoveFileEx.
#include "store/file_io.h"

#include <algorithm>

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

namespace fileio {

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
int lockFile(const QString& path, bool& busy) {
    busy = false;
    const int fd = _wopen(reinterpret_cast<const wchar_t*>(path.utf16()),
                          _O_RDWR | _O_CREAT | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
    if (fd < 0) return -1;
    // A lock on the first byte, which Windows drops with the last handle or the process.
    OVERLAPPED at{};
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    if (!LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
        busy = GetLastError() == ERROR_LOCK_VIOLATION;
        _close(fd);
        errno = busy ? EWOULDBLOCK : EACCES;
        return -1;
    }
    return fd;
}
// NTFS journals its metadata and the move above is written through.
void syncFolder(const QString&) {}
void writeBehind(int, std::int64_t, std::int64_t, std::int64_t) {}
// Background mode lowers the thread's disk priority along with its CPU priority.
void yieldDiskToOthers() {
    SetThreadPriority(GetCurrentThread(), THREAD_MODE_BACKGROUND_BEGIN);
}
void shareDiskFairly() {
    SetThreadPriority(GetCurrentThread(), THREAD_MODE_BACKGROUND_END);
}

}  // namespace fileio
