// Helpers shared by the HTTP server tests: a server started on 127.0.0.1 port 0, a raw client and
// the request loop run over bytes in memory.
#pragma once

#include "http/IdHTTPServer.h"
#include "http/IdIOHandlerMemory.h"
#include "tests/system/TestSystem.h" // thread and descriptor counts, commands

#include <memory>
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

private:
    std::unique_ptr<TIdHTTPServer> Server_;
    int Port_ = 0;
};

// Connects to 127.0.0.1:port; -1 when that fails.
int ConnectTo(int port);
// Sends all bytes on a connected socket.
void SendAll(int socket, const std::string& bytes);
// Reads until the peer closes (or timeoutMs passes without any byte).
std::string ReadUntilClose(int socket, int timeoutMs = 5000);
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
