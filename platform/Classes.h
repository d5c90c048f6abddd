// The stream classes every layer uses: an abstract byte stream and the in-memory kinds.
//
// A stream reads (returning the count actually read, 0 at the end), writes, seeks from the
// beginning, the current position or the end, and knows its position and size. The file-backed
// kinds are THandleStream (below) and, for the program's own files, TKorFileStream.
//
// A stream whose bytes already lie in memory or in a file says so through SpanAt; whoever copies
// or sends it (the connection, the splice stream) then takes the bytes in place instead of
// reading them through a buffer.
#pragma once

#include "platform/FileHandle.h"

#include <cstdint>
#include <string>
#include <string_view>

enum class TSeekOrigin { soBeginning, soCurrent, soEnd };

// A stretch of a stream's bytes, from some position on, that can be reached without Read: in
// memory at Bytes, or in the file File (an open file handle) from FileOffset.
struct TStreamSpan {
    const char* Bytes = nullptr;
    HANDLE File = INVALID_HANDLE_VALUE;
    std::int64_t FileOffset = 0;
    std::int64_t Length = 0; // 0: nothing to reach directly; read the stream
};

class TStream {
public:
    virtual ~TStream() = default;
    TStream() = default;
    TStream(const TStream&) = delete;
    TStream& operator=(const TStream&) = delete;

    // Reads up to count bytes into buffer; returns how many were read (0 at the end).
    virtual std::int64_t Read(void* buffer, std::int64_t count) = 0;
    // Writes up to count bytes; returns how many were written.
    virtual std::int64_t Write(const void* buffer, std::int64_t count) = 0;
    // Moves the position; returns the new position from the beginning.
    virtual std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) = 0;

    std::int64_t Position() { return Seek(0, TSeekOrigin::soCurrent); }
    void SetPosition(std::int64_t position) { Seek(position, TSeekOrigin::soBeginning); }
    virtual std::int64_t Size();
    // Grows or cuts the stream, keeping the position; a stream of fixed size ignores it.
    virtual void SetSize(std::int64_t) {}
    // The bytes from position on that lie in memory or in a file, as far as they run together;
    // an empty span when they can only be read. The span is valid until the stream changes.
    virtual TStreamSpan SpanAt(std::int64_t) { return {}; }

    // Reads exactly count bytes or raises EReadError ("Stream read error").
    void ReadBuffer(void* buffer, std::int64_t count);
    // Writes exactly count bytes or raises EWriteError ("Stream write error").
    void WriteBuffer(const void* buffer, std::int64_t count);
    void WriteString(const std::string& text) {
        WriteBuffer(text.data(), static_cast<std::int64_t>(text.size()));
    }
    // Copies exactly count bytes from source's current position through a bounded buffer;
    // raises EReadError when source ends first. A stream that can refer to the bytes instead
    // of copying them may do so.
    virtual void CopyFrom(TStream& source, std::int64_t count);

    // Size of the buffer CopyFrom moves bytes through.
    static constexpr std::int64_t kCopyBufferSize = 64 * 1024;
};

// The position a seek by offset from origin gives a stream at position current with the given
// size; never below 0.
std::int64_t SeekedPosition(std::int64_t offset, TSeekOrigin origin, std::int64_t current,
                            std::int64_t size);

// A stream over bytes held in memory; grows on write.
class TMemoryStream : public TStream {
public:
    std::int64_t Read(void* buffer, std::int64_t count) override;
    std::int64_t Write(const void* buffer, std::int64_t count) override;
    std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
    std::int64_t Size() override { return static_cast<std::int64_t>(Data_.size()); }
    void SetSize(std::int64_t size) override;
    TStreamSpan SpanAt(std::int64_t position) override;

    const std::string& Data() const { return Data_; }
    std::string& Data() { return Data_; }
    void Clear() {
        Data_.clear();
        Pos_ = 0;
    }

protected:
    std::string Data_;
    std::int64_t Pos_ = 0;
};

// A memory stream that starts out holding one text, positioned at its start.
class TStringStream : public TMemoryStream {
public:
    TStringStream() = default;
    explicit TStringStream(std::string text) { Data_ = std::move(text); }
    const std::string& DataString() const { return Data_; }
};

// A read-only stream with a position of its own over bytes it does not own (they must outlive
// it), so that many readers can share one copy; each read returns at most maxRead bytes.
class TBytesViewStream : public TStream {
public:
    explicit TBytesViewStream(std::string_view bytes, std::int64_t maxRead = INT64_MAX)
        : Bytes_(bytes), MaxRead_(maxRead) {}
    std::int64_t Read(void* buffer, std::int64_t count) override;
    std::int64_t Write(const void*, std::int64_t) override { return 0; }
    std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override {
        return Pos_ = SeekedPosition(offset, origin, Pos_, Size());
    }
    std::int64_t Size() override { return static_cast<std::int64_t>(Bytes_.size()); }
    // The bytes in memory, whatever maxRead (which bounds reads only).
    TStreamSpan SpanAt(std::int64_t position) override {
        if (position < 0 || position >= Size())
            return {};
        return {Bytes_.data() + position, INVALID_HANDLE_VALUE, 0, Size() - position};
    }

private:
    std::string_view Bytes_;
    std::int64_t MaxRead_;
    std::int64_t Pos_ = 0;
};

// A stream over an operating-system file handle that it does not buffer; the position is the
// system's file pointer. Whether it closes the handle is up to the derived class. A read that the
// system refuses raises EFileReadError, naming fileName when given; it never looks like the end.
class THandleStream : public TStream {
public:
    explicit THandleStream(HANDLE handle, std::string fileName = {})
        : Handle_(handle), FileName_(std::move(fileName)) {}
    std::int64_t Read(void* buffer, std::int64_t count) override;
    std::int64_t Write(const void* buffer, std::int64_t count) override;
    std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
    HANDLE Handle() const { return Handle_; }
    const std::string& FileName() const { return FileName_; }

protected:
    HANDLE Handle_;
    std::string FileName_;
};

// A component with an owner: the owner chain that leads from any component to its form.
class TComponent {
public:
    explicit TComponent(TComponent* owner = nullptr) : Owner_(owner) {}
    virtual ~TComponent() = default;
    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;

    TComponent* Owner() const { return Owner_; }
    void SetOwner(TComponent* owner) { Owner_ = owner; }

private:
    TComponent* Owner_;
};

// The base of every window of the program.
class TCustomForm : public TComponent {
public:
    using TComponent::TComponent;
};

// The first form in the owner chain of component, the component itself included; none if the
// chain has no form.
TCustomForm* FindOwnerForm(TComponent* component);
