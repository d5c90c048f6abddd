// The file stream the program reads everything through, and small functions shared by the units.
#pragma once

#include "platform/Classes.h"
#include "platform/FileApi.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// A stream over one file handle, opened with explicit access, share mode and disposition. It has
// no buffer: every read and write is one system call at the handle's file pointer.
class TKorFileStream : public THandleStream {
public:
    // Opens fileName; raises EFCreateError ("Cannot create file %s") when that fails.
    TKorFileStream(const std::string& fileName, std::uint32_t desiredAccess,
                   std::uint32_t shareMode, std::uint32_t creationDisposition,
                   std::uint32_t flagsAndAttributes);
    ~TKorFileStream() override;

    static std::unique_ptr<TKorFileStream>
    Create(const std::string& fileName, std::uint32_t desiredAccess, std::uint32_t shareMode,
           std::uint32_t creationDisposition, std::uint32_t flagsAndAttributes);
    // Create with read and write access.
    static std::unique_ptr<TKorFileStream> CreateReadWrite(const std::string& fileName,
                                                           std::uint32_t shareMode,
                                                           std::uint32_t creationDisposition,
                                                           std::uint32_t flagsAndAttributes);
    // The way the program opens the files it serves and indexes: read access, read sharing,
    // the file must exist.
    static std::unique_ptr<TKorFileStream> OpenRead(const std::string& fileName);
};

// A read-only stream with a position of its own over the handle of an open TKorFileStream.
// Reads are positional, so several of these can copy from one file at the same time without
// moving each other's position (or the file stream's). The file stream must outlive the reader.
// A read the system refuses raises EFileReadError with the file's name.
class TKorFileReader : public TStream {
public:
    explicit TKorFileReader(const THandleStream& file)
        : Handle_(file.Handle()), FileName_(file.FileName()) {}
    std::int64_t Read(void* buffer, std::int64_t count) override;
    std::int64_t Write(const void* buffer, std::int64_t count) override;
    std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
    // The file from position to its end, read or not: positions are the file's offsets.
    TStreamSpan SpanAt(std::int64_t position) override;
    HANDLE Handle() const { return Handle_; }

private:
    HANDLE Handle_;
    std::string FileName_;
    std::int64_t Pos_ = 0;
};

// Matches prefix at offset and suffix at the end of text, with the suffix after the prefix. On a
// match returns false (not failed), sets middle to the text between them and moves offset past
// the prefix; otherwise returns true and leaves offset as it was. An empty prefix matches at any
// offset, even one outside the text.
bool ExtractBetween(std::int32_t& offset, const std::string& text, const std::string& prefix,
                    const std::string& suffix, std::string& middle);

// True when literal stands in text at offset (an anchored match, not a search); an empty literal
// stands everywhere. Offset moves past the literal only on a match with advance set.
bool MatchAt(std::int32_t& offset, const std::string& text, const std::string& literal,
             bool advance);

// Replaces patterns in passes: each pass replaces the first occurrence of every old pattern, in
// list order, and passes repeat until one changes nothing, so text that a replacement produces is
// replaced as well. Where passes could go on for ever (an empty pattern, or replacements that
// lead back to their own pattern), every occurrence in the text as given is replaced once, in
// one sweep from left to right; so too where the passes outrun a bound derived from the text's
// length and the patterns (docs/record-store.md). The lists must have equal length.
std::string ReplaceAll(const std::string& text, const std::vector<std::string>& oldPatterns,
                       const std::vector<std::string>& newPatterns);

// Whether DebugTrace raises its trace exception; on from the start.
extern std::atomic<bool> TraceEnabled;

// Diagnostic trace: raises and absorbs an exception carrying message, so that a debugger that
// stops on exceptions stops here, and hands message to the platform's trace hook (PlatformTrace.h,
// none by default). Nothing reaches the user or a log; the caller goes on.
void DebugTrace(const std::string& message);
