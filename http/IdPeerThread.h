// TIdPeerThread: a server thread that accepts a connection for itself, serves it, and accepts
// again.
//
// The thread knows nothing of the server or of the other threads: it runs the three steps its
// thread manager gives it (TIdPeerSteps), again and again, until Acquire says it is to end.
// While a connection is served it belongs to this thread alone; another thread may only
// Interrupt it (through the manager, which sets and takes the connection under its lock).
#pragma once

#include "http/IdTCPConnection.h"
#include "http/IdThread.h"

#include <any>
#include <functional>
#include <memory>

class TIdPeerThread;

struct TIdPeerSteps {
    // Waits in accept until a connection comes and sets it on the thread; false when the thread
    // is to end instead.
    std::function<bool()> Acquire;
    // Serves the thread's connection until it ends; what it raises ends the thread.
    std::function<void(TIdPeerThread&)> Serve;
    // The connection has ended: takes it from the thread and frees it; failed when Serve raised.
    std::function<void(bool failed)> Release;
};

class TIdPeerThread : public TIdThread {
public:
    TIdPeerThread(TIdPeerSteps steps, std::size_t stackSize)
        : TIdThread(true, stackSize), Steps_(std::move(steps)) {}
    ~TIdPeerThread() override;

    TIdTCPServerConnection* Connection() const { return Connection_.get(); }
    void SetConnection(std::unique_ptr<TIdTCPServerConnection> connection) {
        Connection_ = std::move(connection);
    }
    std::unique_ptr<TIdTCPServerConnection> TakeConnection() { return std::move(Connection_); }
    // Anything the application wants to keep with the connection; freed when it ends.
    std::any Data;

protected:
    // One connection: accept, serve, report the end.
    void Run() override;

private:
    const TIdPeerSteps Steps_;
    std::unique_ptr<TIdTCPServerConnection> Connection_;
};
