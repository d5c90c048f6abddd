#include "KorJsonReader.h"

#include "SysUtils.h"

#include <cstring>
#include <emmintrin.h>

namespace {

constexpr std::int64_t kOffsetLimit = std::int64_t{1} << 31;

// Bit i set when byte i of the 16 at p is a digit or a comma.
inline unsigned DigitOrCommaMask(const char* p) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i d = _mm_sub_epi8(v, _mm_set1_epi8('0'));
    const __m128i isDigit = _mm_cmpeq_epi8(_mm_min_epu8(d, _mm_set1_epi8(9)), d);
    const __m128i isComma = _mm_cmpeq_epi8(v, _mm_set1_epi8(','));
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(isDigit, isComma)));
}

// Bit i set when byte i of the 16 at p ends a run of string bytes: quote, backslash or zero.
inline unsigned StringStopMask(const char* p) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i stop = _mm_or_si128(
        _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('"')), _mm_cmpeq_epi8(v, _mm_set1_epi8('\\'))),
        _mm_cmpeq_epi8(v, _mm_setzero_si128()));
    return static_cast<unsigned>(_mm_movemask_epi8(stop));
}

} // namespace

TJsonReadContext::TJsonReadContext(TStream& stream, std::int32_t blockSize)
    : Stream_(stream), Buffer_(static_cast<std::size_t>(blockSize)), Cur_(Buffer_.data()),
      End_(Buffer_.data()) {}

bool TJsonReadContext::Refill() {
    if (Ended_)
        return false;
    if (OverflowPending_)
        throw EIntOverflow();
    BlockStart_ += End_ - Buffer_.data();
    const std::int64_t n = Stream_.Read(Buffer_.data(), static_cast<std::int64_t>(Buffer_.size()));
    if (n <= 0) {
        Ended_ = true;
        Cur_ = End_ = Buffer_.data();
        return false;
    }
    std::int64_t usable = n;
    if (BlockStart_ + n > kOffsetLimit) {
        // Bytes from offset 2^31 on cannot be counted; reading one of them raises.
        usable = kOffsetLimit - BlockStart_;
        OverflowPending_ = true;
        if (usable == 0)
            throw EIntOverflow();
    }
    Cur_ = Buffer_.data();
    End_ = Cur_ + usable;
    // A zero byte ends the input: keep the bytes before it and the zero itself, so that it is
    // read like any byte (and answers 0), then nothing more.
    if (const void* zero = std::memchr(Cur_, 0, static_cast<std::size_t>(usable))) {
        End_ = static_cast<const char*>(zero) + 1;
        Ended_ = true;
        EndedByZero_ = true;
        OverflowPending_ = false;
    }
    return true;
}

unsigned char TJsonReadContext::NextNonBlank() {
    unsigned char c;
    do
        c = Next();
    while (IsJsonBlank(c));
    return c;
}

void TJsonReadContext::SkipDigitsAndCommas() {
    for (;;) {
        while (End_ - Cur_ >= 16) {
            const unsigned mask = DigitOrCommaMask(Cur_);
            if (mask != 0xFFFFu) {
                Cur_ += __builtin_ctz(~mask);
                return;
            }
            Cur_ += 16;
        }
        while (Cur_ != End_) {
            const char c = *Cur_;
            if (!((c >= '0' && c <= '9') || c == ','))
                return;
            ++Cur_;
        }
        if (!Refill())
            return;
    }
}

bool TJsonReadContext::SkipStringBody(std::string* out) {
    for (;;) {
        const char* start = Cur_;
        while (End_ - Cur_ >= 16) {
            const unsigned mask = StringStopMask(Cur_);
            if (mask != 0) {
                Cur_ += __builtin_ctz(mask);
                goto stop;
            }
            Cur_ += 16;
        }
        while (Cur_ != End_ && *Cur_ != '"' && *Cur_ != '\\' && *Cur_ != 0)
            ++Cur_;
    stop:
        if (out)
            out->append(start, Cur_);
        if (Cur_ == End_) {
            if (!Refill())
                return false;
            continue;
        }
        const char c = *Cur_++;
        if (out && c != 0)
            out->push_back(c);
        if (c == '"')
            return true;
        if (c == 0)
            return false;
        // A backslash: the byte after it belongs to the string whatever it is.
        const unsigned char escaped = Next();
        if (escaped == 0)
            return false;
        if (out)
            out->push_back(static_cast<char>(escaped));
    }
}

void TJsonReadContext::Drain() {
    while (Next() != 0)
        Cur_ = End_;
}
