#include "record/KorUtils.h"

#include "platform/PlatformTrace.h"
#include "platform/SysUtils.h"
#include "platform/SystemError.h"

#include <algorithm>
#include <limits>
#include <optional>

TKorFileStream::TKorFileStream(const std::string& fileName, std::uint32_t desiredAccess,
                               std::uint32_t shareMode, std::uint32_t creationDisposition,
                               std::uint32_t flagsAndAttributes)
    : THandleStream(CreateFileA(fileName.c_str(), desiredAccess, shareMode, creationDisposition,
                                flagsAndAttributes),
                    fileName) {
    if (Handle_ == INVALID_HANDLE_VALUE)
        throw EFCreateError(fileName);
}

TKorFileStream::~TKorFileStream() {
    CloseHandle(Handle_);
}

std::unique_ptr<TKorFileStream> TKorFileStream::Create(const std::string& fileName,
                                                       std::uint32_t desiredAccess,
                                                       std::uint32_t shareMode,
                                                       std::uint32_t creationDisposition,
                                                       std::uint32_t flagsAndAttributes) {
    return std::make_unique<TKorFileStream>(fileName, desiredAccess, shareMode, creationDisposition,
                                            flagsAndAttributes);
}

std::unique_ptr<TKorFileStream> TKorFileStream::CreateReadWrite(const std::string& fileName,
                                                                std::uint32_t shareMode,
                                                                std::uint32_t creationDisposition,
                                                                std::uint32_t flagsAndAttributes) {
    return Create(fileName, GENERIC_READ | GENERIC_WRITE, shareMode, creationDisposition,
                  flagsAndAttributes);
}

std::unique_ptr<TKorFileStream> TKorFileStream::OpenRead(const std::string& fileName) {
    return Create(fileName, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, 0);
}

std::int64_t TKorFileReader::Read(void* buffer, std::int64_t count) {
    std::int64_t done = 0;
    if (count <= 0)
        return 0;
    if (!ReadFileAt(Handle_, buffer, count, Pos_, done)) {
        const int error = LastSystemError();
        throw EFileReadError(FileName_, Pos_, SystemErrorText(error));
    }
    Pos_ += done;
    return done;
}

std::int64_t TKorFileReader::Write(const void*, std::int64_t) {
    return 0;
}

std::int64_t TKorFileReader::Seek(std::int64_t offset, TSeekOrigin origin) {
    // The size is asked of the file: seeking the shared handle would move its owner's position.
    const std::int64_t size =
        origin == TSeekOrigin::soEnd ? std::max<std::int64_t>(HandleFileSize(Handle_), 0) : 0;
    return Pos_ = SeekedPosition(offset, origin, Pos_, size);
}

TStreamSpan TKorFileReader::SpanAt(std::int64_t position) {
    const std::int64_t size = HandleFileSize(Handle_);
    if (position < 0 || position >= size)
        return {};
    return {nullptr, Handle_, position, size - position};
}

bool ExtractBetween(std::int32_t& offset, const std::string& text, const std::string& prefix,
                    const std::string& suffix, std::string& middle) {
    middle.clear();
    const auto size = static_cast<std::int64_t>(text.size());
    // The prefix at offset. An empty one has nothing to compare and matches at any offset.
    if (!prefix.empty() &&
        (offset < 0 || offset > size || size - offset < static_cast<std::int64_t>(prefix.size()) ||
         text.compare(static_cast<std::size_t>(offset), prefix.size(), prefix) != 0))
        return true;
    const std::int64_t afterPrefix = offset + static_cast<std::int64_t>(prefix.size());
    // The suffix at the end, every byte of it at or after afterPrefix.
    const std::int64_t suffixStart = size - static_cast<std::int64_t>(suffix.size());
    if (!suffix.empty() &&
        (suffixStart < 0 || suffixStart < afterPrefix ||
         text.compare(static_cast<std::size_t>(suffixStart), suffix.size(), suffix) != 0))
        return true;
    const std::int64_t from = std::clamp<std::int64_t>(afterPrefix, 0, size);
    if (suffixStart > from)
        middle = text.substr(static_cast<std::size_t>(from),
                             static_cast<std::size_t>(suffixStart - from));
    offset = static_cast<std::int32_t>(afterPrefix);
    return false;
}

bool MatchAt(std::int32_t& offset, const std::string& text, const std::string& literal,
             bool advance) {
    std::int32_t at = offset;
    std::string middle;
    const bool failed = ExtractBetween(at, text, literal, std::string(), middle);
    if (!failed && advance)
        offset = at;
    return !failed;
}

