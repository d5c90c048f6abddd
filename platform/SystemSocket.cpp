// The owned socket that other threads may interrupt, on the calls of either platform.
#include "Sockets.h"

#include <utility>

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

void TSystemSocket::Close() {
    // Nobody can interrupt the number any more, so closing it outside the lock is safe.
    const TSocket handle = Detach();
    if (handle != kInvalidSocket) {
        SocketShutdown(handle, kSdSend);
        SocketClose(handle);
    }
}

void TSystemSocket::Abort() {
    const TSocket handle = Detach();
    if (handle != kInvalidSocket) {
        SocketSetResetOnClose(handle);
        SocketClose(handle);
    }
}
