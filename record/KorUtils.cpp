#include "KorUtils.h"

#include "PlatformTrace.h"
#include "SysUtils.h"
#include "SystemError.h"

#include <algorithm>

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

// Whether the passes could go on for ever: an empty pattern (found everywhere), or a chain of
// replacements that leads back to its start (a replacement that holds its own pattern, or one
// that holds a pattern whose replacement holds the first pattern again, and so on).
bool PassesMayNotEnd(const std::vector<std::string>& oldPatterns,
                     const std::vector<std::string>& newPatterns) {
    const std::size_t n = oldPatterns.size();
    for (const std::string& pattern : oldPatterns)
        if (pattern.empty())
            return true;
    // Depth-first search for a cycle in "replacement i holds pattern j".
    enum class TMark { New, Open, Done };
    std::vector<TMark> mark(n, TMark::New);
    const auto holds = [&](std::size_t i, std::size_t j) {
        return newPatterns[i].find(oldPatterns[j]) != std::string::npos;
    };
    const auto cycleFrom = [&](auto& self, std::size_t i) -> bool {
        mark[i] = TMark::Open;
        for (std::size_t j = 0; j < n; ++j)
            if (holds(i, j) && (mark[j] == TMark::Open || (mark[j] == TMark::New && self(self, j))))
                return true;
        mark[i] = TMark::Done;
        return false;
    };
    for (std::size_t i = 0; i < n; ++i)
        if (mark[i] == TMark::New && cycleFrom(cycleFrom, i))
            return true;
    return false;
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
    if (PassesMayNotEnd(oldPatterns, newPatterns))
        return ReplaceInOneSweep(text, oldPatterns, newPatterns);
    // Without such a chain, passes can still recreate a pattern across the edges of a
    // replacement (a backslash before an escaped quote); those chains shrink the text or move a
    // pattern towards one end, so they end. The bound only stops a contrived pattern set that
    // keeps shuffling bytes: it then gets the one sweep as well.
    const std::size_t maxPasses = 4 * text.size() + 64;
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
