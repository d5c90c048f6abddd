// UTF-8 inside the program, UTF-16 at the Win32 boundary: the two conversions every wide call
// goes through (file names, registry names and values, folders, the command line).
#pragma once

#include <string>
#include <string_view>

// Bytes that are not UTF-8 become U+FFFD, so a name that cannot be converted cannot name a file
// by accident either.
std::wstring WideFromUtf8(std::string_view text);
// Unpaired surrogates become U+FFFD.
std::string Utf8FromWide(std::wstring_view text);
