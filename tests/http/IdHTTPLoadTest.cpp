// Load and faults on loopback: many short connections leave no thread or descriptor behind, idle
// clients do not block others or deactivation, and clients that reset end only their own
// connection. Bounded in count and time.
#include "IdHTTPServer.h"

#include "HttpTestSupport.h"
#include "Sockets.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

using namespace std::chrono_literals;

constexpr int kConnections = 20000;
constexpr int kClientThreads = 4;
constexpr int kIdleClients = 200;
const std::string kLargeBody(4 << 20, 'L');

void Handler(TIdPeerThread*, TIdHTTPRequestInfo& rq, TIdHTTPResponseInfo& rs) {
    rs.ContentType = "text/plain";
    if (rq.Path == "/large")
        rs.SetBodyStream(std::make_unique<TStringStream>(kLargeBody));
    else
        rs.BodyText = "ok " + rq.Path;
}

// Waits until the process is back to the given counts (threads end and are joined a little after
// their clients see the close).
bool SettlesTo(int threads, int descriptors) {
    for (int i = 0; i < 500; ++i) {
        if (ThreadCount() == threads && DescriptorCount() == descriptors)
            return true;
        std::this_thread::sleep_for(10ms);
    }
    return false;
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
    std::vector<int> idle;
    for (int i = 0; i < kIdleClients; ++i) {
        const int socket = ConnectTo(port);
        ASSERT_GE(socket, 0);
        idle.push_back(socket);
    }
    for (int i = 0; i < 100; ++i)
        ASSERT_NE(std::string::npos, Exchange(port, "GET /busy HTTP/1.1\r\n\r\n").find("ok /busy"));
    for (int i = 0; i < 400 && server->Server().PeerThreadCount() != idle.size(); ++i)
        std::this_thread::sleep_for(5ms);
    EXPECT_EQ(idle.size(), server->Server().PeerThreadCount());
    const auto start = std::chrono::steady_clock::now();
    server->Server().SetActive(false);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_LT(took, 1s) << std::chrono::duration_cast<std::chrono::milliseconds>(took).count()
                        << " ms";
    EXPECT_EQ(0u, server->Server().PeerThreadCount());
    for (int socket : idle)
        SocketClose(socket);
}

TEST(Load, ResetsEndOnlyTheirOwnConnection) {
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
        int socket = ConnectTo(server.Port());
        SendAll(socket, "GET /half");
        ResetClose(socket);
        // Mid-response: a large answer, a few bytes read, then a reset.
        socket = ConnectTo(server.Port());
        SendAll(socket, "GET /large HTTP/1.1\r\n\r\n");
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
    EXPECT_TRUE(SettlesTo(threads, descriptors))
        << "threads " << ThreadCount() << " (was " << threads << "), descriptors "
        << DescriptorCount() << " (was " << descriptors << ")";
}

} // namespace
