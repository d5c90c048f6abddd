// File handles: open, read, write, seek and close, with the access, share and disposition
// constants the program passes keeping their usual Windows values.
//
// On POSIX a handle is a file descriptor. Share modes are honoured with advisory locks: an
// opener that does not let others write takes a shared lock when it only reads and an exclusive
// lock when it writes, so two readers coexist while a writer and a reader that forbid each other
// do not. A lock that cannot be taken makes the open fail, as a sharing violation would.
#pragma once

#include "Classes.h"

#include <cstdint>

using HANDLE = int;
inline constexpr HANDLE INVALID_HANDLE_VALUE = -1;

inline constexpr std::uint32_t GENERIC_READ = 0x80000000u;
inline constexpr std::uint32_t GENERIC_WRITE = 0x40000000u;

inline constexpr std::uint32_t FILE_SHARE_READ = 0x00000001u;
inline constexpr std::uint32_t FILE_SHARE_WRITE = 0x00000002u;
inline constexpr std::uint32_t FILE_SHARE_DELETE = 0x00000004u;

inline constexpr std::uint32_t CREATE_NEW = 1;
inline constexpr std::uint32_t CREATE_ALWAYS = 2;
inline constexpr std::uint32_t OPEN_EXISTING = 3;
inline constexpr std::uint32_t OPEN_ALWAYS = 4;
inline constexpr std::uint32_t TRUNCATE_EXISTING = 5;

// Opens or creates fileName; INVALID_HANDLE_VALUE on failure (errno tells why). Regular files
// only: a folder or a device cannot be opened. The flags and attributes are accepted and ignored.
HANDLE CreateFileA(const char* fileName, std::uint32_t desiredAccess, std::uint32_t shareMode,
                   std::uint32_t creationDisposition, std::uint32_t flagsAndAttributes);

// One read or write call: false on an error, otherwise done holds the count moved.
bool ReadFile(HANDLE handle, void* buffer, std::int64_t count, std::int64_t& done);
bool WriteFile(HANDLE handle, const void* buffer, std::int64_t count, std::int64_t& done);

// Reads at an absolute offset without moving the handle's file pointer.
bool ReadFileAt(HANDLE handle, void* buffer, std::int64_t count, std::int64_t offset,
                std::int64_t& done);

// The size of the open file in bytes, -1 on failure; the file pointer stays where it is.
std::int64_t HandleFileSize(HANDLE handle);

// Moves the file pointer with 64-bit offsets; returns the new position, -1 on failure.
std::int64_t SetFilePointer(HANDLE handle, std::int64_t offset, TSeekOrigin origin);

bool CloseHandle(HANDLE handle);
