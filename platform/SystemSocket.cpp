// The owned socket that other threads may interrupt, on the calls of either platform.
#include "platform/Sockets.h"

#include <chrono>
#include <utility>

namespace {

// Reads and throws away what the peer sends until it closes, a receive fails, or drainMs pass.
void DrainInput(TSocket socket, int drainMs) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(drainMs);
    char scratch[16384];
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
        if (left <= 0 || SocketWaitReadable(socket, static_cast<int>(left)) != 1 ||
            SocketReceive(socket, scratch, sizeof scratch) <= 0)
            return;
    }
}

} // namespace

void TSystemSocket::Attach(TSocket socket) {
    Close();
    std::lock_guard guard(Lock_);
    Handle_ = socket;
    Interrupted_ = false;
}

TSocket TSystemSocket::Handle() const {
    std::lock_guard guard(Lock_);
    return Handle_;
}

bool TSystemSocket::Interrupted() const {
    std::lock_guard guard(Lock_);
    return Interrupted_;
}

void TSystemSocket::Interrupt() {
    std::lock_guard guard(Lock_);
    if (Handle_ != kInvalidSocket && !Interrupted_) {
        SocketShutdown(Handle_, kSdBoth);
        Interrupted_ = true;
    }
}

TSocket TSystemSocket::Detach() {
    std::lock_guard guard(Lock_);
    Interrupted_ = false;
    return std::exchange(Handle_, kInvalidSocket);
}

void TSystemSocket::Close(int drainMs) {
    // The drain runs while the descriptor is still held here, so that Interrupt can end it.
    if (drainMs > 0) {
        const TSocket open = Handle();
        if (open != kInvalidSocket && SocketShutdown(open, kSdSend) == 0)
            DrainInput(open, drainMs);
    }
    // Nobody can interrupt the number any more, so closing it outside the lock is safe.
    const TSocket handle = Detach();
    if (handle != kInvalidSocket) {
        SocketShutdown(handle, kSdSend);
        SocketClose(handle);
    }
}

void TSystemSocket::CloseUnlessInputWaits(int drainMs) {
    const TSocket open = Handle();
    Close(open != kInvalidSocket && SocketBytesWaiting(open) == 0 ? 0 : drainMs);
}

void TSystemSocket::Abort() {
    const TSocket handle = Detach();
    if (handle != kInvalidSocket) {
        SocketSetResetOnClose(handle);
        SocketClose(handle);
    }
}
