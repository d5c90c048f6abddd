// The program's error classes and checked 32-bit arithmetic.
//
// Every failure in the program is an exception derived from Exception, carrying a fixed message
// text. Offsets, counts and indexes of the record store are signed 32-bit values: arithmetic on
// them goes through the Checked* helpers below, which raise EIntOverflow instead of wrapping.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

class Exception : public std::runtime_error {
public:
    explicit Exception(const std::string& message) : std::runtime_error(message) {}
    std::string Message() const { return what(); }
};

class EStreamError : public Exception {
public:
    using Exception::Exception;
};

class EReadError : public EStreamError {
public:
    EReadError() : EStreamError("Stream read error") {}
};

class EWriteError : public EStreamError {
public:
    EWriteError() : EStreamError("Stream write error") {}
};

// A read of a file that the system refused (a failing disk, a removed stick, a dropped network
// share): "FILE: read error at byte OFFSET (the system's reason)", FILE and its colon left out
// where the reader does not know the name.
class EFileReadError : public EStreamError {
public:
    EFileReadError(const std::string& fileName, std::int64_t offset, const std::string& reason)
        : EStreamError((fileName.empty() ? std::string() : fileName + ": ") +
                       "read error at byte " + std::to_string(offset) + " (" + reason + ")") {}
};

class EFCreateError : public EStreamError {
public:
    explicit EFCreateError(const std::string& fileName)
        : EStreamError("Cannot create file " + fileName) {}
};

class EIntOverflow : public Exception {
public:
    EIntOverflow() : Exception("Integer overflow") {}
};

class ERangeError : public Exception {
public:
    ERangeError() : Exception("Range check error") {}
};

// a + b on signed 32-bit values; raises EIntOverflow when the sum does not fit.
inline std::int32_t CheckedAdd(std::int32_t a, std::int32_t b) {
    std::int32_t sum;
    if (__builtin_add_overflow(a, b, &sum))
        throw EIntOverflow();
    return sum;
}

// a - b on signed 32-bit values; raises EIntOverflow when the difference does not fit.
inline std::int32_t CheckedSub(std::int32_t a, std::int32_t b) {
    std::int32_t diff;
    if (__builtin_sub_overflow(a, b, &diff))
        throw EIntOverflow();
    return diff;
}

// Narrows a 64-bit value to signed 32 bits; raises EIntOverflow when it does not fit.
inline std::int32_t CheckedInt32(std::int64_t value) {
    if (value < INT32_MIN || value > INT32_MAX)
        throw EIntOverflow();
    return static_cast<std::int32_t>(value);
}
