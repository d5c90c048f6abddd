#include "http/IdIOHandlerSocket.h"

#include "http/IdException.h"

int TIdIOHandlerSocket::DoWaitReadable(int timeoutMs, int& errorCode) {
    const int rc = SocketWaitReadable(Binding_.Handle(), timeoutMs);
    if (rc == kSocketError) {
        errorCode = SocketLastError();
        return -1;
    }
    return rc;
}

std::int64_t TIdIOHandlerSocket::DoRecv(void* buffer, std::int64_t count, int& errorCode) {
    const std::int64_t n = SocketReceive(Binding_.Handle(), buffer, count);
    if (n == kSocketError)
        errorCode = SocketLastError();
    return n;
}

std::int64_t TIdIOHandlerSocket::DoSend(const void* buffer, std::int64_t count, int& errorCode) {
    const std::int64_t n = SocketSend(Binding_.Handle(), buffer, count);
    if (n == kSocketError)
        errorCode = SocketLastError();
    return n;
}

void TIdIOHandlerSocket::Cork(bool on) {
    // A system without the option sends as before.
    if (Binding_.HandleAllocated())
        SocketCork(Binding_.Handle(), on);
}

std::int64_t TIdIOHandlerSocket::DoSendFile(HANDLE file, std::int64_t offset, std::int64_t count,
                                            int& errorCode) {
    const std::int64_t n = SocketSendFile(Binding_.Handle(), file, offset, count);
    if (n == kSocketError)
        errorCode = SocketLastError();
    return n;
}

std::unique_ptr<TIdIOHandlerSocket> TIdServerIOHandlerSocket::Accept(TIdSocketHandle& listening,
                                                                     int sendTimeoutMs) {
    auto handler = std::make_unique<TIdIOHandlerSocket>();
    if (listening.Interrupted() || !listening.Accept(handler->Binding()))
        return nullptr;
    // Answers go out as the request loop writes them; the head and a small body already leave
    // in one send, so Nagle's delay would only hold back the last segment of a larger body.
    SocketSetNoDelay(handler->Binding().Handle(), true);
    if (SocketSetSendTimeout(handler->Binding().Handle(), sendTimeoutMs) == kSocketError)
        throw EIdSocketError(SocketLastError());
    return handler;
}
