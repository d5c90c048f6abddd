#include "platform/FileApi.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The open flags for access and disposition. Truncation is not among them: it waits until the
// share lock is held (TruncatesOnOpen), so that an open refused for sharing changes nothing.
int OpenFlags(std::uint32_t access, std::uint32_t disposition) {
    int flags = O_CLOEXEC;
    const bool reads = access & GENERIC_READ;
    const bool writes = access & GENERIC_WRITE;
    flags |= reads && writes ? O_RDWR : writes ? O_WRONLY : O_RDONLY;
    switch (disposition) {
    case CREATE_NEW:
        return flags | O_CREAT | O_EXCL;
    case CREATE_ALWAYS:
    case OPEN_ALWAYS:
        return flags | O_CREAT;
    default:
        return flags;
    }
}

bool TruncatesOnOpen(std::uint32_t disposition) {
    return disposition == CREATE_ALWAYS || disposition == TRUNCATE_EXISTING;
}

// The advisory lock that stands for the share mode, or 0 for none.
int ShareLock(std::uint32_t access, std::uint32_t shareMode) {
    if (shareMode & FILE_SHARE_WRITE)
        return 0;
    return (access & GENERIC_WRITE) ? LOCK_EX : LOCK_SH;
}

} // namespace

HANDLE CreateFileA(const char* fileName, std::uint32_t desiredAccess, std::uint32_t shareMode,
                   std::uint32_t creationDisposition, std::uint32_t /*flagsAndAttributes*/) {
    // Opened without blocking, so that a FIFO named like a record cannot hang the caller; it is
    // refused below with everything else that is not a regular file.
    const int fd =
        ::open(fileName, OpenFlags(desiredAccess, creationDisposition) | O_NONBLOCK, 0644);
    if (fd < 0)
        return INVALID_HANDLE_VALUE;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        errno = EISDIR;
        return INVALID_HANDLE_VALUE;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    const int lock = ShareLock(desiredAccess, shareMode);
    if ((lock != 0 && ::flock(fd, lock | LOCK_NB) != 0) ||
        (TruncatesOnOpen(creationDisposition) && ::ftruncate(fd, 0) != 0)) {
        const int err = errno;
        ::close(fd);
        errno = err;
        return INVALID_HANDLE_VALUE;
    }
    return fd;
}

bool ReadFile(HANDLE handle, void* buffer, std::int64_t count, std::int64_t& done) {
    ssize_t n;
    do
        n = ::read(handle, buffer, static_cast<std::size_t>(count));
    while (n < 0 && errno == EINTR);
    done = n < 0 ? 0 : n;
    return n >= 0;
}

bool ReadFileAt(HANDLE handle, void* buffer, std::int64_t count, std::int64_t offset,
                std::int64_t& done) {
    ssize_t n;
    do
        n = ::pread(handle, buffer, static_cast<std::size_t>(count), offset);
    while (n < 0 && errno == EINTR);
    done = n < 0 ? 0 : n;
    return n >= 0;
}

HANDLE StandardOutputHandle() {
    return STDOUT_FILENO;
}

bool WriteFile(HANDLE handle, const void* buffer, std::int64_t count, std::int64_t& done) {
    ssize_t n;
    do
        n = ::write(handle, buffer, static_cast<std::size_t>(count));
    while (n < 0 && errno == EINTR);
    done = n < 0 ? 0 : n;
    return n >= 0;
}

std::int64_t SetFilePointer(HANDLE handle, std::int64_t offset, TSeekOrigin origin) {
    const int whence = origin == TSeekOrigin::soBeginning ? SEEK_SET
                       : origin == TSeekOrigin::soCurrent ? SEEK_CUR
                                                          : SEEK_END;
    return ::lseek(handle, offset, whence);
}

std::int64_t HandleFileSize(HANDLE handle) {
    struct stat st {};
    return ::fstat(handle, &st) == 0 ? static_cast<std::int64_t>(st.st_size) : -1;
}

bool CloseHandle(HANDLE handle) {
    return ::close(handle) == 0;
}
