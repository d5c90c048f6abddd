// Full paths: the name of a file as it reads from any working folder, and paths written in the
// system's own separator.
#pragma once

#include <string>

// The separator of the system's paths: "\" on Windows, "/" elsewhere.
extern const char kPathDelim;

// relative, a path written with "/" in the code (such as "KOR/Zuvraview/Demo.korzuv"), with
// the system's own separator: every "/" becomes kPathDelim.
std::string NativePath(std::string relative);

// The full path of path, made absolute against the current working folder. On POSIX, "."
// segments and repeated "/" are dropped while ".." is kept (dropping it by text could name
// another file where a symbolic link is crossed); on Windows the system makes the path full
// (GetFullPathNameW), which also resolves "..". An empty path, or one whose working folder cannot
// be found, is returned as given.
std::string FullPathName(const std::string& path);
