// File-system paths from the program's UTF-8 text. A path made from a narrow string is read in
// the system's code page, which on Windows is not UTF-8: a record in "Včelín Horní Řasnice" would
// not be found. Every path the program checks with std::filesystem is made here.
#pragma once

#include <filesystem>
#include <string>

inline std::filesystem::path PathFromUtf8(const std::string& text) {
    return std::filesystem::path(std::u8string(text.cbegin(), text.cend()));
}

// The UTF-8 text of a path, as PathFromUtf8 takes it.
inline std::string Utf8FromPath(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.cbegin(), text.cend());
}
