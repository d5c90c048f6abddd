// TIdSocketHandle: one binding of the server (address, port, the socket) and, for an accepted
// connection, its local and peer address.
#pragma once

#include "platform/Sockets.h"

#include <string>

class TIdSocketHandle {
public:
    std::string IP; // empty = any local address; after Bind the address actually bound
    int Port = 0;   // 0 = let the system choose; after Bind the port actually bound
    int ClientPortMin = 0;
    int ClientPortMax = 0;
    std::string PeerIP;
    int PeerPort = 0;

    TIdSocketHandle() = default;
    TIdSocketHandle(const TIdSocketHandle&) = delete;
    TIdSocketHandle& operator=(const TIdSocketHandle&) = delete;

    // Allocates a new stream socket, closing one held before. Raises EIdInvalidSocket.
    void AllocateSocket();
    void SetReuseAddress(bool on); // raises EIdSocketError
    // Binds by the rules of the binding: one attempt at IP:Port, or the client port range
    // from ClientPortMax down to ClientPortMin when Port is 0 and both ends are set. Then IP and
    // Port hold the local address read back from the socket.
    void Bind();
    void Listen(int backlog); // raises EIdSocketError
    // An Accept that gets no connection for timeoutMs returns false (0: waits without limit).
    void SetAcceptTimeout(int timeoutMs); // raises EIdSocketError
    // Accepts return a connection once its first bytes have come (see SocketDeferAccept); false
    // where the system cannot, which changes nothing else.
    bool DeferAccept(int seconds);
    // Accepts a connection into target; several threads may wait in it at once. False when the
    // listening socket was interrupted or closed (10004, 10038) or the accept time-out passed
    // (10060); other failures raise EIdSocketError.
    bool Accept(TIdSocketHandle& target);
    // Records the local and the peer address of a connected socket.
    void UpdateBindingLocal();
    void UpdateBindingPeer();

    bool HandleAllocated() const { return Socket_.Allocated(); }
    TSocket Handle() const { return Socket_.Handle(); }
    bool Interrupted() const { return Socket_.Interrupted(); }
    // Any thread: wakes a call blocked on the socket (see TSystemSocket::Interrupt).
    void Interrupt() { Socket_.Interrupt(); }
    // Owner only: shuts the sending side down and closes the socket, after draining the peer's
    // bytes for up to drainMs (see TSystemSocket::Close).
    void CloseSocket(int drainMs = 0) { Socket_.Close(drainMs); }
    // Owner only: closes at once when no byte of the peer waits unread, else as CloseSocket
    // (see TSystemSocket::CloseUnlessInputWaits).
    void CloseSocketUnlessInputWaits(int drainMs) { Socket_.CloseUnlessInputWaits(drainMs); }
    // Owner only: closes the socket so that the peer sees the connection reset.
    void AbortSocket() { Socket_.Abort(); }
    void Attach(TSocket socket) { Socket_.Attach(socket); }

private:
    bool TryBind(int port);

    TSystemSocket Socket_;
};
