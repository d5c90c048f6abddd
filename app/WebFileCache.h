// The files of the web folder as the router answers them, kept in memory once read.
//
// Every use looks at the file's size and modification time (two stat calls) and reads it again
// when either changed, so an edited file is answered as it is now; a file answer otherwise costs
// no path walk, open or read. Files over kMaxCachedSize are not kept and are sent from the file.
#pragma once

#include "Classes.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

class TWebFileCache {
public:
    static constexpr std::int64_t kMaxCachedSize = 1 << 20;

    // webFolder ends with "/".
    explicit TWebFileCache(std::string webFolder) : WebFolder_(std::move(webFolder)) {}

    // The body of the web-folder file fileName (a fixed name of the router). Raises
    // EFCreateError when the file cannot be opened.
    std::unique_ptr<TStream> Fixed(const std::string& fileName);
    // The body of relativePath (a request path without its first "/") when IsServableFile
    // accepts it, else none.
    std::unique_ptr<TStream> Servable(const std::string& relativePath);

private:
    struct TEntry {
        std::uintmax_t Size = 0;
        std::filesystem::file_time_type Modified;
        std::shared_ptr<const std::string> Bytes;
        bool Servable = false; // IsServableFile accepted the path
    };
    // The body of fileName when it is cached or cacheable and, with mustBeServable, servable
    // (IsServableFile runs once per version of the file); tooLarge tells that a regular file
    // was found but is not kept.
    std::unique_ptr<TStream> Body(const std::string& fileName, bool mustBeServable, bool& tooLarge);

    std::string WebFolder_;
    std::mutex Lock_;
    std::unordered_map<std::string, TEntry> Entries_;
};
