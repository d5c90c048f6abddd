// Windows Sockets 2 behind the calls of Sockets.h: every failure leaves WSAGetLastError's code.
//
// One difference needs care: a local shutdown does not wake a thread that is blocked in select,
// recv or accept on the same socket (for a listening socket shutdown does nothing at all), while
// the server relies on that to stop its threads. So a socket shut down for receiving is
// remembered until it is closed, and every call that could block first waits in select, one
// slice (kWaitSlice) at a time, looking at that mark between slices: a wait on a shut socket ends
// as readable, receiving gives the end of the input, accepting and sending fail, as on POSIX.
//
// Several threads may wait to accept on one listening socket. select wakes all of them for one
// connection, and all but one would then block in accept, out of reach of the mark. Listening
// sockets are therefore non-blocking: a thread that loses the race gets WSAEWOULDBLOCK and waits
// in select again.
//
// Connected sockets (accepted, which take it from the listening socket, or connected here) are
// non-blocking too, while every call on them waits as a blocking call does on POSIX. A send takes
// what the socket has room for and returns; the wait for more room is select's, where a shutdown
// or the send time-out ends it. A blocking send larger than the socket could take at once waits
// inside Wine's server instead, and when the peer reset the connection meanwhile that wait was
// seen never to end. So one send can be given a whole body's bytes, and under Wine, where every
// Winsock call costs several round trips to its server, the calls per byte fall. A receive asks
// first and waits only when nothing has arrived yet. The send time-out is kept here, beside the
// socket, rather than as its option, which a non-blocking send does not use and which would cost
// a call to read back for every send; so is the accept time-out, which accepted sockets then
// cannot take over.
#include "platform/Sockets.h"

#include "platform/SocketAddressIn.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <mutex>
#include <set>

namespace {

// Starts Windows Sockets 2.2 once per process; the code of a failed start, 0 on success.
int StartWinsock() {
    static const int result = [] {
        WSADATA data;
        return WSAStartup(MAKEWORD(2, 2), &data);
    }();
    return result;
}

SOCKET Native(TSocket socket) {
    return static_cast<SOCKET>(socket);
}

// How often a wait looks whether its socket was shut down meanwhile.
constexpr int kWaitSlice = 50;

std::mutex gShutLock;
std::set<SOCKET> gShut; // shut down for receiving and not yet closed

bool IsShut(SOCKET socket) {
    std::lock_guard guard(gShutLock);
    return gShut.count(socket) != 0;
}

// The time-outs of sends and accepts in milliseconds (0: none), kept beside the socket from
// their setting until its close: the calls that wait read them here rather than ask the system
// for a socket option on every call.
struct TTimeouts {
    int SendMs = 0;
    int AcceptMs = 0;
};
std::mutex gTimeoutLock;
std::map<SOCKET, TTimeouts> gTimeouts;

TTimeouts TimeoutsOf(SOCKET socket) {
    std::lock_guard guard(gTimeoutLock);
    const auto found = gTimeouts.find(socket);
    return found == gTimeouts.end() ? TTimeouts() : found->second;
}

int SetTimeout(SOCKET socket, int TTimeouts::*which, int timeoutMs) {
    if (socket == INVALID_SOCKET || timeoutMs < 0) {
        WSASetLastError(socket == INVALID_SOCKET ? WSAENOTSOCK : WSAEINVAL);
        return kSocketError;
    }
    std::lock_guard guard(gTimeoutLock);
    gTimeouts[socket].*which = timeoutMs;
    return 0;
}

// Waits until socket is readable (writable when forWriting) or is shut down: 1, 0 after
// timeoutMs (< 0: no limit), kSocketError when select fails. select on Windows takes a set of
// handles, not a bit mask: any socket value works. An error on a connected or listening socket
// makes it readable and writable, so the set of exceptions is not asked for: it reports only
// failed connects and urgent data, and a socket in two sets of one select was seen to bring down
// Wine's server (every program of its prefix with it) now and then.
int WaitReady(SOCKET socket, bool forWriting, int timeoutMs) {
    for (int left = timeoutMs;;) {
        if (IsShut(socket))
            return 1;
        const int slice = left < 0 ? kWaitSlice : std::min(left, kWaitSlice);
        fd_set ready;
        FD_ZERO(&ready);
        FD_SET(socket, &ready);
        timeval limit{0, slice * 1000};
        const int n = select(0, forWriting ? nullptr : &ready, forWriting ? &ready : nullptr,
                             nullptr, &limit);
        if (n == SOCKET_ERROR)
            return kSocketError;
        if (n > 0)
            return 1;
        if (left >= 0 && (left -= slice) <= 0)
            return 0;
    }
}

// Waits as WaitReady does and says whether the call may go on: false, with the code set, when
// the select failed, when timeoutMs passed (WSAETIMEDOUT) or when the socket was shut down
// (shutCode).
bool WaitToGoOn(SOCKET socket, bool forWriting, int timeoutMs, int shutCode) {
    const int ready = WaitReady(socket, forWriting, timeoutMs);
    if (ready == kSocketError)
        return false;
    if (ready == 0) {
        WSASetLastError(WSAETIMEDOUT);
        return false;
    }
    if (IsShut(socket)) {
        WSASetLastError(shutCode);
        return false;
    }
    return true;
}

// Winsock moves at most an int's worth of bytes per call.
int ChunkOf(std::int64_t count) {
    return static_cast<int>(std::min<std::int64_t>(count, 0x40000000));
}

int SetNonBlocking(SOCKET socket, bool on) {
    u_long value = on ? 1 : 0;
    // FIONBIO is an unsigned constant for ioctlsocket's long command.
    return ioctlsocket(socket, static_cast<long>(FIONBIO), &value) == SOCKET_ERROR ? kSocketError
                                                                                   : 0;
}

int SetOption(TSocket socket, int level, int name, bool on) {
    const BOOL value = on ? TRUE : FALSE;
    return setsockopt(Native(socket), level, name, reinterpret_cast<const char*>(&value),
                      sizeof value) == SOCKET_ERROR
               ? kSocketError
               : 0;
}

// A socket option that Windows does not have: the call fails and nothing changes.
int NoSuchOption() {
    WSASetLastError(WSAENOPROTOOPT);
    return kSocketError;
}

} // namespace

