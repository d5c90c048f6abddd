/*
 * Test helpers for driving HTTP servers from outside. TTestServer owns a server on a free loopback
 * port. TRequestGate holds every request inside its handler until ServeAtOnce releases them
 * together. The socket functions send raw bytes and read replies, and Exchange chains ConnectTo,
 * SendAll and ReadUntilClose. ServeBytes runs a server's request loop over an in-memory connection
 * instead of a socket.
 */
#include "tests/http/HttpTestSupport.h"

#include "platform/Sockets.h"
#include "tests/WaitUntil.h"

#include <thread>
#include <vector>

TTestServer::TTestServer(THandler handler, int terminateWaitTime, int listenQueue, int sendTimeout)
    : Server_(std::make_unique<TIdHTTPServer>()) {
    TIdSocketHandle& binding = Server_->Bindings.Add();
    binding.IP = "127.0.0.1";
    // Port 0 lets the system pick a free port; the real one is read back after activation.
    binding.Port = 0;
    Server_->ServerSoftware = "Zuvrana Browser";
    Server_->TerminateWaitTime = terminateWaitTime;
    Server_->ListenQueue = listenQueue;
    Server_->SendTimeout = sendTimeout;
    Server_->OnCommandGet = std::move(handler);
    Server_->SetActive(true);
    Port_ = Server_->Bindings[0].Port;
}

// The server is stopped before the change, and the port is reset to 0 so that the restart binds a
// fresh free port, which Port_ then records.
void TTestServer::Reconfigure(const std::function<void(TIdHTTPServer&)>& change) {
    Server_->SetActive(false);
    change(*Server_);
    Server_->Bindings[0].Port = 0;
    Server_->SetActive(true);
    Port_ = Server_->Bindings[0].Port;
}

TTestServer::~TTestServer() {
    // A destructor must not let an exception escape, or the process terminates.
    try {
        Server_->SetActive(false);
    } catch (...) {
    }
}

THandler TRequestGate::Handler() {
    return [this](TIdPeerThread*, TIdHTTPRequestInfo&, TIdHTTPResponseInfo& rs) {
        // The count rises before the lock is taken, so ServeAtOnce sees requests that are blocked
        // waiting.
        ++Inside_;
        std::unique_lock guard(Lock_);
        Opened_.wait(guard, [this] { return Open_; });
        rs.BodyText = "ok";
    };
}

// Only requests beyond the count taken at entry are awaited: with count 3 it waits for Inside_ to
// grow by 3, opens the gate, and returns how many replies contained "ok". The gate is left open
// afterwards.
std::size_t TRequestGate::ServeAtOnce(int port, std::size_t count) {
    const std::size_t before = Inside_;
    std::atomic<std::size_t> answered{0};
    std::vector<std::thread> clients;
    for (std::size_t i = 0; i < count; ++i)
        clients.emplace_back([&] {
            if (Exchange(port, "GET / HTTP/1.1\r\n\r\n").find("ok") != std::string::npos)
                ++answered;
        });
    WaitUntil([&] { return Inside_ - before == count; }, "every request inside its handler");
    {
        std::lock_guard guard(Lock_);
        // Setting Open_ under the lock keeps a handler from missing it between its check and its
        // wait.
        Open_ = true;
    }
    Opened_.notify_all();
    for (auto& client : clients)
        client.join();
    return answered;
}

TSocket ConnectTo(int port) {
    const TSocket socket = SocketAllocate();
    if (socket == kInvalidSocket)
        return kInvalidSocket;
    if (SocketConnect(socket, "127.0.0.1", port) == kSocketError) {
        SocketClose(socket);
        return kInvalidSocket;
    }
    return socket;
}

void SendAll(TSocket socket, const std::string& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        // A send returning 0 or less ends the loop, leaving the rest unsent without notice.
        const auto n =
            SocketSend(socket, bytes.data() + sent, static_cast<std::int64_t>(bytes.size() - sent));
        if (n <= 0)
            return;
        sent += static_cast<std::size_t>(n);
    }
}

std::string ReadUntilClose(TSocket socket, int timeoutMs) {
    std::string out;
    char buffer[65536];
    for (;;) {
        // The loop ends on a timeout, an error or the peer's close, and returns whatever arrived.
        if (SocketWaitReadable(socket, timeoutMs) != 1)
            break;
        const auto n = SocketReceive(socket, buffer, sizeof buffer);
        if (n <= 0)
            break;
        out.append(buffer, static_cast<std::size_t>(n));
    }
    return out;
}

void ResetClose(TSocket socket) {
    SocketSetResetOnClose(socket);
    SocketClose(socket);
}

std::string Exchange(int port, const std::string& request, bool halfClose) {
    const TSocket socket = ConnectTo(port);
    if (socket == kInvalidSocket)
        return "<connect failed>";
    SendAll(socket, request);
    // Shutting only the sending side tells the server the input is over while the reply can still
    // be read.
    if (halfClose)
        SocketShutdown(socket, kSdSend);
    std::string reply = ReadUntilClose(socket);
    SocketClose(socket);
    return reply;
}

TMemoryRun ServeBytes(TIdHTTPServer& server, const std::string& input, std::size_t pieceSize) {
    TIdIOHandlerMemory handler(input, pieceSize);
    TIdTCPConnection connection;
    connection.UseIOHandler(handler);
    TMemoryRun run;
    try {
        // An exception is kept as text, so Output and HungUp are still returned.
        server.ServeRequests(nullptr, connection);
    } catch (const std::exception& e) {
        run.Error = e.what();
    }
    run.Output = handler.Output;
    run.HungUp = handler.Closed();
    return run;
}
