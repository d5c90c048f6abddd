// The generator's output: a large buffer that is flushed to a file handle, or only counted.
// Integers are formatted by hand; nothing here formats one value at a time through a stream.
#pragma once

#include "platform/FileHandle.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace korzuvgen {

// Number of decimal digits of an unsigned integer.
constexpr std::size_t DigitCount(std::uint64_t value) {
    std::size_t digits = 1;
    while (value >= 10) {
        value /= 10;
        ++digits;
    }
    return digits;
}

// Appends text with the JSON escapes a string needs (quote, backslash, control bytes). Bytes of
// 0x80 and above are UTF-8 and pass unchanged.
void AppendJsonEscaped(std::string& out, std::string_view text);

class TGenOutput {
public:
    // Writes to file (opened for writing); INVALID_HANDLE_VALUE only counts the bytes.
    explicit TGenOutput(HANDLE file, std::size_t bufferSize = 4u << 20);
    // Appends to a string.
    explicit TGenOutput(std::string& target, std::size_t bufferSize = 1u << 16);
    TGenOutput(const TGenOutput&) = delete;
    TGenOutput& operator=(const TGenOutput&) = delete;
    ~TGenOutput();

    void Put(char c) {
        if (Used_ == Buffer_.size())
            Flush();
        Buffer_[Used_++] = c;
    }
    void Put(std::string_view text);
    void PutUInt(std::uint64_t value) {
        if (Buffer_.size() - Used_ < 20)
            Flush();
        Used_ += FormatUInt(Buffer_.data() + Used_, value);
    }
    // A quoted JSON string with escapes.
    void PutJsonString(std::string_view text);
    // A decimal number with a fixed count of fraction digits, e.g. 49.2093 for (492093, 4).
    void PutFixed(std::int64_t scaled, int fractionDigits);

    // Writes the buffered bytes out; raises std::runtime_error when the write fails.
    void Flush();
    // Bytes handed to Put so far, written or buffered.
    std::uint64_t Total() const { return Flushed_ + Used_; }

    // Writes value in decimal at out and returns the digit count.
    static std::size_t FormatUInt(char* out, std::uint64_t value);

private:
    HANDLE File_;
    std::string* Target_ = nullptr;
    std::vector<char> Buffer_;
    std::size_t Used_ = 0;
    std::uint64_t Flushed_ = 0;
};

} // namespace korzuvgen
