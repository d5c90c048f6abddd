// A read-only view of a stretch of an open file, mapped into memory so that its bytes are read
// in place instead of being copied out of the system's file cache.
//
// A page of the view that the system cannot bring in (a read error of the disk or the network;
// on Linux also a file that became shorter after the view was made) would stop the program: the
// system raises SIGBUS on Linux and EXCEPTION_IN_PAGE_ERROR on Windows (an access violation under
// Wine). A fault in the view that its thread is reading is caught instead: from the failing page
// on (on Windows the whole view, which cannot be replaced in part) the view reads as zero bytes,
// and Faulted() says so. The reader then reads those bytes through the file, which gives the
// system's reason for the failure, or the real bytes where the failure has passed.
//
// A view is read on the thread that mapped it, one view per thread at a time.
#pragma once

#include "platform/FileHandle.h"

#include <cstdint>

class TFileView {
public:
    TFileView() = default;
    ~TFileView() { Unmap(); }
    TFileView(const TFileView&) = delete;
    TFileView& operator=(const TFileView&) = delete;

    // The step of the offsets a view may start at (the allocation granularity).
    static std::int64_t Granularity();
    // The length of the views a reader going through a file maps one after the other: 16 MiB,
    // and 64 MiB on Windows, where making and letting go of a view costs more. The view's pages
    // are the file's, shared with the system's file cache, not the program's own memory.
    static std::int64_t SequentialLength();

    // Maps length bytes of file from offset, a multiple of Granularity(), after unmapping what
    // was mapped before. False when the system does not map them (or this thread already reads
    // another view): nothing is mapped then, and the file is to be read instead.
    bool Map(HANDLE file, std::int64_t offset, std::int64_t length);
    void Unmap();

    const char* Bytes() const { return Bytes_; }
    // True once a page of the view could not be read: from there on the view reads as zeros.
    bool Faulted() const;

private:
    char* Bytes_ = nullptr;
    std::int64_t Length_ = 0;
};
