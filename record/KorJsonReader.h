// The byte source of Parse: reads the stream in large blocks and hands out bytes with the offset
// of each, plus fast scans over the long runs that make up a record file (digits and commas of
// the measurement arrays, the bodies of strings).
//
// A zero byte ends the input like the end of the stream. Offsets are signed 32-bit: reading a
// byte at offset 2^31 or later raises EIntOverflow.
#pragma once

#include "Classes.h"

#include <cstdint>
#include <string>
#include <vector>

// The blanks of the record dialect: line feed, carriage return and space (no tab).
inline bool IsJsonBlank(unsigned char c) {
    return c == ' ' || c == '\n' || c == '\r';
}

class TJsonReadContext {
public:
    TJsonReadContext(TStream& stream, std::int32_t blockSize);

    // The next byte, or 0 at the end of the input.
    unsigned char Next() {
        if (Cur_ == End_ && !Refill())
            return 0;
        return static_cast<unsigned char>(*Cur_++);
    }
    // Hands the byte just read back, so that the next Next() returns it again.
    void Unread() { --Cur_; }
    // Offset of the byte last read; -1 before the first.
    std::int32_t Pos() const {
        return static_cast<std::int32_t>(BlockStart_ + (Cur_ - Buffer_.data()) - 1);
    }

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
        return static_cast<std::int32_t>(BlockStart_ + (End_ - Buffer_.data()) -
                                         (EndedByZero_ ? 1 : 0));
    }

private:
    bool Refill();

    TStream& Stream_;
    std::vector<char> Buffer_;
    const char* Cur_;
    const char* End_;
    std::int64_t BlockStart_ = 0; // offset of Buffer_[0]
    bool Ended_ = false;          // a zero byte or the end of the stream was reached
    bool EndedByZero_ = false;    // ... and it was a zero byte, the last one in the buffer
    bool OverflowPending_ = false;
};
