// The byte source of Parse: hands out the stream's bytes with the offset of each, plus fast scans
// over the long runs that make up a record file (digits and commas of the measurement arrays, the
// bodies of strings).
//
// A stream over a file handle is read through views of the file (TFileView) of viewSize bytes,
// one at a time, so that its bytes are scanned where the system's file cache holds them; any
// other stream, a file that the system does not map, and the bytes of a view whose pages could
// not be read are read in blocks of blockSize. Both give the same bytes and the same errors: a
// read the system refuses raises EFileReadError with its reason and offset.
//
// A zero byte ends the input like the end of the stream. Offsets are signed 32-bit, counted from
// the stream's position when reading starts: reading a byte at offset 2^31 or later raises
// EIntOverflow.
#pragma once

#include "platform/Classes.h"
#include "platform/FileView.h"

#include <cstdint>
#include <string>
#include <vector>

// The blanks of the record dialect: line feed, carriage return and space (no tab).
inline bool IsJsonBlank(unsigned char c) {
    return c == ' ' || c == '\n' || c == '\r';
}

// The scans behind SkipDigitsAndCommas: the end of the run of digits and commas that starts at p,
// looking at no byte from end on. The 32-byte compares are used where the processor has them.
namespace JsonScan {
bool HasAvx2();
const char* DigitsAndCommasEndSse2(const char* p, const char* end);
const char* DigitsAndCommasEndAvx2(const char* p, const char* end);
} // namespace JsonScan

class TJsonReadContext {
public:
    TJsonReadContext(TStream& stream, std::int32_t blockSize, std::int64_t viewSize);

    // The next byte, or 0 at the end of the input.
    unsigned char Next() {
        if (Cur_ != End_ && *Cur_ != 0)
            return static_cast<unsigned char>(*Cur_++);
        return NextAtEdge();
    }
    // Hands the byte just read back, so that the next Next() returns it again.
    void Unread() { --Cur_; }
    // Offset of the byte last read; -1 before the first.
    std::int32_t Pos() const { return static_cast<std::int32_t>(BlockStart_ + (Cur_ - Base_) - 1); }

    // The next byte that is not a blank (LF, CR, space), or 0 at the end.
    unsigned char NextNonBlank();
    // Passes over digits and commas; the next Next() returns the first other byte.
    void SkipDigitsAndCommas();
    // Passes over a string body up to its closing quote, which is consumed; escapes are stepped
    // over. When out is given, the bytes passed (closing quote included) are appended to it.
    // False when the input ends first.
    bool SkipStringBody(std::string* out);
    // Reads and ignores everything up to the end of the input.
    void Drain();
    // Once Next() has answered 0 for the end: the offset where the input ended, which is its
    // length (the bytes before a zero byte, when one ended it).
    std::int32_t InputEnd() const {
        return static_cast<std::int32_t>(BlockStart_ + (End_ - Base_) - (EndedByZero_ ? 1 : 0));
    }

private:
    // Next() at the end of the bytes at hand or at a zero byte.
    unsigned char NextAtEdge();
    // With Cur_ at a zero byte: true when it ends the input (End_ is then just past it); false
    // when it stood in a view's unreadable pages, and the bytes from there on are read instead.
    bool ZeroEndsInput();
    // Makes the bytes from the input offset next available from Cur_ on; false at the end.
    bool Refill();
    // The bytes from the input offset next: the view holding them, or a block read.
    std::int64_t MapFrom(std::int64_t next);
    std::int64_t ReadFrom(std::int64_t next);
    // Leaves the views for reading the stream from the input offset next.
    void ReadInsteadFrom(std::int64_t next);

    TStream& Stream_;
    const std::int64_t Origin_; // the stream's position at input offset 0
    THandleStream* File_;       // the stream while it is read through views, else null
    std::int64_t FileEnd_ = 0;  // the file's size when reading started
    const std::int64_t ViewSize_;
    TFileView View_;
    const std::size_t BlockSize_;
    std::vector<char> Buffer_;   // the block read, when not reading views
    const char* Base_ = nullptr; // the view's or block's first byte
    const char* Cur_ = nullptr;
    const char* End_ = nullptr;
    std::int64_t BlockStart_ = 0; // input offset of Base_[0]
    bool Ended_ = false;          // a zero byte or the end of the stream was reached
    bool EndedByZero_ = false;    // ... and it was a zero byte, the one before End_
    bool OverflowPending_ = false;
};