int SocketLastError() {
    return WSAGetLastError();
}

TSocket SocketAllocate() {
    if (const int failed = StartWinsock(); failed != 0) {
        WSASetLastError(failed);
        return kInvalidSocket;
    }
    // Not inherited by programs this one starts (the browser), as close-on-exec on POSIX.
    const SOCKET s =
        WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
    return s == INVALID_SOCKET ? kInvalidSocket : static_cast<TSocket>(s);
}

int SocketSetReuseAddress(TSocket socket, bool on) {
    return SetOption(socket, SOL_SOCKET, SO_REUSEADDR, on);
}

int SocketSetResetOnClose(TSocket socket) {
    const linger value{1, 0};
    return setsockopt(Native(socket), SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&value),
                      sizeof value) == SOCKET_ERROR
               ? kSocketError
               : 0;
}

int SocketSetNoDelay(TSocket socket, bool on) {
    return SetOption(socket, IPPROTO_TCP, TCP_NODELAY, on);
}

int SocketSetSendTimeout(TSocket socket, int timeoutMs) {
    return SetTimeout(Native(socket), &TTimeouts::SendMs, timeoutMs);
}

int SocketSetAcceptTimeout(TSocket socket, int timeoutMs) {
    return SetTimeout(Native(socket), &TTimeouts::AcceptMs, timeoutMs);
}

int SocketCork(TSocket, bool) {
    return NoSuchOption();
}

int SocketDeferAccept(TSocket, int) {
    return NoSuchOption();
}

int SocketBind(TSocket socket, const std::string& ip, int port) {
    sockaddr_in address;
    if (port < 0 || port > 65535 || !MakeAddress(ip, port, address)) {
        WSASetLastError(WSAEADDRNOTAVAIL);
        return kSocketError;
    }
    return bind(Native(socket), reinterpret_cast<sockaddr*>(&address), sizeof address) ==
                   SOCKET_ERROR
               ? kSocketError
               : 0;
}

int SocketListen(TSocket socket, int backlog) {
    return listen(Native(socket), backlog) == SOCKET_ERROR ? kSocketError
                                                           : SetNonBlocking(Native(socket), true);
}

int SocketLocalAddress(TSocket socket, TSocketAddress& address) {
    sockaddr_in raw{};
    int length = sizeof raw;
    if (getsockname(Native(socket), reinterpret_cast<sockaddr*>(&raw), &length) == SOCKET_ERROR)
        return kSocketError;
    ReadAddress(raw, address);
    return 0;
}

int SocketPeerAddress(TSocket socket, TSocketAddress& address) {
    sockaddr_in raw{};
    int length = sizeof raw;
    if (getpeername(Native(socket), reinterpret_cast<sockaddr*>(&raw), &length) == SOCKET_ERROR)
        return kSocketError;
    ReadAddress(raw, address);
    return 0;
}

