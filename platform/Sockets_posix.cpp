// BSD sockets behind the Winsock-shaped calls of Sockets.h.
#include "platform/Sockets.h"

#include "platform/SocketAddressIn.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Implements the Sockets.h calls over Linux BSD sockets for IPv4 TCP. Calls interrupted by a
// signal (EINTR) are retried. On failure a call stores errno, translated by WinsockCodeFromErrno,
// in this per-thread slot and returns kSocketError; SocketLastError reads the slot back. Because
// the slot is thread_local, a failure on one thread never changes what another thread reads, but
// the next failure on the same thread overwrites it. Sockets are created and accepted
// close-on-exec, and send and accept time-outs are socket options set before the waiting call.
thread_local int tLastError = 0;

// The most one sendfile call is given. A long range sent in calls of this size left loopback
// downloads about a tenth faster than one call for the whole range.
constexpr std::int64_t kSendFilePiece = 1 << 20;

// errno is read at once, so nothing may run between the failing system call and Fail. Functions
// returning TSocket or a 64-bit count also return this value on failure.
int Fail() {
    tLastError = WinsockCodeFromErrno(errno);
    return kSocketError;
}

// A send or an accept on a blocking socket reports EAGAIN only when its time-out passed.
int FailTimedOut() {
    // Any other errno passes through unchanged; only would-block becomes a time-out code for the
    // caller.
    if (errno == EAGAIN || errno == EWOULDBLOCK)
        errno = ETIMEDOUT;
    return Fail();
}

} // namespace

int SocketLastError() {
    return tLastError;
}

TSocket SocketAllocate() {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    return fd < 0 ? Fail() : fd;
}

int SocketSetReuseAddress(TSocket socket, bool on) {
    const int value = on ? 1 : 0;
    return setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &value, sizeof value) < 0 ? Fail() : 0;
}

int SocketSetResetOnClose(TSocket socket) {
    // l_onoff 1 with l_linger 0 makes close drop unsent data and send a reset instead of an
    // orderly close.
    const linger value{1, 0};
    return setsockopt(socket, SOL_SOCKET, SO_LINGER, &value, sizeof value) < 0 ? Fail() : 0;
}

int SocketSetNoDelay(TSocket socket, bool on) {
    const int value = on ? 1 : 0;
    return setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &value, sizeof value) < 0 ? Fail() : 0;
}

int SocketSetSendTimeout(TSocket socket, int timeoutMs) {
    // The milliseconds are split into seconds and microseconds, so 2500 becomes {2, 500000}; 0
    // means no time-out, and a send then blocks until it can go on.
    timeval limit{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
    return setsockopt(socket, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit) < 0 ? Fail() : 0;
}

int SocketSetAcceptTimeout(TSocket socket, int timeoutMs) {
    // accept waits as long as the receive time-out says.
    timeval limit{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
    return setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit) < 0 ? Fail() : 0;
}

int SocketCork(TSocket socket, bool on) {
    const int value = on ? 1 : 0;
    // While corked, the kernel holds partial segments back; turning the option off sends what was
    // held.
    return setsockopt(socket, IPPROTO_TCP, TCP_CORK, &value, sizeof value) < 0 ? Fail() : 0;
}

int SocketDeferAccept(TSocket socket, int seconds) {
    // The listening socket reports a connection only once its first data has arrived or the given
    // seconds have passed.
    return setsockopt(socket, IPPROTO_TCP, TCP_DEFER_ACCEPT, &seconds, sizeof seconds) < 0 ? Fail()
                                                                                           : 0;
}

int SocketBind(TSocket socket, const std::string& ip, int port) {
    sockaddr_in address;
    // The port is checked before MakeAddress sees it. Both kinds of rejection set the
    // address-not-available code directly, without going through errno.
    if (port < 0 || port > 65535 || !MakeAddress(ip, port, address)) {
        tLastError = WinsockCodeFromErrno(EADDRNOTAVAIL);
        return kSocketError;
    }
    return bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) < 0 ? Fail() : 0;
}

int SocketListen(TSocket socket, int backlog) {
    return listen(socket, backlog) < 0 ? Fail() : 0;
}

int SocketLocalAddress(TSocket socket, TSocketAddress& address) {
    sockaddr_in raw{};
    socklen_t length = sizeof raw;
    if (getsockname(socket, reinterpret_cast<sockaddr*>(&raw), &length) < 0)
        return Fail();
    ReadAddress(raw, address);
    return 0;
}

int SocketPeerAddress(TSocket socket, TSocketAddress& address) {
    sockaddr_in raw{};
    socklen_t length = sizeof raw;
    if (getpeername(socket, reinterpret_cast<sockaddr*>(&raw), &length) < 0)
        return Fail();
    ReadAddress(raw, address);
    return 0;
}

