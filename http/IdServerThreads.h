// The two kinds of server thread: TIdListenerThread accepts connections on one binding,
// TIdPeerThread serves one accepted connection at a time and, when its thread manager keeps it,
// waits for the next one instead of ending.
#pragma once

#include "http/IdTCPConnection.h"
#include "http/IdThread.h"

#include <any>
#include <memory>

class TIdSocketHandle;
class TIdTCPServer;
class TIdThreadMgr;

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
    std::unique_ptr<TIdTCPServerConnection> TakeConnection() { return std::move(Connection_); }
    // The manager that created the thread and takes it back.
    void SetManager(TIdThreadMgr* manager) { Manager_ = manager; }
    TIdThreadMgr* Manager() const { return Manager_; }
    // Anything the application wants to keep with the connection; freed at clean-up.
    std::any Data;

protected:
    void BeforeRun() override;
    void Run() override;
    void AfterRun() override;
    void Cleanup() override;
    int IdleWaitMs() const override { return IdLimits::kPeerIdleMs; }
    bool IdleExpired() override;

private:
    void ReportException(const std::exception& e);

    TIdTCPServer* Server_;
    TIdThreadMgr* Manager_ = nullptr;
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
