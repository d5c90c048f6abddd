// IPv4 stream sockets for the HTTP server, in the shape of the Windows Sockets calls, so that the
// server reads the same on every system and reports failures by their Winsock codes.
//
// Every call that fails returns kSocketError (or kInvalidSocket) and leaves the Winsock code of
// the failure (EADDRINUSE -> 10048, ECONNRESET -> 10054, ...) for SocketLastError() on the calling
// thread. SocketErrorText() gives the fixed text of a code. Sending never raises SIGPIPE.
//
// TSystemSocket owns one descriptor and is the only safe way to let another thread wake a call
// blocked on it: Interrupt() shuts the socket down (both directions) without closing it, so the
// descriptor number cannot be reused while the owner may still be inside a call on it. Only the
// owner closes it, with Close() or its destructor.
//
// A connection closed while bytes of its peer lie unread in the socket ends with a reset, and a
// reset makes the peer's system throw away whatever of the answer it had not yet handed to the
// peer. Close(drainMs) therefore closes as careful servers do: it shuts the sending side down
// (the peer sees the end of the answer), reads and throws away what the peer still sends until
// the peer closes too, for at most drainMs, and only then closes.
#pragma once

#include "platform/FileHandle.h"

#include <cstdint>
#include <mutex>
#include <string>

#ifdef _WIN32
using TSocket = std::uintptr_t; // SOCKET
constexpr TSocket kInvalidSocket = ~TSocket(0);
#else
using TSocket = int;
constexpr TSocket kInvalidSocket = -1;
#endif
constexpr int kSocketError = -1;

// The Winsock codes the server names in its own logic.
constexpr int kWsaEintr = 10004;
constexpr int kWsaEinval = 10022;
constexpr int kWsaEnotsock = 10038;
constexpr int kWsaEaddrinuse = 10048;
constexpr int kWsaEconnaborted = 10053;
constexpr int kWsaEconnreset = 10054;
constexpr int kWsaEshutdown = 10058;
constexpr int kWsaEtimedout = 10060;

// Directions for SocketShutdown, with the Winsock values.
constexpr int kSdReceive = 0;
constexpr int kSdSend = 1;
constexpr int kSdBoth = 2;

// The Winsock code of the last failed socket call on this thread.
int SocketLastError();
// POSIX only: the Winsock code for an errno value; an errno without a Winsock counterpart is
// returned as is.
int WinsockCodeFromErrno(int err);
// The fixed text of a Winsock code ("Connection reset by peer." for 10054); empty when the code
// has none.
const char* SocketErrorText(int code);

struct TSocketAddress {
    std::string IP;
    int Port = 0;
};

