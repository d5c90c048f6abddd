/*
 * Fills a TFileStamp from fstat on an open handle or from stat on a name, both through StampFrom.
 */
#include "platform/FileStamp.h"

#include <sys/stat.h>

namespace {

std::int64_t Nanoseconds(const timespec& time) {
    // Seconds and nanoseconds join into one 64-bit count: 2 s and 500 ns give 2,000,000,500.
    return static_cast<std::int64_t>(time.tv_sec) * 1000000000 + time.tv_nsec;
}

TFileStamp StampFrom(const struct stat& st) {
    TFileStamp stamp;
    stamp.Volume = static_cast<std::uint64_t>(st.st_dev);
    stamp.FileIndex = static_cast<std::uint64_t>(st.st_ino);
    stamp.Size = static_cast<std::int64_t>(st.st_size);
    stamp.Modified = Nanoseconds(st.st_mtim);
    stamp.Changed = Nanoseconds(st.st_ctim);
    stamp.Regular = S_ISREG(st.st_mode);
    return stamp;
}

} // namespace

std::optional<TFileStamp> FileStampOf(HANDLE handle) {
    struct stat st {};
    if (::fstat(handle, &st) != 0)
        return std::nullopt;
    return StampFrom(st);
}

std::optional<TFileStamp> FileStampAt(const std::string& fileName) {
    struct stat st {};
    // stat follows symbolic links; a missing file or a dangling link gives no stamp.
    if (::stat(fileName.c_str(), &st) != 0)
        return std::nullopt;
    return StampFrom(st);
}
