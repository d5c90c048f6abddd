/*
 * Buffers generated text in one fixed block: every Put copies into Buffer_, and Flush hands the
 * used part to the target string, to the file handle, or to neither, in which case only Total
 * grows, which is how FrameBytes measures a record without writing it. The destructor writes
 * nothing, so the last Flush is the caller's.
 */
#include "tools/GenOutput.h"

#include "platform/FileApi.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace korzuvgen {

namespace {

// The characters at 2*n and 2*n+1 are the two digits of n; the extra byte is the literal's NUL.
constexpr char DigitPairs[201] = "00010203040506070809"
                                 "10111213141516171819"
                                 "20212223242526272829"
                                 "30313233343536373839"
                                 "40414243444546474849"
                                 "50515253545556575859"
                                 "60616263646566676869"
                                 "70717273747576777879"
                                 "80818283848586878889"
                                 "90919293949596979899";

} // namespace

void AppendJsonEscaped(std::string& out, std::string_view text) {
    static constexpr char Hex[] = "0123456789abcdef";
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (c < 0x20 || c == 0x7F) {
                out += "\\u00";
                out += Hex[c >> 4];
                out += Hex[c & 15];
            } else {
                out += ch;
            }
        }
    }
}

TGenOutput::TGenOutput(HANDLE file, std::size_t bufferSize) : File_(file), Buffer_(bufferSize) {}

TGenOutput::TGenOutput(std::string& target, std::size_t bufferSize)
    : File_(INVALID_HANDLE_VALUE), Target_(&target), Buffer_(bufferSize) {}

TGenOutput::~TGenOutput() = default;

void TGenOutput::Put(std::string_view text) {
    while (!text.empty()) {
        // Flushing before the copy lets the buffer stay full until more text arrives; long text is
        // copied in several rounds.
        if (Used_ == Buffer_.size())
            Flush();
        const std::size_t n = std::min(text.size(), Buffer_.size() - Used_);
        std::memcpy(Buffer_.data() + Used_, text.data(), n);
        Used_ += n;
        text.remove_prefix(n);
    }
}

void TGenOutput::PutJsonString(std::string_view text) {
    std::string escaped;
    escaped.reserve(text.size() + 2);
    escaped += '"';
    AppendJsonEscaped(escaped, text);
    escaped += '"';
    Put(escaped);
}

// (-5, 3): '-', then 5 / 1000 = 0, then the remainder 5 zero-padded as "005", giving -0.005.
// fractionDigits must be 0 to 19 for unit to fit 64 bits.
void TGenOutput::PutFixed(std::int64_t scaled, int fractionDigits) {
    if (scaled < 0) {
        Put('-');
        scaled = -scaled;
    }
    std::uint64_t unit = 1;
    for (int i = 0; i < fractionDigits; ++i)
        unit *= 10;
    const auto magnitude = static_cast<std::uint64_t>(scaled);
    PutUInt(magnitude / unit);
    if (fractionDigits == 0)
        return;
    Put('.');
    char digits[20];
    std::uint64_t fraction = magnitude % unit;
    for (int i = fractionDigits - 1; i >= 0; --i) {
        digits[i] = static_cast<char>('0' + fraction % 10);
        fraction /= 10;
    }
    Put(std::string_view(digits, static_cast<std::size_t>(fractionDigits)));
}

void TGenOutput::Flush() {
    if (Target_)
        Target_->append(Buffer_.data(), Used_);
    if (File_ != INVALID_HANDLE_VALUE) {
        const char* data = Buffer_.data();
        std::int64_t left = static_cast<std::int64_t>(Used_);
        // WriteFile may write part of the bytes, so the loop resumes after them; a zero count
        // raises rather than looping forever.
        while (left > 0) {
            std::int64_t written = 0;
            if (!WriteFile(File_, data, left, written) || written <= 0)
                throw std::runtime_error("writing the output failed");
            data += written;
            left -= written;
        }
    }
    // Counted even with no destination, which gives Total in counting mode.
    Flushed_ += Used_;
    Used_ = 0;
}

// Fills from the last digit backwards, two at a time: 12345 becomes "45", then "23", then '1'. No
// NUL is written.
std::size_t TGenOutput::FormatUInt(char* out, std::uint64_t value) {
    const std::size_t digits = DigitCount(value);
    char* p = out + digits;
    while (value >= 100) {
        const auto pair = static_cast<unsigned>(value % 100) * 2;
        value /= 100;
        *--p = DigitPairs[pair + 1];
        *--p = DigitPairs[pair];
    }
    if (value >= 10) {
        const auto pair = static_cast<unsigned>(value) * 2;
        *--p = DigitPairs[pair + 1];
        *--p = DigitPairs[pair];
    } else {
        *--p = static_cast<char>('0' + value);
    }
    return digits;
}

} // namespace korzuvgen
