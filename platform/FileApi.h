// File handles: open, read, write, seek and close, with the access, share and disposition
// constants the program passes keeping their usual Windows values (FileHandle.h).
//
// On Windows these are the system's calls (CreateFileW with UTF-16 names, real share modes). On
// POSIX a handle is a file descriptor and share modes are honoured with advisory locks: an opener
// that does not let others write takes a shared lock when it only reads and an exclusive lock
// when it writes, so two readers coexist while a writer and a reader that forbid each other do
// not. A lock that cannot be taken makes the open fail, as a sharing violation would.
#pragma once

#include "platform/Classes.h"
#include "platform/FileHandle.h"

#include <cstdint>

// Opens or creates fileName (UTF-8); INVALID_HANDLE_VALUE on failure. Regular files only: a
// folder or a device cannot be opened. On Windows the name is passed to CreateFileW as UTF-16
// with the flags and attributes; on POSIX the flags and attributes are accepted and ignored.
HANDLE CreateFileA(const char* fileName, std::uint32_t desiredAccess, std::uint32_t shareMode,
                   std::uint32_t creationDisposition, std::uint32_t flagsAndAttributes);

// The process's standard output as a handle for WriteFile: bytes go out unchanged.
HANDLE StandardOutputHandle();

// One read or write call: false on an error, otherwise done holds the count moved.
bool ReadFile(HANDLE handle, void* buffer, std::int64_t count, std::int64_t& done);
bool WriteFile(HANDLE handle, const void* buffer, std::int64_t count, std::int64_t& done);

// Reads at an absolute offset without moving the handle's file pointer. On Windows a positional
// read on a synchronous handle moves the system's pointer, and this call puts it back; when
// several threads read one handle positionally at once the pointer ends where one of them found
// it, so such a handle must not be read sequentially meanwhile (records are read sequentially
// only while they are indexed, before any request shares them).
bool ReadFileAt(HANDLE handle, void* buffer, std::int64_t count, std::int64_t offset,
                std::int64_t& done);

// The size of the open file in bytes, -1 on failure; the file pointer stays where it is.
std::int64_t HandleFileSize(HANDLE handle);

// Moves the file pointer with 64-bit offsets; returns the new position, -1 on failure.
std::int64_t SetFilePointer(HANDLE handle, std::int64_t offset, TSeekOrigin origin);