TSocket SocketAccept(TSocket socket, TSocketAddress* peer) {
    sockaddr_in raw{};
    for (;;) {
        // length is reset on every pass because accept4 may shrink it.
        socklen_t length = sizeof raw;
        const int fd = accept4(socket, reinterpret_cast<sockaddr*>(&raw), &length, SOCK_CLOEXEC);
        if (fd >= 0) {
            // An accepted socket inherits the listening socket's receive time-out, which is its
            // accept time-out there; here every receive would fail after it.
            const timeval none{0, 0};
            if (setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &none, sizeof none) < 0) {
                // Fail records setsockopt's errno before close can change it; the new connection
                // is then dropped.
                Fail();
                close(fd);
                return kInvalidSocket;
            }
            if (peer)
                ReadAddress(raw, *peer);
            return fd;
        }
        if (errno != EINTR)
            return FailTimedOut();
    }
}

int SocketWaitReadable(TSocket socket, int timeoutMs) {
    pollfd entry{socket, POLLIN, 0};
    for (;;) {
        // Any negative time-out becomes poll's -1, which waits without limit; 0 only looks once.
        const int n = poll(&entry, 1, timeoutMs < 0 ? -1 : timeoutMs);
        if (n >= 0) {
            // POLLNVAL means the descriptor is not open, which is reported as a failure rather
            // than as readiness. Errors and hang-ups count as readable.
            if (n > 0 && (entry.revents & POLLNVAL)) {
                errno = EBADF;
                return Fail();
            }
            return n > 0 ? 1 : 0;
        }
        if (errno != EINTR)
            return Fail();
    }
}

std::int64_t SocketReceive(TSocket socket, void* buffer, std::int64_t count) {
    for (;;) {
        const ssize_t n = recv(socket, buffer, static_cast<std::size_t>(count), 0);
        // 0 is the end of the input: the peer closed its side, or the socket was shut down for
        // receiving.
        if (n >= 0)
            return n;
        if (errno != EINTR)
            return Fail();
    }
}

std::int64_t SocketBytesWaiting(TSocket socket) {
    int count = 0;
    // FIONREAD counts bytes already received but not yet read.
    return ioctl(socket, FIONREAD, &count) < 0 ? Fail() : count;
}

std::int64_t SocketSend(TSocket socket, const void* buffer, std::int64_t count) {
    for (;;) {
        // May send fewer bytes than count, and the caller sends the rest. MSG_NOSIGNAL turns a
        // vanished peer into EPIPE instead of a signal.
        const ssize_t n = send(socket, buffer, static_cast<std::size_t>(count), MSG_NOSIGNAL);
        if (n >= 0)
            return n;
        if (errno != EINTR)
            return FailTimedOut();
    }
}

std::int64_t SocketSendFile(TSocket socket, HANDLE file, std::int64_t offset, std::int64_t count) {
    // sendfile has no MSG_NOSIGNAL: a thread that sends files keeps SIGPIPE blocked, so a peer
    // that went away gives EPIPE (10058) instead of ending the process. A SIGPIPE raised by the
    // call stays pending on the thread, where it does nothing.
    thread_local const bool pipeBlocked = [] {
        sigset_t pipe;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        return pthread_sigmask(SIG_BLOCK, &pipe, nullptr) == 0;
    }();
    (void)pipeBlocked;
    for (;;) {
        // sendfile moves only this copy of the offset and not the file's position, so the caller
        // advances offset by the returned count. For count 5 MiB, one call sends at most 1 MiB.
        off_t at = static_cast<off_t>(offset);
        const ssize_t n =
            sendfile(socket, file, &at, static_cast<std::size_t>(std::min(count, kSendFilePiece)));
        if (n >= 0)
            return n;
        if (errno != EINTR)
            return FailTimedOut();
    }
}

int SocketShutdown(TSocket socket, int how) {
    // Any how that is neither receive nor send shuts both directions.
    const int mode = how == kSdReceive ? SHUT_RD : how == kSdSend ? SHUT_WR : SHUT_RDWR;
    return shutdown(socket, mode) < 0 ? Fail() : 0;
}

int SocketClose(TSocket socket) {
    return close(socket) < 0 ? Fail() : 0;
}

// Blocks until the connection is made or fails; the address is built as in SocketBind.
int SocketConnect(TSocket socket, const std::string& ip, int port) {
    sockaddr_in address;
    if (!MakeAddress(ip, port, address)) {
        tLastError = WinsockCodeFromErrno(EADDRNOTAVAIL);
        return kSocketError;
    }
    for (;;) {
        if (connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
            return 0;
        if (errno != EINTR)
            return Fail();
    }
}
