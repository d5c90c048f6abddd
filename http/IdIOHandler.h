// The byte channel under a connection.
//
// TIdTCPConnection reads and writes only through this interface. TIdIOHandlerSocket (a socket
// binding) is what the server uses; TIdIOHandlerMemory (bytes in memory) lets tests and the fuzzer
// drive the same request loop without a port.
#pragma once

#include "platform/FileHandle.h"

#include <cstdint>
#include <string>

class TIdIOHandler {
public:
    virtual ~TIdIOHandler() = default;
    TIdIOHandler() = default;
    TIdIOHandler(const TIdIOHandler&) = delete;
    TIdIOHandler& operator=(const TIdIOHandler&) = delete;

    // True while the channel is open.
    virtual bool Connected() const = 0;
    // Owner thread: shuts down the sending direction and closes the channel.
    virtual void Close() = 0;
    // Owner thread: the same, after reading and discarding what the peer still sends until it
    // closes, for at most drainMs (see TSystemSocket::Close). A channel without a peer just
    // closes.
    virtual void CloseGracefully(int drainMs) {
        (void)drainMs;
        Close();
    }
    // Owner thread: closes at once when no byte of the peer waits unread in the channel, else
    // (or when the channel cannot tell) as CloseGracefully.
    virtual void CloseUnlessInputWaits(int drainMs) { CloseGracefully(drainMs); }
    // Owner thread: closes the channel so that the peer sees an error, not an orderly end.
    virtual void Abort() { Close(); }
    // Any thread: wakes a call blocked on the channel; later reads see the end of the input.
    virtual void Interrupt() = 0;
    // Runs once after the channel was accepted.
    virtual void AfterAccept() {}
    // Owner thread: while on, a segment that is not full waits for the bytes after it; turning
    // it off sends what waits (see SocketCork). A channel without segments ignores it.
    virtual void Cork(bool on) { (void)on; }

    // Waits until bytes (or the end) can be read: true when readable, false after timeoutMs
    // (< 0 waits without limit). A failure raises EIdSocketError.
    bool Readable(int timeoutMs);
    // Receives up to count bytes: the count, 0 at the end of the input, or -1 with the Winsock
    // code in errorCode. Raises EIdClosedSocket when not connected.
    std::int64_t Recv(void* buffer, std::int64_t count, int& errorCode);
    // Sends up to count bytes: the count sent or -1 with the Winsock code in errorCode. Raises
    // EIdClosedSocket when not connected.
    std::int64_t Send(const void* buffer, std::int64_t count, int& errorCode);
    // Sends up to count bytes of the open file file from offset: the count sent (0 when the file
    // ends first), -1 with the Winsock code in errorCode, or kNoFileSend when this channel cannot
    // send files (the caller then reads the bytes and sends them). Raises EIdClosedSocket when
    // not connected.
    std::int64_t SendFile(HANDLE file, std::int64_t offset, std::int64_t count, int& errorCode);
    static constexpr std::int64_t kNoFileSend = -2;

    virtual std::string PeerIP() const = 0;
    virtual int PeerPort() const = 0;

protected:
    virtual int DoWaitReadable(int timeoutMs, int& errorCode) = 0; // 1, 0, or -1 with a code
    virtual std::int64_t DoRecv(void* buffer, std::int64_t count, int& errorCode) = 0;
    virtual std::int64_t DoSend(const void* buffer, std::int64_t count, int& errorCode) = 0;
    virtual std::int64_t DoSendFile(HANDLE, std::int64_t, std::int64_t, int&) {
        return kNoFileSend;
    }
};
