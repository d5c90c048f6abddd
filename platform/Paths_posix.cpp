/*
 * Joins a relative path to the working folder, then rebuilds it segment by segment; native paths
 * stay as written, the separator already being '/'.
 */
#include "platform/Paths.h"

#include <algorithm>
#include <filesystem>
#include <string_view>

std::string FullPathName(const std::string& path) {
    if (path.empty())
        return path;
    std::string joined = path;
    if (path.front() != '/') {
        std::error_code error;
        const std::filesystem::path folder = std::filesystem::current_path(error);
        if (error)
            return path;
        joined = folder.string() + "/" + path;
    }
    std::string full;
    std::string_view rest = joined;
    while (!rest.empty()) {
        // Without a further '/', find gives npos, so end is the rest's length; "a//./b" splits
        // into a, empty, "." and b, keeping only a and b.
        const std::size_t end = std::min(rest.find('/'), rest.size());
        const std::string_view segment = rest.substr(0, end);
        if (!segment.empty() && segment != ".") {
            full += '/';
            full += segment;
        }
        rest.remove_prefix(std::min(end + 1, rest.size()));
    }
    return full.empty() ? "/" : full;
}

const char kPathDelim = '/';

std::string NativePath(std::string relative) {
    return relative;
}
