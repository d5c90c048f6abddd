// The file handle type, the value of no handle, the access, share and disposition constants with
// their Windows values, and CloseHandle.
#pragma once

#ifdef _WIN32
// The system's own HANDLE, INVALID_HANDLE_VALUE, access, share and disposition constants and
// CloseHandle.
#include <windows.h>
#else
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

bool CloseHandle(HANDLE handle);
#endif
