// What tells one version of a file from another: which file it is (device and inode; on Windows
// the volume's serial number and the file index), its size, its modification time and its change
// time (the inode's ctime; ChangeTime on Windows), which every write, truncation, rename or
// change of permissions moves on and which no program can set back.
//
// Two equal stamps taken at different times mean that nobody wrote to the file in between, as
// far as the file system's clock can tell: a write in the same clock tick as the first stamp that
// keeps the size is the one change a stamp can miss.
#pragma once

#include "platform/FileHandle.h"

#include <cstdint>
#include <optional>
#include <string>

struct TFileStamp {
    std::uint64_t Volume = 0;
    std::uint64_t FileIndex = 0;
    std::int64_t Size = 0;
    std::int64_t Modified = 0; // nanoseconds (100 ns units on Windows) since the system's epoch
    std::int64_t Changed = 0;  // likewise; 0 where the system keeps no change time
    bool Regular = false;      // a plain file: not a folder, device, pipe or socket

    friend bool operator==(const TFileStamp&, const TFileStamp&) = default;
};

// The stamp of the file an open handle refers to; none when the system cannot tell.
std::optional<TFileStamp> FileStampOf(HANDLE handle);
// The stamp of the file fileName (UTF-8) names now, symbolic links followed; none when it does
// not exist or cannot be reached.
std::optional<TFileStamp> FileStampAt(const std::string& fileName);
