/*
 * Reads a whole file into a string through the platform file calls. The result tells a missing
 * file apart from one that exists but could not be read.
 */
#include "platform/WholeFile.h"

#include "platform/FileApi.h"
#include "platform/Utf8Path.h"

#include <filesystem>

TReadResult ReadWholeFile(const std::string& path, std::string& content) {
    const HANDLE handle =
        CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, 0);
    if (handle == INVALID_HANDLE_VALUE) {
        std::error_code error;
        // Missing is reported only when the path is known not to exist; an error while checking
        // counts as Failed.
        return std::filesystem::exists(PathFromUtf8(path), error) || error ? TReadResult::Failed
                                                                           : TReadResult::Missing;
    }
    // A failed open leaves content untouched.
    content.clear();
    char buffer[16384];
    std::int64_t got = 0;
    bool ok;
    // The loop ends at end of file or on a failed read; after a failure, content holds what was
    // read so far.
    while ((ok = ReadFile(handle, buffer, sizeof buffer, got)) && got > 0)
        content.append(buffer, static_cast<std::size_t>(got));
    CloseHandle(handle);
    return ok ? TReadResult::Read : TReadResult::Failed;
}
