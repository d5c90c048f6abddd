// How the server ends a connection on real sockets: an answer arrives whole even when the client
// sent more than it was answered for, a client with nothing left unread is not waited for, and a
// client that takes no byte of its answer is given up after the send time-out, its answer freed.
#include "http/IdHTTPServer.h"

#include "platform/FileApi.h"
#include "platform/Sockets.h"
#include "tests/WaitUntil.h"
#include "tests/http/HttpTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// A body that tells when the server has let go of it, in memory or in a file (which the
// connection sends from the file: sendfile on Linux).
class TWatchedBody : public TStream {
public:
    TWatchedBody(std::string bytes, HANDLE file, std::atomic<bool>& freed)
        : Bytes_(std::move(bytes)), File_(file), Freed_(freed) {}
    ~TWatchedBody() override { Freed_ = true; }
    std::int64_t Read(void* buffer, std::int64_t count) override {
        const std::int64_t n = std::min(count, Size() - Pos_);
        if (File_ != INVALID_HANDLE_VALUE) {
            std::int64_t read = 0;
            ReadFileAt(File_, buffer, n, Pos_, read);
            Pos_ += read;
            return read;
        }
        std::copy_n(Bytes_.data() + Pos_, n, static_cast<char*>(buffer));
        Pos_ += n;
        return n;
    }
    std::int64_t Write(const void*, std::int64_t) override { return 0; }
    std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override {
        return Pos_ = SeekedPosition(offset, origin, Pos_, Size());
    }
    std::int64_t Size() override {
        return File_ != INVALID_HANDLE_VALUE ? kFileSize : static_cast<std::int64_t>(Bytes_.size());
    }
    TStreamSpan SpanAt(std::int64_t position) override {
        if (File_ != INVALID_HANDLE_VALUE)
            return {nullptr, File_, position, Size() - position};
        return {Bytes_.data() + position, INVALID_HANDLE_VALUE, 0, Size() - position};
    }
    static constexpr std::int64_t kFileSize = 48 << 20;

private:
    std::string Bytes_;
    HANDLE File_;
    std::atomic<bool>& Freed_;
    std::int64_t Pos_ = 0;
};

// A file of TWatchedBody::kFileSize bytes, open while the test runs.
class TLargeFile {
public:
    TLargeFile() {
        const std::string path = ::testing::TempDir() + "http_close_large_body";
        Handle = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ,
                             CREATE_ALWAYS, 0);
        const std::string piece(1 << 20, 'F');
        for (std::int64_t at = 0; at < TWatchedBody::kFileSize; at += 1 << 20) {
            std::int64_t done = 0;
            EXPECT_TRUE(WriteFile(Handle, piece.data(), 1 << 20, done));
        }
    }
    ~TLargeFile() { CloseHandle(Handle); }
    HANDLE Handle;
};

// Bytes that tell a cut or shuffled answer from the whole one.
std::string Numbered(std::size_t size) {
    std::string text;
    for (std::size_t i = 0; text.size() < size; ++i)
        text += std::to_string(i) + ",";
    text.resize(size);
    return text;
}

TEST(ServerClose, AnAnswerArrivesWholeAfterARequestWithBytesNobodyReads) {
    const std::string body = Numbered(4 << 20);
    std::atomic<bool> freed{false};
    TTestServer server([&](TIdPeerThread*, TIdHTTPRequestInfo&, TIdHTTPResponseInfo& rs) {
        rs.ContentType = "text/plain";
        rs.SetBodyStream(std::make_unique<TWatchedBody>(body, INVALID_HANDLE_VALUE, freed));
    });
    // More than fills the receive buffers: a pipelining client, or a body the server ignores.
    for (const std::size_t extra : {std::size_t{100 << 10} + 1, std::size_t{2} << 20}) {
        SCOPED_TRACE(extra);
        const TSocket socket = ConnectTo(server.Port());
        ASSERT_NE(kInvalidSocket, socket);
        std::thread sender([&] {
            SendAll(socket,
                    "GET /big HTTP/1.1\r\nHost: localhost\r\n\r\n" + std::string(extra, 'x'));
        });
        const std::string reply = ReadUntilClose(socket, 10000);
        sender.join();
        SocketClose(socket);
        const std::size_t head = reply.find("\r\n\r\n");
        ASSERT_NE(std::string::npos, head) << reply.substr(0, 200);
        EXPECT_EQ(0u, reply.find("HTTP/1.1 200 OK\r\n"));
        EXPECT_EQ(body.size(), reply.size() - head - 4);
        EXPECT_TRUE(reply.compare(head + 4, std::string::npos, body) == 0);
    }
}

// The answer of the tests below: the body, under 404 for /missing (after which even a keep-alive
// server ends the connection).
THandler AnswerWith(const std::string& body) {
    return [&body](TIdPeerThread*, TIdHTTPRequestInfo& rq, TIdHTTPResponseInfo& rs) {
        if (rq.Path == "/missing")
            rs.SetStatusCode(404);
        rs.ContentType = "text/plain";
        rs.BodyText = body;
    };
}

