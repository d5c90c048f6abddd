/*
 * Implements the generic stream operations on top of each stream's Read, Write and Seek, together
 * with the memory, byte-view and handle streams and the walk up an owner chain to a form.
 * ReadBuffer, WriteBuffer and CopyFrom loop until every byte has moved and raise on a zero or
 * negative result. Short transfers from the concrete streams are absorbed there. SeekedPosition is
 * the shared clamp for the in-memory streams.
 */
#include "platform/Classes.h"

#include "platform/FileApi.h"
#include "platform/SysUtils.h"
#include "platform/SystemError.h"

#include <algorithm>
#include <cstring>
#include <vector>

// Measures by seeking to the end and back, so the stream must support soEnd; the position is
// restored afterwards.
std::int64_t TStream::Size() {
    const std::int64_t here = Position();
    const std::int64_t end = Seek(0, TSeekOrigin::soEnd);
    Seek(here, TSeekOrigin::soBeginning);
    return end;
}

void TStream::ReadBuffer(void* buffer, std::int64_t count) {
    auto* out = static_cast<char*>(buffer);
    while (count > 0) {
        const std::int64_t n = Read(out, count);
        if (n <= 0)
            throw EReadError();
        out += n;
        count -= n;
    }
}

void TStream::WriteBuffer(const void* buffer, std::int64_t count) {
    const auto* in = static_cast<const char*>(buffer);
    while (count > 0) {
        const std::int64_t n = Write(in, count);
        if (n <= 0)
            throw EWriteError();
        in += n;
        count -= n;
    }
}

void TStream::CopyFrom(TStream& source, std::int64_t count) {
    if (count <= 0)
        return;
    // The buffer is the smaller of count and 64 KiB: copying 100 bytes allocates 100, and copying
    // 1 MiB reuses one 65536-byte buffer sixteen times.
    std::vector<char> buffer(static_cast<std::size_t>(std::min(count, kCopyBufferSize)));
    while (count > 0) {
        const std::int64_t chunk = std::min(count, static_cast<std::int64_t>(buffer.size()));
        source.ReadBuffer(buffer.data(), chunk);
        WriteBuffer(buffer.data(), chunk);
        count -= chunk;
    }
}

std::int64_t TMemoryStream::Read(void* buffer, std::int64_t count) {
    const std::int64_t size = Size();
    if (count <= 0 || Pos_ >= size)
        return 0;
    const std::int64_t n = std::min(count, size - Pos_);
    std::memcpy(buffer, Data_.data() + Pos_, static_cast<std::size_t>(n));
    Pos_ += n;
    return n;
}

std::int64_t TMemoryStream::Write(const void* buffer, std::int64_t count) {
    if (count <= 0)
        return 0;
    // A position past the end (after a seek beyond Size) takes the other branch, where resize
    // zero-fills the gap before the copy.
    if (Pos_ == Size()) { // the usual case: appending
        Data_.append(static_cast<const char*>(buffer), static_cast<std::size_t>(count));
        Pos_ += count;
        return count;
    }
    const auto end = static_cast<std::size_t>(Pos_ + count);
    if (end > Data_.size())
        Data_.resize(end);
    std::memcpy(Data_.data() + Pos_, buffer, static_cast<std::size_t>(count));
    Pos_ += count;
    return count;
}

void TMemoryStream::SetSize(std::int64_t size) {
    // A negative size becomes 0, and Pos_ is left as it is, so it may lie past the end afterwards,
    // where Read returns 0 and Write grows the data again.
    Data_.resize(static_cast<std::size_t>(std::max<std::int64_t>(size, 0)));
}

TStreamSpan TMemoryStream::SpanAt(std::int64_t position) {
    if (position < 0 || position >= Size())
        return {};
    // The span points into Data_, so any write that reallocates the string invalidates it.
    return {Data_.data() + position, INVALID_HANDLE_VALUE, 0, Size() - position};
}

std::int64_t SeekedPosition(std::int64_t offset, TSeekOrigin origin, std::int64_t current,
                            std::int64_t size) {
    const std::int64_t base = origin == TSeekOrigin::soBeginning ? 0
                              : origin == TSeekOrigin::soCurrent ? current
                                                                 : size;
    // Clamped at 0 but not at size: soEnd with offset 10 on a 5-byte stream gives 15.
    return std::max<std::int64_t>(0, base + offset);
}

std::int64_t TMemoryStream::Seek(std::int64_t offset, TSeekOrigin origin) {
    return Pos_ = SeekedPosition(offset, origin, Pos_, Size());
}

std::int64_t TBytesViewStream::Read(void* buffer, std::int64_t count) {
    // Caps the read by the request, MaxRead_ and the bytes left; a position past the end makes the
    // last term negative, so 0 is returned.
    const std::int64_t n = std::min({count, MaxRead_, Size() - Pos_});
    if (n <= 0)
        return 0;
    std::memcpy(buffer, Bytes_.data() + Pos_, static_cast<std::size_t>(n));
    Pos_ += n;
    return n;
}

std::int64_t THandleStream::Read(void* buffer, std::int64_t count) {
    std::int64_t done = 0;
    if (count <= 0)
        return 0;
    // The error code is taken before SetFilePointer runs, which could change it; the exception
    // reports the current file pointer.
    if (!ReadFile(Handle_, buffer, count, done)) {
        const int error = LastSystemError();
        throw EFileReadError(FileName_, SetFilePointer(Handle_, 0, TSeekOrigin::soCurrent),
                             SystemErrorText(error));
    }
    return done;
}

std::int64_t THandleStream::Write(const void* buffer, std::int64_t count) {
    std::int64_t done = 0;
    // A failed write returns 0, which WriteBuffer turns into EWriteError.
    if (count <= 0 || !WriteFile(Handle_, buffer, count, done))
        return 0;
    return done;
}

std::int64_t THandleStream::Seek(std::int64_t offset, TSeekOrigin origin) {
    return SetFilePointer(Handle_, offset, origin);
}

TCustomForm* FindOwnerForm(TComponent* component) {
    // Walks from the component itself upward; a null component gives null.
    for (TComponent* c = component; c != nullptr; c = c->Owner())
        if (auto* form = dynamic_cast<TCustomForm*>(c))
            return form;
    return nullptr;
}
