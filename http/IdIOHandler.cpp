/*
 * Checks that the channel is still open before each wait, receive or send, raising EIdClosedSocket
 * when it is not, and then passes the call to the subclass's Do method. Only Readable turns a
 * failure into an exception; Recv, Send and SendFile report failures through errorCode.
 */
#include "http/IdIOHandler.h"

#include "http/IdException.h"

bool TIdIOHandler::Readable(int timeoutMs) {
    if (!Connected())
        throw EIdClosedSocket();
    int code = 0;
    const int rc = DoWaitReadable(timeoutMs, code);
    // DoWaitReadable gives 1, 0 or -1, and only -1 raises, so a time-out returns false.
    if (rc < 0)
        throw EIdSocketError(code);
    return rc > 0;
}

std::int64_t TIdIOHandler::Recv(void* buffer, std::int64_t count, int& errorCode) {
    if (!Connected())
        throw EIdClosedSocket();
    return DoRecv(buffer, count, errorCode);
}

std::int64_t TIdIOHandler::Send(const void* buffer, std::int64_t count, int& errorCode) {
    if (!Connected())
        throw EIdClosedSocket();
    return DoSend(buffer, count, errorCode);
}

std::int64_t TIdIOHandler::SendFile(HANDLE file, std::int64_t offset, std::int64_t count,
                                    int& errorCode) {
    if (!Connected())
        throw EIdClosedSocket();
    return DoSendFile(file, offset, count, errorCode);
}
