#include "KorUtils.h"

#include "SysUtils.h"

#include <cerrno>
#include <sys/stat.h>

TKorFileStream::TKorFileStream(const std::string& fileName, std::uint32_t desiredAccess,
                               std::uint32_t shareMode, std::uint32_t creationDisposition,
                               std::uint32_t flagsAndAttributes)
    : THandleStream(CreateFileA(fileName.c_str(), desiredAccess, shareMode, creationDisposition,
                                flagsAndAttributes)) {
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
    if (count <= 0 || !ReadFileAt(Handle_, buffer, count, Pos_, done))
        return 0;
    Pos_ += done;
    return done;
}

std::int64_t TKorFileReader::Write(const void*, std::int64_t) {
    return 0;
}

std::int64_t TKorFileReader::Seek(std::int64_t offset, TSeekOrigin origin) {
    // The size comes from fstat: seeking the shared handle would move its owner's position.
    struct stat st {};
    const std::int64_t size = origin == TSeekOrigin::soEnd && ::fstat(Handle_, &st) == 0
                                  ? static_cast<std::int64_t>(st.st_size)
                                  : 0;
    return Pos_ = SeekedPosition(offset, origin, Pos_, size);
}

bool TicksElapsed(std::uint32_t start, std::uint32_t interval, std::uint32_t now) {
    constexpr std::uint32_t half = 2147483648u;
    if (now >= start)
        return now - start > interval;
    if (start >= half && now < half)
        return (now + half) - (start - half) > interval;
    return true; // the clock went back
}

TCustomForm* FindOwnerForm(TComponent* component) {
    for (TComponent* c = component; c != nullptr; c = c->Owner())
        if (auto* form = dynamic_cast<TCustomForm*>(c))
            return form;
    return nullptr;
}

bool ExtractBetween(std::int32_t& offset, const std::string& text, const std::string& prefix,
                    const std::string& suffix, std::string& middle) {
    middle.clear();
    if (offset < 0)
        return true;
    const auto start = static_cast<std::size_t>(offset);
    if (start > text.size() || text.size() - start < prefix.size() ||
        text.compare(start, prefix.size(), prefix) != 0)
        return true;
    const std::size_t afterPrefix = start + prefix.size();
    if (text.size() - afterPrefix < suffix.size() ||
        text.compare(text.size() - suffix.size(), suffix.size(), suffix) != 0)
        return true;
    middle = text.substr(afterPrefix, text.size() - suffix.size() - afterPrefix);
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

// Whether a replacement contains one of the patterns, so that passes would never end.
bool ReproducesPattern(const std::vector<std::string>& oldPatterns,
                       const std::vector<std::string>& newPatterns) {
    for (const std::string& replacement : newPatterns)
        for (const std::string& pattern : oldPatterns)
            if (replacement.find(pattern) != std::string::npos)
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
    if (ReproducesPattern(oldPatterns, newPatterns))
        return ReplaceInOneSweep(text, oldPatterns, newPatterns);
    // Without a replacement that holds a pattern, passes can still recreate patterns across the
    // edges of a replacement (a backslash before an escaped quote). Those chains shrink or grow
    // the text by at least one byte a pass in any realistic input; the bound below only stops a
    // contrived pattern set from looping forever.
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
            break;
    }
    return result;
}

std::atomic<bool> TraceEnabled{true};

void DebugTrace(const std::string& message) {
    if (!TraceEnabled.load(std::memory_order_relaxed))
        return;
    try {
        throw Exception(message);
    } catch (const Exception&) {
        // Absorbed on purpose: the throw is the breakpoint, nothing else happens.
    }
}
