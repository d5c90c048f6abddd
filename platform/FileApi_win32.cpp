// The file calls on Windows: CreateFileW with the caller's access, share mode and disposition
// unchanged, so that the system enforces the sharing (a record open here can still be read by
// others, and cannot be written while it is open).
#include "platform/FileApi.h"

#include "platform/WideText.h"

#include <algorithm>

namespace {

// ReadFile and WriteFile move at most a DWORD at a time; one call of ours is one system call.
DWORD ChunkOf(std::int64_t count) {
    return static_cast<DWORD>(std::min<std::int64_t>(count, 0x40000000));
}

} // namespace

HANDLE CreateFileA(const char* fileName, std::uint32_t desiredAccess, std::uint32_t shareMode,
                   std::uint32_t creationDisposition, std::uint32_t flagsAndAttributes) {
    const HANDLE handle = CreateFileW(WideFromUtf8(fileName).c_str(), desiredAccess, shareMode,
                                      nullptr, creationDisposition, flagsAndAttributes, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return handle;
    // A folder cannot be opened without FILE_FLAG_BACKUP_SEMANTICS, but a device (a pipe, a
    // console, a serial port named like a record) can: refuse all but disk files.
    if (GetFileType(handle) != FILE_TYPE_DISK) {
        CloseHandle(handle);
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    return handle;
}

bool ReadFile(HANDLE handle, void* buffer, std::int64_t count, std::int64_t& done) {
    DWORD got = 0;
    const bool ok = ReadFile(handle, buffer, ChunkOf(count), &got, nullptr);
    done = ok ? got : 0;
    return ok;
}

HANDLE StandardOutputHandle() {
    return GetStdHandle(STD_OUTPUT_HANDLE);
}

bool WriteFile(HANDLE handle, const void* buffer, std::int64_t count, std::int64_t& done) {
    DWORD put = 0;
    const bool ok = WriteFile(handle, buffer, ChunkOf(count), &put, nullptr);
    done = ok ? put : 0;
    return ok;
}

bool ReadFileAt(HANDLE handle, void* buffer, std::int64_t count, std::int64_t offset,
                std::int64_t& done) {
    // A positional read on a synchronous handle moves its file pointer as a side effect; the
    // pointer is put back so that the handle's owner keeps its position.
    LARGE_INTEGER here{};
    if (!SetFilePointerEx(handle, LARGE_INTEGER{}, &here, FILE_CURRENT))
        return false;
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(offset) >> 32);
    DWORD got = 0;
    bool ok = ReadFile(handle, buffer, ChunkOf(count), &got, &at);
    if (!ok && GetLastError() == ERROR_HANDLE_EOF)
        ok = true; // reading at or past the end gives 0 bytes, as on POSIX
    SetFilePointerEx(handle, here, nullptr, FILE_BEGIN);
    done = ok ? got : 0;
    return ok;
}

std::int64_t SetFilePointer(HANDLE handle, std::int64_t offset, TSeekOrigin origin) {
    const DWORD method = origin == TSeekOrigin::soBeginning ? FILE_BEGIN
                         : origin == TSeekOrigin::soCurrent ? FILE_CURRENT
                                                            : FILE_END;
    LARGE_INTEGER distance{};
    distance.QuadPart = offset;
    LARGE_INTEGER position{};
    if (!SetFilePointerEx(handle, distance, &position, method))
        return -1;
    return position.QuadPart;
}

std::int64_t HandleFileSize(HANDLE handle) {
    LARGE_INTEGER size{};
    return GetFileSizeEx(handle, &size) ? size.QuadPart : -1;
}
