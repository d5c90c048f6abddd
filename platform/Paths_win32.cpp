#include "Paths.h"

#include "WideText.h"

#include <windows.h>

std::string FullPathName(const std::string& path) {
    if (path.empty())
        return path;
    const std::wstring wide = WideFromUtf8(path);
    const DWORD size = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (size == 0)
        return path;
    std::wstring full(size, L'\0');
    const DWORD length = GetFullPathNameW(wide.c_str(), size, full.data(), nullptr);
    if (length == 0 || length >= size)
        return path;
    full.resize(length);
    return Utf8FromWide(full);
}