// Thin calls on a descriptor. Each returns kSocketError on failure (see SocketLastError).
TSocket SocketAllocate(); // AF_INET, SOCK_STREAM, protocol 0, close-on-exec
int SocketSetReuseAddress(TSocket socket, bool on);
int SocketSetNoDelay(TSocket socket, bool on);
// While on, the socket holds back a segment that is not full until more bytes fill it or it is
// turned off, which sends what it holds: the pieces of a long answer then leave in full segments
// instead of each piece's end leaving alone. Where the system cannot (Windows) it fails and
// nothing changes.
int SocketCork(TSocket socket, bool on);
// Gives up a send (SocketSend, SocketSendFile) that cannot move a single byte for timeoutMs
// (0: waits without limit): the call then fails with 10060 (WSAETIMEDOUT).
int SocketSetSendTimeout(TSocket socket, int timeoutMs);
// Binds to ip (any local address when empty) and port.
int SocketBind(TSocket socket, const std::string& ip, int port);
int SocketListen(TSocket socket, int backlog);
int SocketLocalAddress(TSocket socket, TSocketAddress& address);
int SocketPeerAddress(TSocket socket, TSocketAddress& address);
// Gives up an accept (SocketAccept) on this listening socket that gets no connection for
// timeoutMs (0: waits without limit): the call then fails with 10060 (WSAETIMEDOUT). The sockets
// it accepts do not take the time-out over.
int SocketSetAcceptTimeout(TSocket socket, int timeoutMs);
// Lets an accept on this listening socket return a connection only once the client's first bytes
// have come, so that the thread that accepts it finds the request there instead of going to
// sleep again to wait for it. A client that sends nothing is accepted all the same, some seconds
// later (at least seconds). Where the system cannot (Windows) it fails and nothing changes.
int SocketDeferAccept(TSocket socket, int seconds);
// Accepts one connection (close-on-exec, blocking); a call interrupted by a signal is retried.
// Several threads may wait in it on one listening socket at once: each connection goes to one of
// them, and an Interrupt of the socket wakes them all.
TSocket SocketAccept(TSocket socket, TSocketAddress* peer);
// Waits until the socket is readable (or has hung up): 1 readable, 0 time-out, kSocketError on
// failure. timeoutMs < 0 waits without limit. Uses poll, so any descriptor number works.
int SocketWaitReadable(TSocket socket, int timeoutMs);
// Receives up to count bytes: the count (0 when the peer has closed) or kSocketError.
std::int64_t SocketReceive(TSocket socket, void* buffer, std::int64_t count);
// The count of the peer's bytes that have arrived and wait unread in the socket (FIONREAD), or
// kSocketError.
std::int64_t SocketBytesWaiting(TSocket socket);
// Sends up to count bytes without raising SIGPIPE: the count sent or kSocketError.
std::int64_t SocketSend(TSocket socket, const void* buffer, std::int64_t count);
// Sends up to count bytes of the open file file, from offset, on socket: the count sent (0 when
// the file ends at offset), or kSocketError. Where the system can (sendfile on Linux) the bytes go
// from the file system's cache to the socket without passing through this process; elsewhere
// they are read and sent in pieces. A call sends at most a few MiB: a caller with more loops.
std::int64_t SocketSendFile(TSocket socket, HANDLE file, std::int64_t offset, std::int64_t count);
int SocketShutdown(TSocket socket, int how);
int SocketClose(TSocket socket);
// Makes the socket's close reset the connection (a linger time of zero): the peer sees an error
// instead of an orderly end, and bytes not yet sent are dropped.
int SocketSetResetOnClose(TSocket socket);
// Connects to ip:port (used by tests and tools acting as clients).
int SocketConnect(TSocket socket, const std::string& ip, int port);

// One owned descriptor that other threads may interrupt safely.
class TSystemSocket {
public:
    TSystemSocket() = default;
    ~TSystemSocket() { Close(); }
    TSystemSocket(const TSystemSocket&) = delete;
    TSystemSocket& operator=(const TSystemSocket&) = delete;

    // Takes ownership of a descriptor (closing any held before).
    void Attach(TSocket socket);
    // The descriptor while open, kInvalidSocket after Close.
    TSocket Handle() const;
    bool Allocated() const { return Handle() != kInvalidSocket; }
    // True once Interrupt has run on the current descriptor.
    bool Interrupted() const;
    // Any thread: shuts both directions down, which wakes a thread blocked in poll, accept,
    // recv or send on it. The descriptor stays open and owned.
    void Interrupt();
    // Owner only: shuts the sending direction down and closes the descriptor; with drainMs > 0,
    // first reads and discards the peer's bytes until it closes, for at most drainMs (Interrupt
    // ends that wait too).
    void Close(int drainMs = 0);
    // Owner only: when no byte of the peer waits unread in the socket, shuts the sending
    // direction down and closes at once; otherwise (or when that cannot be told) as
    // Close(drainMs). For a peer that will send nothing more, so that nothing can be cut.
    void CloseUnlessInputWaits(int drainMs);
    // Owner only: closes the descriptor so that the peer sees the connection reset.
    void Abort();

private:
    // Takes the descriptor out (kInvalidSocket when none is held).
    TSocket Detach();

    mutable std::mutex Lock_;
    TSocket Handle_ = kInvalidSocket;
    bool Interrupted_ = false;
};
