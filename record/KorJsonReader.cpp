#include "record/KorJsonReader.h"

#include "platform/FileApi.h"
#include "platform/SysUtils.h"

#include <algorithm>
#include <cstring>
#include <immintrin.h>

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

bool JsonScan::HasAvx2() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}

// Whole 64-byte stretches are tested first, the last one and the tail then 16 bytes or one at a
// time.
const char* JsonScan::DigitsAndCommasEndSse2(const char* p, const char* end) {
    while (end - p >= 64) {
        const unsigned all = DigitOrCommaMask(p) & DigitOrCommaMask(p + 16) &
                             DigitOrCommaMask(p + 32) & DigitOrCommaMask(p + 48);
        if (all != 0xFFFFu)
            break;
        p += 64;
    }
    while (end - p >= 16) {
        const unsigned mask = DigitOrCommaMask(p);
        if (mask != 0xFFFFu)
            return p + __builtin_ctz(~mask);
        p += 16;
    }
    while (p != end && ((*p >= '0' && *p <= '9') || *p == ','))
        ++p;
    return p;
}

// Byte i of the result all ones when byte i of the 32 at p is a digit or a comma.
__attribute__((target("avx2"))) static inline __m256i DigitOrComma32(const char* p) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const __m256i d = _mm256_sub_epi8(v, _mm256_set1_epi8('0'));
    const __m256i isDigit = _mm256_cmpeq_epi8(_mm256_min_epu8(d, _mm256_set1_epi8(9)), d);
    return _mm256_or_si256(isDigit, _mm256_cmpeq_epi8(v, _mm256_set1_epi8(',')));
}

__attribute__((target("avx2"))) const char* JsonScan::DigitsAndCommasEndAvx2(const char* p,
                                                                             const char* end) {
    while (end - p >= 64) {
        // The processor's own prefetching stops at page edges; the next page is asked for early.
        _mm_prefetch(p + 4096, _MM_HINT_T0);
        if (_mm256_movemask_epi8(_mm256_and_si256(DigitOrComma32(p), DigitOrComma32(p + 32))) != -1)
            break;
        p += 64;
    }
    return DigitsAndCommasEndSse2(p, end);
}

TJsonReadContext::TJsonReadContext(TStream& stream, std::int32_t blockSize, std::int64_t viewSize)
    : Stream_(stream), Origin_(stream.Position()), File_(dynamic_cast<THandleStream*>(&stream)),
      ViewSize_(viewSize), BlockSize_(static_cast<std::size_t>(blockSize)) {
    if (File_)
        FileEnd_ = HandleFileSize(File_->Handle());
}

unsigned char TJsonReadContext::NextAtEdge() {
    for (;;) {
        if (Cur_ == End_) {
            if (!Refill())
                return 0;
        } else if (*Cur_ != 0) {
            return static_cast<unsigned char>(*Cur_++);
        } else if (ZeroEndsInput()) {
            ++Cur_;
            return 0;
        }
    }
}

bool TJsonReadContext::ZeroEndsInput() {
    if (File_ && View_.Faulted()) {
        ReadInsteadFrom(BlockStart_ + (Cur_ - Base_));
        return false;
    }
    // The zero is read like any byte (and answers 0), then nothing more.
    End_ = Cur_ + 1;
    Ended_ = true;
    EndedByZero_ = true;
    OverflowPending_ = false;
    return true;
}

void TJsonReadContext::ReadInsteadFrom(std::int64_t next) {
    View_.Unmap();
    File_ = nullptr;
    OverflowPending_ = false;
    Buffer_.resize(BlockSize_);
    Stream_.SetPosition(Origin_ + next);
    BlockStart_ = next;
    Base_ = Cur_ = End_ = Buffer_.data();
}

std::int64_t TJsonReadContext::MapFrom(std::int64_t next) {
    const std::int64_t at = Origin_ + next;
    const std::int64_t viewStart = at - at % TFileView::Granularity();
    const std::int64_t length = std::min(ViewSize_, FileEnd_ - viewStart);
    // Past the size the file had, and where the system does not map it: read on, so that a file
    // that grew meanwhile gives what a reader would see.
    if (at >= FileEnd_ || !View_.Map(File_->Handle(), viewStart, length)) {
        ReadInsteadFrom(next);
        return ReadFrom(next);
    }
    BlockStart_ = viewStart - Origin_;
    Base_ = View_.Bytes();
    Cur_ = Base_ + (at - viewStart);
    return length - (at - viewStart);
}

std::int64_t TJsonReadContext::ReadFrom(std::int64_t next) {
    BlockStart_ = next;
    Base_ = Cur_ = Buffer_.data();
    return Stream_.Read(Buffer_.data(), static_cast<std::int64_t>(Buffer_.size()));
}

bool TJsonReadContext::Refill() {
    if (Ended_)
        return false;
    if (OverflowPending_)
        throw EIntOverflow();
    if (!File_ && Buffer_.empty())
        Buffer_.resize(BlockSize_);
    const std::int64_t next = BlockStart_ + (End_ - Base_);
    const std::int64_t n = File_ ? MapFrom(next) : ReadFrom(next);
    if (n <= 0) {
        Ended_ = true;
        End_ = Cur_;
        return false;
    }
    std::int64_t usable = n;
    if (next + n > kOffsetLimit) {
        // Bytes from offset 2^31 on cannot be counted; reading one of them raises.
        usable = kOffsetLimit - next;
        OverflowPending_ = true;
        if (usable == 0)
            throw EIntOverflow();
    }
    End_ = Cur_ + usable;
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
    static const auto runEnd =
        JsonScan::HasAvx2() ? JsonScan::DigitsAndCommasEndAvx2 : JsonScan::DigitsAndCommasEndSse2;
    for (;;) {
        Cur_ = runEnd(Cur_, End_);
        if (Cur_ != End_ || !Refill())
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
        if (*Cur_ == 0) {
            if (!ZeroEndsInput())
                continue;
            ++Cur_;
            return false;
        }
        const char c = *Cur_++;
        if (out)
            out->push_back(c);
        if (c == '"')
            return true;
        // A backslash: the byte after it belongs to the string whatever it is.
        const unsigned char escaped = Next();
        if (escaped == 0)
            return false;
        if (out)
            out->push_back(static_cast<char>(escaped));
    }
}

void TJsonReadContext::Drain() {
    // Up to the next zero byte of what is at hand each time, which Next() then judges.
    while (Next() != 0) {
        const void* zero = std::memchr(Cur_, 0, static_cast<std::size_t>(End_ - Cur_));
        Cur_ = zero ? static_cast<const char*>(zero) : End_;
    }
}
