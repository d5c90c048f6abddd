// TIdIOHandlerSocket: the channel of an accepted connection, over one socket binding.
#pragma once

#include "http/IdIOHandler.h"
#include "http/IdSocketHandle.h"

#include <memory>

class TIdIOHandlerSocket : public TIdIOHandler {
public:
    TIdSocketHandle& Binding() { return Binding_; }

    bool Connected() const override { return Binding_.HandleAllocated(); }
    void Close() override { Binding_.CloseSocket(); }
    void CloseGracefully(int drainMs) override { Binding_.CloseSocket(drainMs); }
    void CloseUnlessInputWaits(int drainMs) override {
        Binding_.CloseSocketUnlessInputWaits(drainMs);
    }
    void Abort() override { Binding_.AbortSocket(); }
    void Interrupt() override { Binding_.Interrupt(); }
    void Cork(bool on) override;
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

// TIdServerIOHandlerSocket: the acceptor of a server. Accept blocks on a listening binding until
// a connection arrives; it gives none (nullptr) once the listening socket was interrupted (which
// wakes the blocked accept) or closed, or when the binding's accept time-out passed. The accepted
// socket gives up a send that moves no byte for sendTimeoutMs (0: never).
class TIdServerIOHandlerSocket {
public:
    std::unique_ptr<TIdIOHandlerSocket> Accept(TIdSocketHandle& listening, int sendTimeoutMs);
};
