// The owned socket that other threads may interrupt, on the calls of either platform.
#include "Sockets.h"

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

void TSystemSocket::Close() {
    TSocket handle;
    {
        std::lock_guard guard(Lock_);
        handle = Handle_;
        Handle_ = kInvalidSocket;
        Interrupted_ = false;
    }
    // Nobody can interrupt the number any more, so closing it outside the lock is safe.
    if (handle != kInvalidSocket) {
        SocketShutdown(handle, kSdSend);
        SocketClose(handle);
    }
}
