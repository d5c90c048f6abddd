/*
 * Makes paths full through GetFullPathNameW, converting to UTF-16 and back, and turns '/' into '\'
 * for native paths.
 */
#include "platform/Paths.h"

#include "platform/WideText.h"

#include <windows.h>

#include <algorithm>
#include <vector>

std::string FullPathName(const std::string& path) {
    if (path.empty())
        return path;
    const std::wstring wide = WideFromUtf8(path);
    const DWORD size = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (size == 0)
        return path;
    std::vector<wchar_t> full(size);
    // The first call gave the size with its terminator; this one gives the length without it, so a
    // result not below size means the buffer did not suffice and the path is returned as given.
    const DWORD length = GetFullPathNameW(wide.c_str(), size, full.data(), nullptr);
    return length == 0 || length >= size ? path
                                         : Utf8FromWide(std::wstring_view(full.data(), length));
}

const char kPathDelim = '\\';

std::string NativePath(std::string relative) {
    std::replace(relative.begin(), relative.end(), '/', kPathDelim);
    return relative;
}