// Every way the server ends a connection after an answer whose request it read whole.
struct TClosingCase {
    const char* What;
    bool KeepAlive; // the server's
    const char* Request;
};
const TClosingCase kClosingCases[] = {
    {"a client that asks for the close", false,
     "GET /a HTTP/1.1\r\nHost: localhost\r\nConnection: close\r\n\r\n"},
    {"a client that would keep the connection", false,
     "GET /a HTTP/1.1\r\nHost: localhost\r\nConnection: keep-alive\r\n\r\n"},
    {"an HTTP/1.0 client", false, "GET /a HTTP/1.0\r\n\r\n"},
    {"a request with a body read whole", false,
     "POST /a HTTP/1.1\r\nHost: localhost\r\nContent-Length: 5\r\n\r\nhello"},
    {"a keep-alive server after a 404", true, "GET /missing HTTP/1.1\r\nHost: localhost\r\n\r\n"},
};

// The reply holds a head that announces the close and then exactly body.
void ExpectWholeClosingAnswer(const std::string& reply, const std::string& body) {
    const std::size_t head = reply.find("\r\n\r\n");
    ASSERT_NE(std::string::npos, head) << reply.substr(0, 200);
    EXPECT_NE(std::string::npos, reply.substr(0, head).find("Connection: close"));
    EXPECT_EQ(body.size(), reply.size() - head - 4);
    EXPECT_TRUE(reply.compare(head + 4, std::string::npos, body) == 0);
}

// A drain far longer than any bounded wait of these tests: a thread that ends while its client
// keeps the connection open did not drain.
constexpr int kEndlessDrain = 600000;

TEST(ServerClose, AClientWithNothingUnreadGetsItsWholeAnswerAndIsNotWaitedFor) {
    const std::string body = Numbered(256 << 10);
    std::atomic<int> ended{0};
    TTestServer server(AnswerWith(body));
    for (const TClosingCase& c : kClosingCases) {
        SCOPED_TRACE(c.What);
        server.Reconfigure([&](TIdHTTPServer& s) {
            s.KeepAlive = c.KeepAlive;
            s.OnConnect = [](TIdPeerThread* thread) {
                thread->Connection()->CloseDrainTime = kEndlessDrain;
            };
            s.OnDisconnect = [&](TIdPeerThread*) { ++ended; };
        });
        const int before = ended;
        const TSocket socket = ConnectTo(server.Port());
        ASSERT_NE(kInvalidSocket, socket);
        SendAll(socket, c.Request);
        ExpectWholeClosingAnswer(ReadUntilClose(socket, 10000), body);
        // The client still holds its end open: the server's thread is done all the same.
        EXPECT_TRUE(WaitUntil([&] { return ended > before; }, "the connection's end"));
        SocketClose(socket);
    }
}

TEST(ServerClose, BytesThatArriveWhileTheAnswerIsMadeAreDrainedNotCutInto) {
    // More bytes arrive after the request was read whole, while its answer is being made: they
    // lie unread in the socket when the connection ends, and closing over them would reset the
    // connection and drop what of the answer the client had not taken yet.
    const std::string body = Numbered(4 << 20);
    std::atomic<bool> inside{false};
    std::atomic<bool> go{false};
    const THandler answer = AnswerWith(body);
    TTestServer server([&](TIdPeerThread* thread, TIdHTTPRequestInfo& rq, TIdHTTPResponseInfo& rs) {
        inside = true;
        WaitUntil([&] { return go.load(); }, "the client's further bytes");
        answer(thread, rq, rs);
    });
    for (const TClosingCase& c : kClosingCases) {
        SCOPED_TRACE(c.What);
        server.Reconfigure([&](TIdHTTPServer& s) { s.KeepAlive = c.KeepAlive; });
        inside = false;
        go = false;
        const TSocket socket = ConnectTo(server.Port());
        ASSERT_NE(kInvalidSocket, socket);
        SendAll(socket, c.Request);
        ASSERT_TRUE(WaitUntil([&] { return inside.load(); }, "the request in its handler"));
        SendAll(socket, "GET /b HTTP/1.1\r\nHost: localhost\r\n\r\n");
        go = true;
        const std::string reply = ReadUntilClose(socket, 10000);
        SocketClose(socket);
        ExpectWholeClosingAnswer(reply, body);
    }
}

TEST(ServerClose, AClientThatTakesNoByteIsGivenUpAfterTheSendTimeOut) {
    constexpr int kSendTimeout = 300;
    TLargeFile file;
    for (const bool fromFile : {false, true}) {
        SCOPED_TRACE(fromFile ? "body in a file" : "body in memory");
        std::atomic<bool> freed{false};
        std::atomic<bool> ended{false};
        TTestServer server(
            [&](TIdPeerThread*, TIdHTTPRequestInfo&, TIdHTTPResponseInfo& rs) {
                rs.ContentType = "text/plain";
                rs.SetBodyStream(std::make_unique<TWatchedBody>(
                    fromFile ? std::string() : std::string(TWatchedBody::kFileSize, 'M'),
                    fromFile ? file.Handle : INVALID_HANDLE_VALUE, freed));
            },
            50000, IdLimits::kDefaultListenQueue, kSendTimeout);
        server.Server().OnDisconnect = [&](TIdPeerThread*) { ended = true; };
        const TSocket socket = ConnectTo(server.Port());
        ASSERT_NE(kInvalidSocket, socket);
        // The request, and then not one byte read: the answer fills the buffers and stalls.
        SendAll(socket, "GET /big HTTP/1.1\r\nHost: localhost\r\n\r\n");
        const Clock::time_point start = Clock::now();
        // The client never reads: the answer ends only through the send time-out.
        EXPECT_TRUE(WaitUntil([&] { return freed && ended; }, "the stalled answer's end"));
        // Not before the time-out.
        EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(kSendTimeout));
        SocketClose(socket);
    }
}

} // namespace
