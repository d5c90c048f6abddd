// Load and faults on loopback: many short connections leave no thread or descriptor behind, idle
// clients do not block others or deactivation, and clients that reset end only their own
// connection. Bounded in count and time.
#include "http/IdHTTPServer.h"
#include "http/IdLimits.h"

#include "platform/FileApi.h"
#include "platform/Sockets.h"
#include "tests/WaitUntil.h"
#include "tests/http/HttpTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

namespace {

using namespace std::chrono_literals;

constexpr int kConnections = 20000;
constexpr int kClientThreads = 4;
constexpr int kIdleClients = 200;
const std::string kLargeBody(4 << 20, 'L');

// A large answer whose bytes lie in a file after a prefix in memory, so that the connection sends
// the file part from the file (sendfile). Only the first piece of it, which joins the head and
// the prefix in one send, may be read through a buffer.
class TFileBody : public TStream {
public:
    static constexpr std::string_view kPrefix = "prefix in memory|";
    explicit TFileBody(HANDLE file) : File_(file) {}
    std::int64_t Read(void* buffer, std::int64_t count) override {
        const auto prefix = static_cast<std::int64_t>(kPrefix.size());
        std::int64_t n = std::min(count, prefix - Pos_);
        if (n > 0) {
            std::memcpy(buffer, kPrefix.data() + Pos_, static_cast<std::size_t>(n));
        } else if (!ReadFileAt(File_, buffer, count, Pos_ - prefix, n)) {
            ADD_FAILURE() << "the file could not be read";
            return 0;
        } else if ((FileBytesRead_ += n) > IdLimits::kGatherSize) {
            ADD_FAILURE() << "read instead of sent in place";
        }
        Pos_ += n;
        return n;
    }
    std::int64_t Write(const void*, std::int64_t) override { return 0; }
    std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override {
        return Pos_ = SeekedPosition(offset, origin, Pos_, Size());
    }
    std::int64_t Size() override {
        return static_cast<std::int64_t>(kPrefix.size() + kLargeBody.size());
    }
    TStreamSpan SpanAt(std::int64_t position) override {
        const auto prefix = static_cast<std::int64_t>(kPrefix.size());
        if (position < prefix)
            return {kPrefix.data() + position, -1, 0, prefix - position};
        return {nullptr, File_, position - prefix, Size() - position};
    }

private:
    HANDLE File_;
    std::int64_t Pos_ = 0;
    std::int64_t FileBytesRead_ = 0;
};

// The large body as a file, open for the whole test program.
HANDLE LargeBodyFile() {
    static const HANDLE file = [] {
        const std::string path = ::testing::TempDir() + "http_load_large_body";
        const HANDLE out = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ,
                                       CREATE_ALWAYS, 0);
        std::int64_t done = 0;
        EXPECT_TRUE(
            WriteFile(out, kLargeBody.data(), static_cast<std::int64_t>(kLargeBody.size()), done));
        return out;
    }();
    return file;
}

void Handler(TIdPeerThread*, TIdHTTPRequestInfo& rq, TIdHTTPResponseInfo& rs) {
    rs.ContentType = "text/plain";
    if (rq.Path == "/large")
        rs.SetBodyStream(std::make_unique<TStringStream>(kLargeBody));
    else if (rq.Path == "/file")
        rs.SetBodyStream(std::make_unique<TFileBody>(LargeBodyFile()));
    else
        rs.BodyText = "ok " + rq.Path;
}

// Waits until the process is back to the given counts (threads end and are joined a little after
// their clients see the close).
bool SettlesTo(int threads, int descriptors) {
    return WaitUntil([&] { return ThreadCount() == threads && DescriptorCount() == descriptors; },
                     "the thread and descriptor counts");
}

TEST(Load, ManyConnectionsLeaveNothingBehind) {
    TTestServer server(Handler);
    const int threads = ThreadCount();
    const int descriptors = DescriptorCount();
    std::atomic<int> good{0};
    std::vector<std::thread> clients;
    for (int t = 0; t < kClientThreads; ++t)
        clients.emplace_back([&, t] {
            for (int i = t; i < kConnections; i += kClientThreads) {
                const std::string path = "/n" + std::to_string(i);
                const std::string reply =
                    Exchange(server.Port(), "GET " + path + " HTTP/1.1\r\n\r\n");
                if (reply.size() > 3 + path.size() &&
                    reply.compare(reply.size() - path.size() - 3, std::string::npos,
                                  "ok " + path) == 0)
                    ++good;
            }
        });
    for (auto& client : clients)
        client.join();
    EXPECT_EQ(kConnections, good.load());
    EXPECT_TRUE(SettlesTo(threads, descriptors))
        << "threads " << ThreadCount() << " (was " << threads << "), descriptors "
        << DescriptorCount() << " (was " << descriptors << ")";
}

