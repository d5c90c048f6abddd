#include "http/IdPeerThread.h"

TIdPeerThread::~TIdPeerThread() {
    // The thread must have ended before its connection goes (the manager joins it first).
    Terminate();
    WaitFor();
}

void TIdPeerThread::Run() {
    if (!Steps_.Acquire()) {
        Terminate();
        return;
    }
    try {
        Steps_.Serve(*this);
    } catch (...) {
        // A thread whose connection failed this way is not trusted with another one.
        Data.reset();
        Steps_.Release(true);
        throw;
    }
    Data.reset();
    Steps_.Release(false);
}