TSocket SocketAccept(TSocket socket, TSocketAddress* peer) {
    using Clock = std::chrono::steady_clock;
    const int timeoutMs = TimeoutsOf(Native(socket)).AcceptMs;
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    sockaddr_in raw{};
    SOCKET s = INVALID_SOCKET;
    for (;;) {
        int left = -1;
        if (timeoutMs != 0)
            left = static_cast<int>(std::max<std::int64_t>(
                0,
                std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count()));
        // A listening socket that was shut down reports EINVAL, as on POSIX.
        if (!WaitToGoOn(Native(socket), false, left, WSAEINVAL))
            return kInvalidSocket;
        int length = sizeof raw;
        s = accept(Native(socket), reinterpret_cast<sockaddr*>(&raw), &length);
        if (s != INVALID_SOCKET)
            break;
        // Another thread took the connection: wait again.
        if (WSAGetLastError() != WSAEWOULDBLOCK)
            return kInvalidSocket;
    }
    // The accepted socket is non-blocking, as the listening one is.
    // Accepted sockets take their inheritance from the listening one; make sure all the same.
    SetHandleInformation(reinterpret_cast<HANDLE>(s), HANDLE_FLAG_INHERIT, 0);
    if (peer)
        ReadAddress(raw, *peer);
    return static_cast<TSocket>(s);
}

int SocketWaitReadable(TSocket socket, int timeoutMs) {
    return WaitReady(Native(socket), false, timeoutMs);
}

std::int64_t SocketReceive(TSocket socket, void* buffer, std::int64_t count) {
    const SOCKET s = Native(socket);
    for (;;) {
        if (IsShut(s))
            return 0; // the end of the input, as after a shutdown on POSIX
        const int n = recv(s, static_cast<char*>(buffer), ChunkOf(count), 0);
        if (n != SOCKET_ERROR)
            return n;
        if (WSAGetLastError() != WSAEWOULDBLOCK || WaitReady(s, false, -1) == kSocketError)
            return kSocketError;
    }
}

std::int64_t SocketBytesWaiting(TSocket socket) {
    u_long count = 0;
    // FIONREAD is an unsigned constant for ioctlsocket's long command.
    return ioctlsocket(Native(socket), static_cast<long>(FIONREAD), &count) == SOCKET_ERROR
               ? kSocketError
               : static_cast<std::int64_t>(count);
}

std::int64_t SocketSend(TSocket socket, const void* buffer, std::int64_t count) {
    // Windows has no SIGPIPE: a send to a closed peer fails with its code. Once the socket took
    // less than it was given it is full: the next send waits for room first, one slice at a
    // time, and tries again after every slice even when select saw nothing, so that a reset
    // comes back as the send's error within a slice. The send time-out counts the slices in
    // which no byte moved.
    if (count <= 0)
        return 0;
    const SOCKET s = Native(socket);
    const auto* bytes = static_cast<const char*>(buffer);
    const int timeoutMs = TimeoutsOf(s).SendMs;
    std::int64_t sent = 0;
    int waited = 0;
    bool full = false;
    while (sent < count) {
        if (full) {
            const int slice =
                timeoutMs == 0 ? kWaitSlice : std::min(kWaitSlice, timeoutMs - waited);
            const int ready = WaitReady(s, true, slice);
            if (ready == kSocketError)
                break;
            if (ready == 0 && timeoutMs != 0 && (waited += slice) >= timeoutMs) {
                WSASetLastError(WSAETIMEDOUT);
                break;
            }
        }
        if (IsShut(s)) {
            WSASetLastError(WSAESHUTDOWN);
            break;
        }
        const int chunk = ChunkOf(count - sent);
        const int n = send(s, bytes + sent, chunk, 0);
        if (n == SOCKET_ERROR && WSAGetLastError() != WSAEWOULDBLOCK)
            break;
        if (n > 0) {
            sent += n;
            waited = 0;
        }
        full = n != chunk;
    }
    // What went before a failure is reported; the next call reports the failure.
    return sent > 0 ? sent : kSocketError;
}

int SocketShutdown(TSocket socket, int how) {
    const int mode = how == kSdReceive ? SD_RECEIVE : how == kSdSend ? SD_SEND : SD_BOTH;
    if (how != kSdSend) {
        std::lock_guard guard(gShutLock);
        gShut.insert(Native(socket));
    }
    // A listening socket cannot be shut down (WSAENOTCONN); remembering it is what counts.
    return shutdown(Native(socket), mode) == SOCKET_ERROR ? kSocketError : 0;
}

int SocketClose(TSocket socket) {
    {
        std::lock_guard guard(gShutLock);
        gShut.erase(Native(socket));
    }
    {
        std::lock_guard guard(gTimeoutLock);
        gTimeouts.erase(Native(socket));
    }
    return closesocket(Native(socket)) == SOCKET_ERROR ? kSocketError : 0;
}

int SocketConnect(TSocket socket, const std::string& ip, int port) {
    sockaddr_in address;
    if (!MakeAddress(ip, port, address)) {
        WSASetLastError(WSAEADDRNOTAVAIL);
        return kSocketError;
    }
    // Connected in blocking mode, then non-blocking as every connected socket here.
    return connect(Native(socket), reinterpret_cast<sockaddr*>(&address), sizeof address) ==
                   SOCKET_ERROR
               ? kSocketError
               : SetNonBlocking(Native(socket), true);
}
