// Helpers shared by the HTTP server tests: a server started on 127.0.0.1 port 0, a raw client and
// the request loop run over bytes in memory.
#pragma once

#include "http/IdHTTPServer.h"
#include "http/IdIOHandlerMemory.h"
#include "platform/Sockets.h"
#include "tests/system/TestSystem.h" // thread and descriptor counts, commands

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

using THandler = std::function<void(TIdPeerThread*, TIdHTTPRequestInfo&, TIdHTTPResponseInfo&)>;

// A server on 127.0.0.1 with a port the system chose; deactivated when it goes out of scope.
class TTestServer {
public:
    explicit TTestServer(THandler handler, int terminateWaitTime = 50000,
                         int listenQueue = IdLimits::kDefaultListenQueue,
                         int sendTimeout = IdLimits::kSendTimeoutMs);
    ~TTestServer();
    TIdHTTPServer& Server() { return *Server_; }
    int Port() const { return Port_; }
    // Deactivates the server, lets change adjust it, and activates it again on a new port.
    void Reconfigure(const std::function<void(TIdHTTPServer&)>& change);

private:
    std::unique_ptr<TIdHTTPServer> Server_;
    int Port_ = 0;
};

// Holds each request in its handler until the gate opens, so that connections are served at
// once.
class TRequestGate {
public:
    // The handler: counts the request as inside, waits until the gate is open, answers "ok".
    THandler Handler();
    // Makes count requests at once, waits (bounded) until every one is inside its handler, opens
    // the gate and returns how many were answered "ok". The gate stays open.
    std::size_t ServeAtOnce(int port, std::size_t count);

private:
    std::mutex Lock_;
    std::condition_variable Opened_;
    bool Open_ = false;
    std::atomic<std::size_t> Inside_{0};
};

// Connects to 127.0.0.1:port; kInvalidSocket when that fails.
TSocket ConnectTo(int port);
// Sends all bytes on a connected socket.
void SendAll(TSocket socket, const std::string& bytes);
// Reads until the peer closes (or timeoutMs passes without any byte).
std::string ReadUntilClose(TSocket socket, int timeoutMs = 5000);
// Closes a connected socket so that the peer sees a reset instead of an orderly close.
void ResetClose(TSocket socket);
// Connect, send the request, optionally shut down the sending side, read until close.
std::string Exchange(int port, const std::string& request, bool halfClose = false);

// The outcome of the request loop run over bytes in memory.
struct TMemoryRun {
    std::string Output; // what the server sent
    std::string Error;  // message of the exception that ended the loop ("" when none)
    bool HungUp = false;
};
// Runs the request loop of server over input, handed out in pieces of pieceSize bytes (0: all).
TMemoryRun ServeBytes(TIdHTTPServer& server, const std::string& input, std::size_t pieceSize = 0);
