// The files of the web folder as the router answers them, the small ones kept in memory once read.
//
// Every answer is the one the file itself would give now: each use finds the file by the folder
// rule of FindWebFile (links resolved, nothing outside the folder), opens it as an uncached
// answer would (so a file that cannot be opened fails the same way, cached or not) and compares
// the open file's stamp (identity, size, modification and change time) with the kept one; only
// the reading of the bytes is saved. The rule's walk through every folder of the path is done
// once per request name: the name is remembered with the file the rule found, and a later use
// that opens that path and finds the same stamp has the very file the rule let through; any
// other stamp (the file changed, replaced, or a link put on the way) sends the name through the
// rule again. Entries are keyed by the resolved path, so every spelling
// of a path (`css//x.css`, `css/./x.css`) shares the one entry of its file, and all entries
// together hold at most kMaxCacheBytes, the least recently used going first. Files over
// kMaxCachedSize are not kept and are sent from the open file.
#pragma once

#include "app/FileAnswers.h"
#include "platform/Classes.h"
#include "platform/FileStamp.h"

#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

class TKorFileStream;

class TWebFileCache {
public:
    static constexpr std::int64_t kMaxCachedSize = 1 << 20;  // one file
    static constexpr std::int64_t kMaxCacheBytes = 16 << 20; // all entries, their keys included
    // Request names remembered with their file, all forgotten when one more comes; longer names
    // are not remembered, so that together they hold well under a megabyte.
    static constexpr std::size_t kMaxKnownNames = 1024;
    static constexpr std::size_t kMaxKnownNameLength = 256;

    // webFolder ends with "/".
    explicit TWebFileCache(std::string webFolder) : WebFolder_(std::move(webFolder)) {}

    // The body of the web-folder file fileName (a fixed name of the router). Raises
    // EFCreateError, naming the web folder + fileName, when the folder rule refuses the file or
    // it cannot be opened: a file that leads out of the folder answers as a missing one.
    std::unique_ptr<TStream> Fixed(const std::string& fileName);
    // The body of relativePath (a request path without its first "/") when the folder rule
    // finds a regular file there, else none. Raises EFCreateError when it cannot be opened.
    std::unique_ptr<TStream> Servable(const std::string& relativePath);

    // What the entries hold now: their count and the bytes counted against kMaxCacheBytes; and
    // how many request names are remembered with their file.
    std::size_t EntryCount() const;
    std::int64_t HeldBytes() const;
    std::size_t KnownCount() const;

private:
    struct TEntry {
        std::string Path; // the resolved path, the entry's key
        TFileStamp Stamp; // of the file the bytes were read from
        std::shared_ptr<const std::string> Bytes;
    };
    using TEntries = std::list<TEntry>; // most recently used first

    // The body of the file the folder rule finds for name, opened; none when the rule refuses it.
    std::unique_ptr<TStream> Find(const std::string& name);
    // The file remembered for name, when it is still the one there: opened, with its stamp.
    std::unique_ptr<TKorFileStream> OpenKnown(const std::string& name, TWebFile& known);
    // The body read from file (open at the resolved path path, with stamp): the kept bytes when
    // they are of that stamp, else the file's bytes, kept when the file is small.
    std::unique_ptr<TStream> Body(std::unique_ptr<TKorFileStream> file, const std::string& path,
                                  const std::optional<TFileStamp>& stamp);
    // The kept bytes of path when they were read from the file with stamp, else none; a stale
    // entry is dropped.
    std::shared_ptr<const std::string> Lookup(const std::string& path, const TFileStamp& stamp);
    void Keep(const std::string& path, const TFileStamp& stamp,
              std::shared_ptr<const std::string> bytes);
    void Drop(TEntries::iterator entry); // Lock_ held

    std::string WebFolder_;
    mutable std::mutex Lock_;
    TEntries Entries_;
    std::unordered_map<std::string, TEntries::iterator> Index_;
    std::int64_t HeldBytes_ = 0;
    std::unordered_map<std::string, TWebFile> Known_; // request name -> the file found for it
};
