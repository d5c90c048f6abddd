/*
 * Wraps the platform socket calls for one binding and turns each kSocketError result into an
 * exception carrying the last socket error. A failed bind attempt, an unsupported deferred accept,
 * and an accept that was woken or timed out come back as false instead. Bind and Accept read the
 * addresses back into IP, Port, PeerIP and PeerPort, so after them these fields hold real values.
 */
#include "http/IdSocketHandle.h"

#include "http/IdException.h"

void TIdSocketHandle::AllocateSocket() {
    // Closing first means a repeated call replaces the socket held before instead of leaving it
    // open.
    Socket_.Close();
    const TSocket socket = SocketAllocate();
    if (socket == kInvalidSocket)
        throw EIdInvalidSocket();
    Socket_.Attach(socket);
}

void TIdSocketHandle::SetReuseAddress(bool on) {
    if (SocketSetReuseAddress(Handle(), on) == kSocketError)
        throw EIdSocketError(SocketLastError());
}

bool TIdSocketHandle::TryBind(int port) {
    return SocketBind(Handle(), IP, port) != kSocketError;
}

void TIdSocketHandle::Bind() {
    // A fixed port, or a range with either end missing, gets one attempt, and only address-in-use
    // becomes EIdCouldNotBindSocket.
    if (Port != 0 || ClientPortMin == 0 || ClientPortMax == 0) {
        if (!TryBind(Port)) {
            const int code = SocketLastError();
            if (code == kWsaEaddrinuse)
                throw EIdCouldNotBindSocket();
            throw EIdSocketError(code);
        }
    } else {
        if (ClientPortMax < ClientPortMin)
            throw EIdInvalidPortRange(ClientPortMin, ClientPortMax);
        bool bound = false;
        // The range is tried from the top down: with 5000..5002 the tries are 5002, then 5001,
        // then 5000, stopping at the first that binds.
        for (int port = ClientPortMax; port >= ClientPortMin && !bound; --port)
            bound = TryBind(port);
        if (!bound)
            throw EIdCanNotBindPortInRange(ClientPortMin, ClientPortMax);
    }
    UpdateBindingLocal();
}

void TIdSocketHandle::Listen(int backlog) {
    if (SocketListen(Handle(), backlog) == kSocketError)
        throw EIdSocketError(SocketLastError());
}

bool TIdSocketHandle::DeferAccept(int seconds) {
    // SocketDeferAccept gives 0 on success; any other result only means the option is not in
    // effect.
    return SocketDeferAccept(Handle(), seconds) == 0;
}

void TIdSocketHandle::SetAcceptTimeout(int timeoutMs) {
    if (SocketSetAcceptTimeout(Handle(), timeoutMs) == kSocketError)
        throw EIdSocketError(SocketLastError());
}

bool TIdSocketHandle::Accept(TIdSocketHandle& target) {
    TSocketAddress peer;
    const TSocket socket = SocketAccept(Handle(), &peer);
    if (socket == kInvalidSocket) {
        // Interrupted() is checked after the codes, so an accept woken by Interrupt returns false
        // whatever code the system reported.
        const int code = SocketLastError();
        // A listening socket that was shut down to stop the listener reports EINVAL.
        if (code == kWsaEintr || code == kWsaEnotsock || code == kWsaEtimedout || Interrupted())
            return false;
        throw EIdSocketError(code);
    }
    target.Attach(socket);
    target.PeerIP = peer.IP;
    target.PeerPort = peer.Port;
    // A listener bound to one address accepts on that address and port: no need to ask.
    if (!IP.empty() && IP != "0.0.0.0") {
        target.IP = IP;
        target.Port = Port;
    } else {
        target.UpdateBindingLocal();
    }
    return true;
}

void TIdSocketHandle::UpdateBindingLocal() {
    TSocketAddress local;
    if (SocketLocalAddress(Handle(), local) == kSocketError)
        throw EIdSocketError(SocketLastError());
    IP = local.IP;
    Port = local.Port;
}

void TIdSocketHandle::UpdateBindingPeer() {
    TSocketAddress peer;
    if (SocketPeerAddress(Handle(), peer) == kSocketError)
        throw EIdSocketError(SocketLastError());
    PeerIP = peer.IP;
    PeerPort = peer.Port;
}
