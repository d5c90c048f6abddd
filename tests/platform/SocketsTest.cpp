#include "platform/Sockets.h"

#include "platform/WinsockErrors.h"

#include "tests/WaitUntil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

TEST(WinsockErrors, EveryRowOnceSortedWithItsText) {
    const auto rows = WinsockErrorRows();
    ASSERT_FALSE(rows.empty());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const TWinsockErrorRow& row = rows[i];
        SCOPED_TRACE(row.Code);
        if (i > 0) {
            EXPECT_LT(rows[i - 1].Code, row.Code); // sorted, so no code twice
        }
        ASSERT_NE(nullptr, row.Text);
        EXPECT_NE('\0', row.Text[0]);
        EXPECT_EQ(&row, FindWinsockError(row.Code));
        EXPECT_STREQ(row.Text, SocketErrorText(row.Code));
    }
    EXPECT_STREQ("Connection reset by peer.", SocketErrorText(10054));
    EXPECT_STREQ("Operation would block. ", SocketErrorText(10035));
    EXPECT_STREQ("Host not found.", SocketErrorText(11001));
    EXPECT_STREQ("", SocketErrorText(10001));
}

TEST(Sockets, FailuresReportWinsockCodes) {
    const TSocket a = SocketAllocate();
    ASSERT_NE(kInvalidSocket, a);
    ASSERT_EQ(0, SocketBind(a, "127.0.0.1", 0));
    ASSERT_EQ(0, SocketListen(a, 4));
    TSocketAddress local;
    ASSERT_EQ(0, SocketLocalAddress(a, local));
    EXPECT_EQ("127.0.0.1", local.IP);
    EXPECT_NE(0, local.Port);

    const TSocket b = SocketAllocate();
    EXPECT_EQ(kSocketError, SocketBind(b, "127.0.0.1", local.Port));
    EXPECT_EQ(10048, SocketLastError());
    EXPECT_EQ(kSocketError, SocketBind(b, "not an address", 0));
    EXPECT_EQ(10049, SocketLastError());
    EXPECT_EQ(kSocketError, SocketListen(kInvalidSocket, 1));
    // Not a socket: EBADF's code on POSIX, Winsock's own on Windows.
    EXPECT_TRUE(SocketLastError() == 10009 || SocketLastError() == 10038) << SocketLastError();

    // Sending to a peer that reset gives an error code, never SIGPIPE.
    ASSERT_EQ(0, SocketConnect(b, "127.0.0.1", local.Port));
    const TSocket accepted = SocketAccept(a, nullptr);
    ASSERT_NE(kInvalidSocket, accepted);
    SocketClose(accepted);
    std::int64_t rc = 0;
    for (int i = 0; i < 100 && rc != kSocketError; ++i)
        rc = SocketSend(b, "data", 4);
    EXPECT_EQ(kSocketError, rc);
    const int code = SocketLastError();
    EXPECT_TRUE(code == 10054 || code == 10058) << code;
    SocketClose(b);
    SocketClose(a);
}

TEST(Sockets, InterruptWakesABlockedThreadAndKeepsTheNumber) {
    TSystemSocket listening;
    listening.Attach(SocketAllocate());
    ASSERT_EQ(0, SocketBind(listening.Handle(), "127.0.0.1", 0));
    ASSERT_EQ(0, SocketListen(listening.Handle(), 4));
    int woke = -2;
    std::thread blocked([&] { woke = SocketWaitReadable(listening.Handle(), -1); });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const TSocket number = listening.Handle();
    listening.Interrupt();
    blocked.join();
    EXPECT_EQ(1, woke);
    EXPECT_TRUE(listening.Interrupted());
    EXPECT_EQ(number, listening.Handle()); // still open and owned: the number cannot be reused
    EXPECT_EQ(kInvalidSocket, SocketAccept(listening.Handle(), nullptr));
    listening.Close();
    EXPECT_FALSE(listening.Allocated());
    listening.Interrupt(); // after the close: does nothing
}