namespace {

// How often literal occurs in text, overlapping occurrences counted.
std::size_t Occurrences(const std::string& text, const std::string& literal) {
    std::size_t count = 0;
    for (std::size_t at = text.find(literal); at != std::string::npos;
         at = text.find(literal, at + 1))
        ++count;
    return count;
}

// a * b + c, held at the type's largest value instead of wrapping.
std::size_t SaturatingMulAdd(std::size_t a, std::size_t b, std::size_t c) {
    constexpr std::size_t kMax = std::numeric_limits<std::size_t>::max();
    if (b != 0 && a > (kMax - c) / b)
        return kMax;
    return a * b + c;
}

// The most replacements that one occurrence of a pattern can lead to: itself, then every pattern
// its replacement holds, replaced in turn, and so on through the replacements. None when the
// passes could go on for ever: an empty pattern (found everywhere), or a chain of replacements
// that leads back to its start (a replacement that holds its own pattern, or one that holds a
// pattern whose replacement holds the first pattern again, and so on).
std::optional<std::size_t> ReplacementsPerOccurrence(const std::vector<std::string>& oldPatterns,
                                                     const std::vector<std::string>& newPatterns) {
    const std::size_t n = oldPatterns.size();
    for (const std::string& pattern : oldPatterns)
        if (pattern.empty())
            return std::nullopt;
    // Depth-first through "replacement i holds pattern j"; meeting an open pattern again is a
    // cycle.
    enum class TMark { New, Open, Done };
    std::vector<TMark> mark(n, TMark::New);
    std::vector<std::size_t> reach(n, 1);
    const auto visit = [&](auto& self, std::size_t i) -> bool {
        mark[i] = TMark::Open;
        for (std::size_t j = 0; j < n; ++j) {
            const std::size_t held = Occurrences(newPatterns[i], oldPatterns[j]);
            if (held == 0)
                continue;
            if (mark[j] == TMark::Open || (mark[j] == TMark::New && !self(self, j)))
                return false;
            reach[i] = SaturatingMulAdd(held, reach[j], reach[i]);
        }
        mark[i] = TMark::Done;
        return true;
    };
    std::size_t most = 1;
    for (std::size_t i = 0; i < n; ++i) {
        if (mark[i] == TMark::New && !visit(visit, i))
            return std::nullopt;
        most = std::max(most, reach[i]);
    }
    return most;
}

// Every occurrence in text replaced once, left to right; at one position the first pattern in
// list order wins. The replacements are not looked at again.
std::string ReplaceInOneSweep(const std::string& text, const std::vector<std::string>& oldPatterns,
                              const std::vector<std::string>& newPatterns) {
    std::string result;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t best = std::string::npos, which = 0;
        for (std::size_t i = 0; i < oldPatterns.size(); ++i) {
            if (oldPatterns[i].empty())
                continue;
            const std::size_t found = text.find(oldPatterns[i], at);
            if (found < best) {
                best = found;
                which = i;
            }
        }
        if (best == std::string::npos)
            break;
        result.append(text, at, best - at).append(newPatterns[which]);
        at = best + oldPatterns[which].size();
    }
    result.append(text, std::min(at, text.size()), std::string::npos);
    return result;
}

} // namespace

std::string ReplaceAll(const std::string& text, const std::vector<std::string>& oldPatterns,
                       const std::vector<std::string>& newPatterns) {
    if (oldPatterns.size() != newPatterns.size())
        throw ERangeError();
    const std::optional<std::size_t> perOccurrence =
        ReplacementsPerOccurrence(oldPatterns, newPatterns);
    if (!perOccurrence)
        return ReplaceInOneSweep(text, oldPatterns, newPatterns);
    // Without such a chain, each replacement of an occurrence in the text as given takes at least
    // one of its bytes, and each such occurrence leads to at most perOccurrence replacements
    // however much the replacements grow the text; a pass makes at least one replacement.
    // Passes can also form a pattern across the edges of a replacement: a backslash before an
    // escaped quote (that chain shrinks the text and ends), or a set that re-forms its own
    // pattern that way and never ends (["ab", "cb"] -> ["c", "abb"] on "abb"). The bound leaves
    // room for the first kind four times over and stops the second, which then gets the one
    // sweep as well.
    const std::size_t maxPasses = SaturatingMulAdd(4 * text.size(), *perOccurrence, 64);
    std::string result = text;
    for (std::size_t pass = 0; pass < maxPasses; ++pass) {
        bool changed = false;
        for (std::size_t i = 0; i < oldPatterns.size(); ++i) {
            const std::size_t found = result.find(oldPatterns[i]);
            if (found == std::string::npos)
                continue;
            result.replace(found, oldPatterns[i].size(), newPatterns[i]);
            changed = true;
        }
        if (!changed)
            return result;
    }
    return ReplaceInOneSweep(text, oldPatterns, newPatterns);
}

std::atomic<bool> TraceEnabled{true};

void DebugTrace(const std::string& message) {
    if (!TraceEnabled.load(std::memory_order_relaxed))
        return;
    try {
        throw Exception(message);
    } catch (const Exception&) {
        // Absorbed on purpose: the throw is where a debugger stops.
    }
    PlatformTrace(message);
}