TEST(Load, IdleClientsDoNotBlockOthersOrDeactivation) {
    // 200 connects in a burst overflow a backlog of 15: Linux then drops SYNs and the clients
    // retry a second later. The backlog is raised so that the test measures the server, not that.
    auto server = std::make_unique<TTestServer>(Handler, 50000, 256);
    const int port = server->Port();
    std::vector<TSocket> idle;
    for (int i = 0; i < kIdleClients; ++i) {
        const TSocket socket = ConnectTo(port);
        ASSERT_NE(kInvalidSocket, socket);
        idle.push_back(socket);
    }
    for (int i = 0; i < 100; ++i)
        ASSERT_NE(std::string::npos, Exchange(port, "GET /busy HTTP/1.1\r\n\r\n").find("ok /busy"));
    ASSERT_TRUE(WaitUntil([&] { return server->Server().PeerThreadCount() == idle.size(); },
                          "a thread for each idle client"));
    // The clients never close: only waking their connections lets deactivation succeed.
    EXPECT_NO_THROW(server->Server().SetActive(false));
    EXPECT_EQ(0u, server->Server().PeerThreadCount());
    for (const TSocket socket : idle)
        SocketClose(socket);
}

TEST(Load, ResetsEndOnlyTheirOwnConnection) {
    LargeBodyFile(); // opened before the descriptors are counted
    TTestServer server(Handler);
    const int threads = ThreadCount();
    const int descriptors = DescriptorCount();
    std::atomic<bool> stop{false};
    std::atomic<int> served{0}, failed{0};
    std::thread steady([&] {
        while (!stop) {
            if (Exchange(server.Port(), "GET /steady HTTP/1.1\r\n\r\n").find("ok /steady") !=
                std::string::npos)
                ++served;
            else
                ++failed;
        }
    });
    for (int i = 0; i < 100; ++i) {
        // Mid-request: part of a request line, then a reset.
        TSocket socket = ConnectTo(server.Port());
        SendAll(socket, "GET /half");
        ResetClose(socket);
        // Mid-response: a large answer (from memory or from a file), a few bytes read, then a
        // reset.
        socket = ConnectTo(server.Port());
        SendAll(socket, i % 2 ? "GET /large HTTP/1.1\r\n\r\n" : "GET /file HTTP/1.1\r\n\r\n");
        char buffer[1024];
        SocketWaitReadable(socket, 5000);
        SocketReceive(socket, buffer, sizeof buffer);
        ResetClose(socket);
    }
    stop = true;
    steady.join();
    EXPECT_GT(served.load(), 0);
    EXPECT_EQ(0, failed.load());
    const std::string whole = Exchange(server.Port(), "GET /large HTTP/1.1\r\n\r\n");
    EXPECT_EQ(kLargeBody.size(), whole.size() - whole.find("\r\n\r\n") - 4);
    const std::string file = Exchange(server.Port(), "GET /file HTTP/1.1\r\n\r\n");
    EXPECT_TRUE(file.substr(file.find("\r\n\r\n") + 4) ==
                std::string(TFileBody::kPrefix) + kLargeBody)
        << "the body from a file differs";
    EXPECT_TRUE(SettlesTo(threads, descriptors))
        << "threads " << ThreadCount() << " (was " << threads << "), descriptors "
        << DescriptorCount() << " (was " << descriptors << ")";
}

// At most kPeerThreadPoolSize threads wait in accept. Of kPeerThreadPoolSize + 1 connections
// served at once, kPeerThreadPoolSize threads wait afterwards, the others end and are joined.
TEST(Load, AtMostThePoolSizeOfThreadsWait) {
    constexpr std::size_t kBusy = IdLimits::kPeerThreadPoolSize + 1;
    const int threadsBefore = ThreadCount();
    TRequestGate gate;
    TTestServer server(gate.Handler(), 50000, 256);
    // No waiting thread ends on its own during the test.
    server.Reconfigure([](TIdHTTPServer& s) { s.ThreadMgr().IdleMs = 600000; });
    TIdThreadMgr& manager = server.Server().ThreadMgr();
    EXPECT_EQ(kBusy, gate.ServeAtOnce(server.Port(), kBusy));
    // The one thread past the pool has ended (its system thread is gone), but is still held:
    // a thread that ends is joined by the next one that ends or goes to wait.
    EXPECT_TRUE(WaitUntil(
        [&] {
            return manager.ServingCount() == 0 &&
                   manager.WaitingCount() == IdLimits::kPeerThreadPoolSize &&
                   ThreadCount() == threadsBefore + static_cast<int>(IdLimits::kPeerThreadPoolSize);
        },
        "the pool's threads waiting, the one past it ended"))
        << "waiting " << manager.WaitingCount() << ", threads " << ThreadCount() - threadsBefore;
    EXPECT_GE(manager.ThreadCount(), kBusy) << "the last thread to end is held until the next";
    // The next connection's thread joins the ended one before it waits again.
    EXPECT_NE(std::string::npos, Exchange(server.Port(), "GET / HTTP/1.1\r\n\r\n").find("ok"));
    EXPECT_TRUE(WaitUntil(
        [&] {
            return manager.ServingCount() == 0 &&
                   manager.WaitingCount() == IdLimits::kPeerThreadPoolSize &&
                   manager.ThreadCount() == IdLimits::kPeerThreadPoolSize &&
                   ThreadCount() == threadsBefore + static_cast<int>(IdLimits::kPeerThreadPoolSize);
        },
        "the threads past the pool joined"))
        << "waiting " << manager.WaitingCount() << ", held " << manager.ThreadCount()
        << ", threads " << ThreadCount() - threadsBefore;
    EXPECT_EQ(1u, manager.AcceptorCount());
}

} // namespace
