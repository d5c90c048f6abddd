#include "platform/FileStamp.h"

#include "platform/WideText.h"

namespace {

std::int64_t Ticks(const FILETIME& time) {
    return static_cast<std::int64_t>((static_cast<std::uint64_t>(time.dwHighDateTime) << 32) |
                                     time.dwLowDateTime);
}

} // namespace

std::optional<TFileStamp> FileStampOf(HANDLE handle) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(handle, &info))
        return std::nullopt;
    TFileStamp stamp;
    stamp.Volume = info.dwVolumeSerialNumber;
    stamp.FileIndex = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    stamp.Size = static_cast<std::int64_t>((static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) |
                                           info.nFileSizeLow);
    stamp.Modified = Ticks(info.ftLastWriteTime);
    // ChangeTime moves with every change of the file, its attributes included; file systems
    // that do not keep it answer 0, and the other fields still tell versions apart.
    FILE_BASIC_INFO basic{};
    if (GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic))
        stamp.Changed = basic.ChangeTime.QuadPart;
    stamp.Regular = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
                    GetFileType(handle) == FILE_TYPE_DISK;
    return stamp;
}

std::optional<TFileStamp> FileStampAt(const std::string& fileName) {
    // Opened for no access at all, with every sharing allowed, so that the look disturbs no
    // reader or writer; folders open only with backup semantics.
    const HANDLE handle = CreateFileW(WideFromUtf8(fileName).c_str(), 0,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return std::nullopt;
    std::optional<TFileStamp> stamp = FileStampOf(handle);
    CloseHandle(handle);
    return stamp;
}
