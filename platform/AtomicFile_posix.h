// Folders and whole-file replacement for the settings store on POSIX.
#pragma once

#include <string>
#include <sys/types.h>
#include <unistd.h>
#include <utility>

// An open file descriptor, closed when it goes.
class TFd {
public:
    explicit TFd(int fd = -1) : fd_(fd) {}
    ~TFd() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    TFd(const TFd&) = delete;
    TFd& operator=(const TFd&) = delete;
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }

private:
    int fd_;
};

// Creates path and its missing parents with the given mode; true when path is a folder after.
bool MakeFolders(const std::string& path, mode_t mode);

// Writes content to a temporary file beside folder/fileName, syncs it, renames it over the file
// and syncs the folder (folderFd): readers see the old or the new content, never a mixture, and
// a crash at any point leaves one of the two on disk. On failure errno tells why.
bool ReplaceFileAtomically(int folderFd, const std::string& folder, const std::string& fileName,
                           const std::string& content);

// Removes the temporary files of ReplaceFileAtomically for fileName that a writer killed
// half-way left in folder. Only for a caller that holds the lock all writers of the folder take,
// so that none of them is still at work.
void RemoveStaleTemporaryFiles(const std::string& folder, const std::string& fileName);
