// An answer body made of written bytes and ranges of a file, read from the file only when the
// body is read (sent). Written as a memory stream is: bytes are appended, and CopyFrom a file
// reader records the range instead of copying it, so a history of a hundred megabytes is sent
// without ever being held in memory.
#pragma once

#include "record/KorUtils.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TSpliceStream : public TStream {
public:
    // keepAlive owns whatever keeps the file handles of the recorded ranges open (the loaded
    // record); it is held for the life of this stream.
    explicit TSpliceStream(std::shared_ptr<const void> keepAlive)
        : KeepAlive_(std::move(keepAlive)) {}

    // A range whose file refuses the read raises EFileReadError; one whose file has become
    // shorter ends the read early.
    std::int64_t Read(void* buffer, std::int64_t count) override;
    // Appends; writing anywhere but at the end is not supported and writes nothing.
    std::int64_t Write(const void* buffer, std::int64_t count) override;
    std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
    std::int64_t Size() override { return Size_; }
    // From a stream whose bytes lie in a file (a TKorFileReader): records the range (raising
    // EReadError when the file is shorter) and moves the source past it. From any other
    // stream: copies.
    void CopyFrom(TStream& source, std::int64_t count) override;
    // One segment from position on: written bytes, or a range of a file.
    TStreamSpan SpanAt(std::int64_t position) override;

private:
    struct TSegment {
        std::int64_t Start; // offset of the segment in this stream
        std::int64_t Length;
        HANDLE File;         // INVALID_HANDLE_VALUE: the bytes are in Text_ at Offset
        std::int64_t Offset; // offset in the file or in Text_
    };
    std::size_t SegmentAt(std::int64_t position) const;

    std::shared_ptr<const void> KeepAlive_;
    std::string Text_;
    std::vector<TSegment> Segments_;
    std::int64_t Size_ = 0;
    std::int64_t Pos_ = 0;
};
