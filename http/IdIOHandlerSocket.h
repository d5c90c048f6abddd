// TIdIOHandlerSocket: the channel of an accepted connection, over one socket binding.
#pragma once

#include "http/IdIOHandler.h"
#include "http/IdSocketHandle.h"

#include <functional>
#include <memory>

class TIdIOHandlerSocket : public TIdIOHandler {
public:
    TIdSocketHandle& Binding() { return Binding_; }

    bool Connected() const override { return Binding_.HandleAllocated(); }
    void Close() override { Binding_.CloseSocket(); }
    void CloseGracefully(int drainMs) override { Binding_.CloseSocket(drainMs); }
    void Abort() override { Binding_.AbortSocket(); }
    void Interrupt() override { Binding_.Interrupt(); }
    std::string PeerIP() const override { return Binding_.PeerIP; }
    int PeerPort() const override { return Binding_.PeerPort; }

protected:
    int DoWaitReadable(int timeoutMs, int& errorCode) override;
    std::int64_t DoRecv(void* buffer, std::int64_t count, int& errorCode) override;
    std::int64_t DoSend(const void* buffer, std::int64_t count, int& errorCode) override;
    std::int64_t DoSendFile(HANDLE file, std::int64_t offset, std::int64_t count,
                            int& errorCode) override;

private:
    TIdSocketHandle Binding_;
};

// TIdServerIOHandlerSocket: the acceptor of a server. Accept waits on a listening binding in
// polls of IdLimits::kAcceptPollMs so that a stop request is noticed within one poll; it gives
// none (nullptr) when stopped says so or the listening socket was interrupted or closed. The
// accepted socket gives up a send that moves no byte for sendTimeoutMs (0: never).
class TIdServerIOHandlerSocket {
public:
    std::unique_ptr<TIdIOHandlerSocket> Accept(TIdSocketHandle& listening, int sendTimeoutMs,
                                               const std::function<bool()>& stopped);
};
