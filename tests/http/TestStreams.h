// A read-only stream for the tests of sending: the bytes it holds, the size it claims (more than
// it holds for a stream that ends early; by default what it holds), and at most maxRead bytes a
// read, so that a sender must ask again. It moves within its claimed size as a file does.
#pragma once

#include "platform/Classes.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <utility>

class TTestBytesStream : public TStream {
public:
    explicit TTestBytesStream(std::string bytes = {}, std::int64_t claimed = -1,
                              std::int64_t maxRead = std::numeric_limits<std::int64_t>::max())
        : Bytes(std::move(bytes)), Claimed_(claimed), MaxRead_(maxRead) {}
    std::int64_t Read(void* buffer, std::int64_t count) override {
        const std::int64_t n =
            std::min({count, MaxRead_, static_cast<std::int64_t>(Bytes.size()) - Pos_});
        if (n <= 0)
            return 0;
        std::memcpy(buffer, Bytes.data() + Pos_, static_cast<std::size_t>(n));
        Pos_ += n;
        return n;
    }
    std::int64_t Write(const void*, std::int64_t) override { return 0; }
    std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override {
        return Pos_ = origin == TSeekOrigin::soBeginning ? offset
                      : origin == TSeekOrigin::soCurrent ? Pos_ + offset
                                                         : Size() + offset;
    }
    std::int64_t Size() override {
        return Claimed_ >= 0 ? Claimed_ : static_cast<std::int64_t>(Bytes.size());
    }

    std::string Bytes;

private:
    std::int64_t Claimed_;
    std::int64_t MaxRead_;
    std::int64_t Pos_ = 0;
};