// A listening socket on 127.0.0.1 with a port the system chose.
class TListening {
public:
    TListening() {
        Socket.Attach(SocketAllocate());
        EXPECT_EQ(0, SocketBind(Socket.Handle(), "127.0.0.1", 0));
        EXPECT_EQ(0, SocketListen(Socket.Handle(), 8));
        TSocketAddress local;
        EXPECT_EQ(0, SocketLocalAddress(Socket.Handle(), local));
        Port = local.Port;
    }
    TSocket Connect() const {
        const TSocket client = SocketAllocate();
        EXPECT_EQ(0, SocketConnect(client, "127.0.0.1", Port));
        return client;
    }
    TSystemSocket Socket;
    int Port = 0;
};

// An accept that gets no connection within the accept time-out fails with 10060. The socket it
// accepts does not take the time-out over: its receive waits past it for the peer's bytes.
TEST(Sockets, AcceptTimeOutEndsTheWaitAndStaysWithTheListeningSocket) {
    TListening listening;
    ASSERT_EQ(0, SocketSetAcceptTimeout(listening.Socket.Handle(), 100));
    EXPECT_EQ(kInvalidSocket, SocketAccept(listening.Socket.Handle(), nullptr));
    EXPECT_EQ(kWsaEtimedout, SocketLastError());

    const TSocket client = listening.Connect();
    const TSocket accepted = SocketAccept(listening.Socket.Handle(), nullptr);
    ASSERT_NE(kInvalidSocket, accepted);
    std::thread late([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        SocketSend(client, "late", 4);
    });
    char buffer[8];
    EXPECT_EQ(4, SocketReceive(accepted, buffer, sizeof buffer)) << SocketLastError();
    late.join();
    SocketClose(accepted);
    SocketClose(client);
}

// A deferred accept returns a connection with its first bytes already there; a client that sends
// nothing is not lost, only accepted later.
TEST(Sockets, ADeferredAcceptReturnsAConnectionWithItsFirstBytes) {
    TListening listening;
    if (SocketDeferAccept(listening.Socket.Handle(), 1) != 0)
        GTEST_SKIP() << "the system accepts at once (" << SocketLastError() << ")";
    ASSERT_EQ(0, SocketSetAcceptTimeout(listening.Socket.Handle(), 200));
    const TSocket idle = listening.Connect();
    EXPECT_EQ(kInvalidSocket, SocketAccept(listening.Socket.Handle(), nullptr))
        << "accepted before a byte came";

    const TSocket speaking = listening.Connect();
    ASSERT_EQ(3, SocketSend(speaking, "GET", 3));
    const TSocket first = SocketAccept(listening.Socket.Handle(), nullptr);
    ASSERT_NE(kInvalidSocket, first) << SocketLastError();
    EXPECT_EQ(3, SocketBytesWaiting(first));
    SocketClose(first);
    SocketClose(speaking);

    TSocket late = kInvalidSocket;
    EXPECT_TRUE(WaitUntil(
        [&] { return (late = SocketAccept(listening.Socket.Handle(), nullptr)) != kInvalidSocket; },
        "the silent client accepted"));
    EXPECT_EQ(0, SocketBytesWaiting(late));
    SocketClose(late);
    SocketClose(idle);
}

// The count of the peer's bytes waiting unread: what decides whether a close may skip its drain.
TEST(Sockets, BytesWaitingCountsWhatArrivedAndIsNotReadYet) {
    TListening listening;
    const TSocket client = listening.Connect();
    const TSocket accepted = SocketAccept(listening.Socket.Handle(), nullptr);
    ASSERT_NE(kInvalidSocket, accepted);
    EXPECT_EQ(0, SocketBytesWaiting(accepted));
    ASSERT_EQ(7, SocketSend(client, "request", 7));
    EXPECT_TRUE(WaitUntil([&] { return SocketBytesWaiting(accepted) == 7; }, "7 bytes waiting"));
    char buffer[4];
    ASSERT_EQ(4, SocketReceive(accepted, buffer, sizeof buffer));
    EXPECT_EQ(3, SocketBytesWaiting(accepted));
    ASSERT_EQ(3, SocketReceive(accepted, buffer, sizeof buffer));
    // The peer's end is no byte to read.
    SocketShutdown(client, kSdSend);
    ASSERT_EQ(1, SocketWaitReadable(accepted, 5000));
    EXPECT_EQ(0, SocketBytesWaiting(accepted));
    SocketClose(accepted);
    SocketClose(client);
    EXPECT_EQ(kSocketError, SocketBytesWaiting(kInvalidSocket));
}

