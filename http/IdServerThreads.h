// The two kinds of server thread: TIdListenerThread accepts connections on one binding,
// TIdPeerThread serves one accepted connection and ends with it.
#pragma once

#include "IdTCPConnection.h"
#include "IdThread.h"

#include <any>
#include <memory>

class TIdSocketHandle;
class TIdTCPServer;

class TIdPeerThread : public TIdThread {
public:
    explicit TIdPeerThread(TIdTCPServer* server,
                           std::size_t stackSize = IdLimits::kPeerThreadStackSize)
        : TIdThread(true, stackSize), Server_(server) {}
    ~TIdPeerThread() override;

    TIdTCPServer* Server() const { return Server_; }
    TIdTCPServerConnection* Connection() const { return Connection_.get(); }
    void SetConnection(std::unique_ptr<TIdTCPServerConnection> connection) {
        Connection_ = std::move(connection);
    }
    // Anything the application wants to keep with the connection; freed at clean-up.
    std::any Data;

protected:
    void BeforeRun() override;
    void Run() override;
    void AfterRun() override;
    void Cleanup() override;

private:
    void ReportException(const std::exception& e);

    TIdTCPServer* Server_;
    std::unique_ptr<TIdTCPServerConnection> Connection_;
};

class TIdListenerThread : public TIdThread {
public:
    TIdListenerThread(TIdTCPServer* server, TIdSocketHandle* binding)
        : TIdThread(true, IdLimits::kListenerThreadStackSize), Server_(server), Binding_(binding) {}
    ~TIdListenerThread() override;

    TIdTCPServer* Server() const { return Server_; }
    TIdSocketHandle* Binding() const { return Binding_; }

protected:
    void Run() override;
    void AfterRun() override;

private:
    TIdTCPServer* Server_;
    TIdSocketHandle* Binding_;
};
