/*
 * Plays the channel against strings in memory: reads move Position_ through Input, and sends
 * append to Output. The test's fields set the piece sizes and the failures to inject.
 */
#include "http/IdIOHandlerMemory.h"

#include <algorithm>
#include <cstring>

void TIdIOHandlerMemory::Close() {
    // Only the first Close counts, so a channel closed twice by the request loop still counts
    // once.
    if (!Closed_)
        ++CloseCount_;
    Closed_ = true;
}

int TIdIOHandlerMemory::DoWaitReadable(int, int&) {
    // Input in memory is always ready: bytes, the end, or the end's error.
    return 1;
}

std::int64_t TIdIOHandlerMemory::DoRecv(void* buffer, std::int64_t count, int& errorCode) {
    // Once interrupted, no bytes are left to read and the plain end is reported, even when
    // EndErrorCode is set.
    const std::size_t left = Interrupted_ ? 0 : Input.size() - Position_;
    if (left == 0) {
        if (EndErrorCode != 0 && !Interrupted_) {
            errorCode = EndErrorCode;
            return -1;
        }
        return 0;
    }
    std::size_t n = std::min(left, static_cast<std::size_t>(count));
    if (PieceSize > 0)
        n = std::min(n, PieceSize);
    std::memcpy(buffer, Input.data() + Position_, n);
    Position_ += n;
    return static_cast<std::int64_t>(n);
}

std::int64_t TIdIOHandlerMemory::DoSend(const void* buffer, std::int64_t count, int& errorCode) {
    std::size_t n = static_cast<std::size_t>(count);
    if (SendErrorCode != 0) {
        if (Output.size() >= SendLimit) {
            errorCode = SendErrorCode;
            return -1;
        }
        // Sends are clipped at SendLimit: with a limit of 10 and 6 bytes already out, an 8-byte
        // send passes 4 bytes and the next send fails.
        n = std::min(n, SendLimit - Output.size());
    }
    Output.append(static_cast<const char*>(buffer), n);
    SendSizes.push_back(n);
    return static_cast<std::int64_t>(n);
}
