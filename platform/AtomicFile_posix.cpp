/*
 * Creates chains of folders, replaces a file's whole content through a temporary file, fsync and
 * rename, and removes temporaries that a killed writer left behind. ReplaceFileAtomically and
 * RemoveStaleTemporaryFiles share one name pattern: fileName plus kTemporarySuffix, whose six X's
 * mkostemp replaces with as many characters. Stale files are therefore recognised by the ".tmp"
 * prefix together with the exact length.
 */
#include "platform/AtomicFile_posix.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool IsDirectory(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Loops because write may store fewer bytes than asked; EINTR is retried, and any other error
// fails.
bool WriteAll(int fd, const std::string& data) {
    std::size_t done = 0;
    while (done < data.size()) {
        const ssize_t put = ::write(fd, data.data() + done, data.size() - done);
        if (put < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += static_cast<std::size_t>(put);
    }
    return true;
}

} // namespace

bool MakeFolders(const std::string& path, mode_t mode) {
    if (path.empty())
        return false;
    // Searching from index 1 keeps the leading "/" of an absolute path from giving an empty
    // prefix: "/a/b" makes "/a", then "/a/b".
    std::size_t pos = 1;
    while (true) {
        pos = path.find('/', pos);
        const std::string prefix = path.substr(0, pos);
        // EEXIST is accepted at every level, even when the existing entry is a file; the
        // IsDirectory check at the end catches that.
        if (!prefix.empty() && ::mkdir(prefix.c_str(), mode) != 0 && errno != EEXIST)
            return false;
        if (pos == std::string::npos)
            break;
        ++pos;
    }
    return IsDirectory(path);
}

namespace {

constexpr const char* kTemporarySuffix = ".tmpXXXXXX";

} // namespace

void RemoveStaleTemporaryFiles(const std::string& folder, const std::string& fileName) {
    const std::string prefix = fileName + ".tmp";
    const std::size_t length = fileName.size() + std::strlen(kTemporarySuffix);
    DIR* entries = ::opendir(folder.c_str());
    if (!entries)
        return;
    while (const dirent* entry = ::readdir(entries)) {
        const std::string name = entry->d_name;
        if (name.size() == length && name.compare(0, prefix.size(), prefix) == 0)
            ::unlinkat(::dirfd(entries), name.c_str(), 0);
    }
    ::closedir(entries);
}

bool ReplaceFileAtomically(int folderFd, const std::string& folder, const std::string& fileName,
                           const std::string& content) {
    std::string tempPath = folder + "/" + fileName + kTemporarySuffix;
    // mkostemp rewrites the X's of tempPath in place, so tempPath names the created file
    // afterwards; O_CLOEXEC keeps the descriptor out of started programs.
    TFd fd(::mkostemp(tempPath.data(), O_CLOEXEC));
    if (fd.get() < 0)
        return false;
    // The descriptor is closed through release so that TFd does not close it again, and the result
    // of close is checked as part of success.
    const bool written = ::fchmod(fd.get(), 0600) == 0 && WriteAll(fd.get(), content) &&
                         ::fsync(fd.get()) == 0 && ::close(fd.release()) == 0;
    if (!written || ::rename(tempPath.c_str(), (folder + "/" + fileName).c_str()) != 0) {
        // errno is saved around unlink so the caller sees the error of the failed step, not one
        // from the cleanup.
        const int error = errno;
        ::unlink(tempPath.c_str());
        errno = error;
        return false;
    }
    // Make the rename itself durable.
    return ::fsync(folderFd) == 0;
}