// Several threads wait in accept on one socket at once: each connection goes to one of them,
// and an Interrupt wakes all the others, none left blocked.
TEST(Sockets, SeveralThreadsAcceptOnOneSocketAndAnInterruptWakesThemAll) {
    constexpr int kWaiters = 4;
    constexpr int kConnections = 2;
    TListening listening;
    std::vector<std::atomic<TSocket>> got(kWaiters);
    for (auto& socket : got)
        socket = kInvalidSocket;
    std::vector<std::thread> waiters;
    for (std::size_t i = 0; i < got.size(); ++i)
        waiters.emplace_back([&, i] { got[i] = SocketAccept(listening.Socket.Handle(), nullptr); });
    std::vector<TSocket> clients;
    for (int i = 0; i < kConnections; ++i)
        clients.push_back(listening.Connect());
    // Each client hears from the thread that accepted it.
    auto accepted = [&] {
        return static_cast<int>(std::count_if(got.begin(), got.end(),
                                              [](const auto& s) { return s != kInvalidSocket; }));
    };
    ASSERT_TRUE(WaitUntil([&] { return accepted() == kConnections; }, "the accepts"));
    listening.Socket.Interrupt();
    for (auto& waiter : waiters)
        waiter.join();
    EXPECT_EQ(kConnections, accepted());
    for (const auto& socket : got)
        if (socket != kInvalidSocket)
            SocketClose(socket);
    for (TSocket client : clients)
        SocketClose(client);
}

// A connection over loopback: Accepted and Connected, its two ends.
struct TPair {
    TPair() {
        Connected.Attach(Listening.Connect());
        Accepted.Attach(SocketAccept(Listening.Socket.Handle(), nullptr));
        EXPECT_TRUE(Accepted.Allocated());
    }
    TListening Listening;
    TSystemSocket Connected, Accepted;
};

// Sends pieces of 1 MiB until a send fails (the peer reads nothing, so the socket fills up and
// the sends wait for room): the failure's code, or 0 when none failed within limit MiB.
int SendUntilFailure(TSocket socket, int limit = 1000) {
    const std::string piece(1 << 20, 'p');
    for (int i = 0; i < limit; ++i)
        if (SocketSend(socket, piece.data(), static_cast<std::int64_t>(piece.size())) ==
            kSocketError)
            return SocketLastError();
    return 0;
}

// Calls that wait on either end of a connection (a receive with nothing to read, a send with no
// room) are woken by an Interrupt of their socket: the receive sees the end of the input, the
// send fails.
TEST(Sockets, InterruptWakesAWaitingReceiveOrSendOnEitherEnd) {
    for (const bool accepted : {true, false}) {
        for (const bool sending : {false, true}) {
            SCOPED_TRACE(std::string(accepted ? "accepted end, " : "connecting end, ") +
                         (sending ? "send" : "receive"));
            TPair pair;
            TSystemSocket& socket = accepted ? pair.Accepted : pair.Connected;
            std::int64_t got = -2;
            std::thread blocked([&] {
                char buffer[16];
                got = sending ? SendUntilFailure(socket.Handle())
                              : SocketReceive(socket.Handle(), buffer, sizeof buffer);
            });
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            socket.Interrupt();
            blocked.join();
            if (sending) {
                EXPECT_NE(0, got); // a failure, with its code
            } else {
                EXPECT_EQ(0, got);
            }
        }
    }
}

// A peer that takes nothing for longer than the send time-out: the send fails with 10060.
TEST(Sockets, SendTimeOutEndsASendThePeerDoesNotTake) {
    TPair pair;
    ASSERT_EQ(0, SocketSetSendTimeout(pair.Accepted.Handle(), 200));
    EXPECT_EQ(kWsaEtimedout, SendUntilFailure(pair.Accepted.Handle()));
}

} // namespace
