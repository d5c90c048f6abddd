/*
 * Keeps a body as a list of segments, each either written bytes stored in Text_ or a range of a
 * file handle, ordered by their start in this stream. Write and CopyFrom only append at the end,
 * so segment starts stay ascending and SegmentAt can binary-search them. Read and SpanAt find the
 * segment holding a position, copy text from memory and fetch file ranges with ReadFileAt only
 * when read.
 */
#include "record/KorSpliceStream.h"

#include "platform/SysUtils.h"
#include "platform/SystemError.h"

#include <algorithm>
#include <cstring>

std::int64_t TSpliceStream::Write(const void* buffer, std::int64_t count) {
    if (count <= 0 || Pos_ != Size_)
        return 0;
    const auto textOffset = static_cast<std::int64_t>(Text_.size());
    Text_.append(static_cast<const char*>(buffer), static_cast<std::size_t>(count));
    // Back-to-back writes extend one text segment, since their bytes lie next to each other at the
    // end of Text_: writes of 3 and then 5 bytes give one segment of length 8.
    if (!Segments_.empty() && Segments_.back().File == INVALID_HANDLE_VALUE)
        Segments_.back().Length += count;
    else
        Segments_.push_back({Size_, count, INVALID_HANDLE_VALUE, textOffset});
    Size_ += count;
    Pos_ = Size_;
    return count;
}

void TSpliceStream::CopyFrom(TStream& source, std::int64_t count) {
    if (count <= 0)
        return;
    const std::int64_t from = source.Position();
    // A range is recorded only when appending; otherwise the empty span has no file and the bytes
    // are copied.
    const TStreamSpan span = Pos_ == Size_ ? source.SpanAt(from) : TStreamSpan();
    if (span.File == INVALID_HANDLE_VALUE) {
        TStream::CopyFrom(source, count);
        return;
    }
    if (span.Length < count)
        throw EReadError();
    Segments_.push_back({Size_, count, span.File, span.FileOffset});
    source.SetPosition(from + count);
    Size_ += count;
    Pos_ = Size_;
}

TStreamSpan TSpliceStream::SpanAt(std::int64_t position) {
    if (position < 0 || position >= Size_)
        return {};
    const TSegment& segment = Segments_[SegmentAt(position)];
    const std::int64_t inside = position - segment.Start;
    if (segment.File == INVALID_HANDLE_VALUE)
        return {Text_.data() + segment.Offset + inside, INVALID_HANDLE_VALUE, 0,
                segment.Length - inside};
    return {nullptr, segment.File, segment.Offset + inside, segment.Length - inside};
}

std::size_t TSpliceStream::SegmentAt(std::int64_t position) const {
    // The segment before the first one starting after position holds it: with starts 0, 10 and 25,
    // position 12 gives index 2 minus 1, segment 1.
    const auto after =
        std::upper_bound(Segments_.begin(), Segments_.end(), position,
                         [](std::int64_t p, const TSegment& segment) { return p < segment.Start; });
    return static_cast<std::size_t>(after - Segments_.begin()) - 1;
}

std::int64_t TSpliceStream::Read(void* buffer, std::int64_t count) {
    auto* out = static_cast<char*>(buffer);
    std::int64_t done = 0;
    while (done < count && Pos_ < Size_) {
        const TSegment& segment = Segments_[SegmentAt(Pos_)];
        const std::int64_t inside = Pos_ - segment.Start;
        // Capped at the segment's end, so each pass reads from one segment only.
        const std::int64_t want = std::min(count - done, segment.Length - inside);
        std::int64_t got = want;
        if (segment.File == INVALID_HANDLE_VALUE) {
            std::memcpy(out + done, Text_.data() + segment.Offset + inside,
                        static_cast<std::size_t>(want));
        } else if (!ReadFileAt(segment.File, out + done, want, segment.Offset + inside, got)) {
            const int error = LastSystemError();
            throw EFileReadError({}, segment.Offset + inside, SystemErrorText(error));
        } else if (got <= 0) {
            break; // the file has become shorter: the reader sees a short read
        }
        done += got;
        Pos_ += got;
    }
    return done;
}

std::int64_t TSpliceStream::Seek(std::int64_t offset, TSeekOrigin origin) {
    return Pos_ = SeekedPosition(offset, origin, Pos_, Size_);
}
