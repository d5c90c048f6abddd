// The server on real sockets on 127.0.0.1: raw requests, curl, Python's http.client, binding,
// connection limits and deactivation.
#include "http/IdHTTPServer.h"

#include "platform/Sockets.h"
#include "tests/ExpectThrow.h"
#include "tests/WaitUntil.h"
#include "tests/http/HttpTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <thread>

namespace {

using namespace std::chrono_literals;

// Echoes what it saw as a small text answer.
void EchoHandler(TIdPeerThread* thread, TIdHTTPRequestInfo& rq, TIdHTTPResponseInfo& rs) {
    rs.ContentType = "text/plain";
    std::string text =
        rq.Method + " " + rq.Path + " " + rq.ProtocolVersion + " peer=" + rq.PeerAddress;
    for (const auto& p : rq.QueryParams)
        text += "\nparam " + p;
    if (!rq.FormText.empty())
        text += "\nbody " + rq.FormText;
    if (thread && thread->Connection())
        text += "\nthread ok";
    rs.BodyText = text;
}

class ServerTest : public ::testing::Test {
protected:
    TTestServer Server{EchoHandler};
};

TEST_F(ServerTest, BindingReportsTheChosenPort) {
    EXPECT_TRUE(Server.Server().Active());
    EXPECT_NE(0, Server.Port());
    EXPECT_EQ("127.0.0.1", Server.Server().Bindings[0].IP);
    EXPECT_EQ(1u, Server.Server().ListenerCount());
}

TEST_F(ServerTest, RawRequests) {
    const std::string reply =
        Exchange(Server.Port(), "GET /a%20b?x=1&y=2 HTTP/1.1\r\nHost: h\r\n\r\n");
    EXPECT_EQ(
        "HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Type: text/plain\r\nContent-Length: 62\r\n"
        "Server: Zuvrana Browser\r\n\r\nGET /a b HTTP/1.1 peer=127.0.0.1\nparam x=1\nparam "
        "y=2\nthread ok",
        reply);
    // The request line may arrive a byte at a time.
    const TSocket socket = ConnectTo(Server.Port());
    for (char c : std::string("GET /slow HTTP/1.0\n\n")) {
        SendAll(socket, std::string(1, c));
        std::this_thread::sleep_for(1ms);
    }
    EXPECT_NE(std::string::npos, ReadUntilClose(socket).find("GET /slow HTTP/1.0"));
    SocketClose(socket);
    // Methods that get no reply, and requests that end the connection without one.
    for (const char* request : {"PUT /x HTTP/1.1\r\n\r\n", "GET\r\n\r\n",
                                "GET / HTTP/1.1\r\nAuthorization: NTLM x\r\n\r\n"}) {
        SCOPED_TRACE(request);
        EXPECT_EQ("", Exchange(Server.Port(), request));
    }
    // A POST without Content-Length reads to the half-close; the answer cannot follow.
    EXPECT_EQ("", Exchange(Server.Port(), "POST /p HTTP/1.1\r\n\r\nabc", true));
}

TEST_F(ServerTest, Curl) {
    if (!CommandRuns("curl --version"))
        GTEST_SKIP() << "no curl to run here (under Wine the end-to-end test uses the host's)";
    const std::string base = "curl -s -S --max-time 10 -D - ";
    const std::string url =
        "'http://127.0.0.1:" + std::to_string(Server.Port()) + "/path%20x?a=1&b=%26'";
    const std::pair<const char*, const char*> versions[] = {{"--http1.1", "HTTP/1.1"},
                                                            {"--http1.0", "HTTP/1.0"}};
    for (const auto& [flag, version] : versions) {
        SCOPED_TRACE(flag);
        int rc = -1;
        const std::string out = RunCommand(base + flag + " " + url, &rc);
        EXPECT_EQ(0, rc);
        EXPECT_EQ(0u, out.find("HTTP/1.1 200 OK\r\n"));
        EXPECT_NE(std::string::npos, out.find("\r\nServer: Zuvrana Browser\r\n"));
        EXPECT_NE(std::string::npos, out.find("GET /path x " + std::string(version)));
        EXPECT_NE(std::string::npos, out.find("param a=1\nparam b=&"));
    }
    int rc = -1;
    const std::string post = RunCommand(base + "--data-binary 'k=v&w' " + url, &rc);
    EXPECT_EQ(0, rc);
    EXPECT_NE(std::string::npos, post.find("POST /path x"));
    // curl sends the form type: form and query are joined by CR LF and split only at "&".
    EXPECT_NE(std::string::npos, post.find("param k=v\nparam w\r\na=1\nparam b=&"));
    EXPECT_NE(std::string::npos, post.find("body k=v&w"));
    const std::string head = RunCommand(base + "-I " + url, &rc);
    EXPECT_EQ(0u, head.find("HTTP/1.1 200 OK\r\n"));
    EXPECT_NE(std::string::npos, head.find("Content-Length: "));
}

TEST_F(ServerTest, PythonHttpClient) {
    if (!CommandRuns("python3 --version"))
        GTEST_SKIP() << "no python3 to run here";
    const std::string script = R"PY(
import http.client, sys
port = int(sys.argv[1])
c = http.client.HTTPConnection('127.0.0.1', port, timeout=10)
c.request('GET', '/py?q=%C3%A9')
r = c.getresponse()
body = r.read()
print(r.status, r.reason, r.getheader('Connection'), r.getheader('Content-Type'), int(r.getheader('Content-Length')) == len(body))
print(body.decode('latin-1').splitlines()[0])
print(r.getheader('Server'))
names = [k for k, v in r.getheaders()]
print(','.join(names))
c.close()
c = http.client.HTTPConnection('127.0.0.1', port, timeout=10)
c.request('POST', '/form', body='x=1', headers={'Content-Type': 'application/x-www-form-urlencoded'})
r = c.getresponse()
print(r.read().decode('latin-1').replace('\r', '|').replace('\n', '/'))
)PY";
    const std::string path = ::testing::TempDir() + "http_client_test.py";
    std::ofstream(path) << script;
    int rc = -1;
    const std::string out =
        RunCommand("python3 " + path + " " + std::to_string(Server.Port()), &rc);
    EXPECT_EQ(0, rc) << out;
    EXPECT_EQ("200 OK close text/plain True\n"
              "GET /py HTTP/1.1 peer=127.0.0.1\n"
              "Zuvrana Browser\n"
              "Connection,Content-Type,Content-Length,Server\n"
              "POST /form HTTP/1.1 peer=127.0.0.1/param x=1/body x=1/thread ok\n",
              out);
}

// Activates server and expects the error class E with message.
template <class E> void ExpectActivationError(TIdHTTPServer& server, const std::string& message) {
    ExpectThrowMessage<E>([&] { server.SetActive(true); }, message);
}

TEST(ServerBinding, BindErrorsLeaveNothingListening) {
    TTestServer first(EchoHandler);
    const int busy = first.Port();
    const std::string busyText = std::to_string(busy);
    struct TBinding {
        std::string IP;
        int Port;
        int ClientPortMin = 0;
        int ClientPortMax = 0;
    };
    struct Case {
        const char* Name;
        std::vector<TBinding> Bindings;
        void (*Expect)(TIdHTTPServer&, const std::string&);
        std::string Message;
    } cases[] = {
        {"the port is in use",
         {{"127.0.0.1", busy}},
         ExpectActivationError<EIdCouldNotBindSocket>,
         "Could not bind socket. Address and port are already in use."},
        {"the second of two bindings fails: the first must not go on listening",
         {{"127.0.0.1", 0}, {"127.0.0.1", busy}},
         ExpectActivationError<EIdCouldNotBindSocket>,
         "Could not bind socket. Address and port are already in use."},
        {"a range whose ends are swapped",
         {{"127.0.0.1", 0, 50010, 50000}},
         ExpectActivationError<EIdInvalidPortRange>,
         "Invalid Port Range (50010 - 50000)"},
        {"a range whose only port is in use",
         {{"127.0.0.1", 0, busy, busy}},
         ExpectActivationError<EIdCanNotBindPortInRange>,
         "Can not bind in port range (" + busyText + " - " + busyText + ")"},
        {"an address that is not local",
         {{"192.0.2.1", 0}},
         ExpectActivationError<EIdSocketError>,
         "Socket Error # 10049\r\nCannot assign requested address."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TIdHTTPServer server;
        for (const TBinding& b : c.Bindings) {
            TIdSocketHandle& binding = server.Bindings.Add();
            binding.IP = b.IP;
            binding.Port = b.Port;
            binding.ClientPortMin = b.ClientPortMin;
            binding.ClientPortMax = b.ClientPortMax;
        }
        c.Expect(server, c.Message);
        EXPECT_FALSE(server.Active());
        EXPECT_EQ(0u, server.ListenerCount());
        for (std::size_t i = 0; i < server.Bindings.Count(); ++i)
            EXPECT_FALSE(server.Bindings[i].HandleAllocated());
        // The same server binds once its binding asks for any free port.
        server.Bindings.Clear();
        TIdSocketHandle& free = server.Bindings.Add();
        free.IP = "127.0.0.1";
        free.Port = 0;
        server.SetActive(true);
        EXPECT_TRUE(server.Active());
        EXPECT_NE(0, server.Bindings[0].Port);
        server.SetActive(false);
    }

    TIdHTTPServer defaults;
    EXPECT_EQ(80, defaults.Bindings.Add().Port); // an added binding starts with the default port
}

TEST(ServerLimits, MaxConnectionsRefusesWithoutBytes) {
    TTestServer server(EchoHandler);
    server.Server().MaxConnections = 1;
    const TSocket idle = ConnectTo(server.Port());
    SendAll(idle, "GET /held"); // an unfinished request keeps the one slot busy
    ASSERT_TRUE(WaitUntil([&] { return server.Server().PeerThreadCount() == 1; }, "the held slot"));
    EXPECT_EQ("", Exchange(server.Port(), "GET / HTTP/1.1\r\n\r\n"));
    SendAll(idle, " HTTP/1.1\r\n\r\n");
    EXPECT_NE(std::string::npos, ReadUntilClose(idle).find("GET /held"));
    SocketClose(idle);
}

TEST(ServerEvents, ConnectDisconnectAndExceptions) {
    std::mutex lock;
    std::vector<std::string> events;
    TTestServer server(EchoHandler);
    auto& s = server.Server();
    s.OnConnect = [&](TIdPeerThread*) {
        std::lock_guard g(lock);
        events.push_back("connect");
    };
    s.OnDisconnect = [&](TIdPeerThread*) {
        std::lock_guard g(lock);
        events.push_back("disconnect");
    };
    s.OnException = [&](TIdPeerThread*, const std::exception& e) {
        std::lock_guard g(lock);
        events.push_back(e.what());
    };
    // The two connections run on threads of their own: the second starts only after the first
    // has ended, so that the events come in one order.
    const auto waitFor = [&](std::size_t count) {
        return WaitUntil(
            [&] {
                std::lock_guard g(lock);
                return events.size() >= count;
            },
            std::to_string(count) + " events");
    };
    Exchange(server.Port(), "GET / HTTP/1.1\r\n\r\n");
    ASSERT_TRUE(waitFor(2));
    Exchange(server.Port(), "", true);
    ASSERT_TRUE(waitFor(5));
    std::lock_guard g(lock);
    EXPECT_EQ((std::vector<std::string>{"connect", "disconnect", "connect",
                                        "Connection Closed Gracefully.", "disconnect"}),
              events);
}

// Threads accept for themselves and serve again: of connections made one after another, a
// thread serves several. When no connection comes, the spare threads end after the accept
// time-out and are joined; one stays waiting and answers the next.
TEST(ServerThreads, ThreadsServeAgainAndTheSpareOnesEndWhenIdle) {
    constexpr int kConnections = 20;
    std::atomic<int> mostByOneThread{0};
    TTestServer server([&](TIdPeerThread*, TIdHTTPRequestInfo&, TIdHTTPResponseInfo& rs) {
        static thread_local int served = 0; // fresh in every new thread
        const int mine = ++served;
        for (int most = mostByOneThread; mine > most;)
            mostByOneThread.compare_exchange_weak(most, mine);
        rs.BodyText = "ok";
    });
    TIdThreadMgr& manager = server.Server().ThreadMgr();
    const int threads = ThreadCount(); // the waiting thread among them
    EXPECT_EQ(1u, server.Server().ListenerCount());
    EXPECT_EQ(1u, manager.WaitingCount());
    for (int i = 0; i < kConnections; ++i)
        EXPECT_NE(std::string::npos, Exchange(server.Port(), "GET / HTTP/1.1\r\n\r\n").find("ok"));
    EXPECT_GE(mostByOneThread, 2);
    ASSERT_TRUE(WaitUntil(
        [&] {
            return manager.ServingCount() == 0 && manager.WaitingCount() == 1 &&
                   manager.ThreadCount() == 1 && ThreadCount() == threads;
        },
        "the spare threads' end"))
        << "waiting " << manager.WaitingCount() << ", held " << manager.ThreadCount();
    EXPECT_EQ(1u, server.Server().ListenerCount());
    EXPECT_NE(std::string::npos, Exchange(server.Port(), "GET / HTTP/1.1\r\n\r\n").find("ok"));
}

// Several threads wait in accept at once. The stop wakes and ends every one of them, and a
// client that keeps connecting while the server stops gets an answer or a close each time, never
// a connection left open without an answer.
TEST(ServerStop, EveryThreadWaitingInAcceptEndsAndNoConnectionHangs) {
    constexpr std::size_t kBusy = 8;
    const int threadsBefore = ThreadCount();
    TRequestGate gate;
    TTestServer server(gate.Handler());
    // No waiting thread ends on its own before the stop.
    server.Reconfigure([](TIdHTTPServer& s) { s.ThreadMgr().IdleMs = 600000; });
    TIdThreadMgr& manager = server.Server().ThreadMgr();
    EXPECT_EQ(kBusy, gate.ServeAtOnce(server.Port(), kBusy));
    // The kBusy threads wait again, beside the one started when the last connection came.
    ASSERT_TRUE(WaitUntil(
        [&] { return manager.ServingCount() == 0 && manager.WaitingCount() == kBusy + 1; },
        "the threads waiting in accept"))
        << "waiting " << manager.WaitingCount();

    std::atomic<bool> stopped{false};
    std::atomic<int> answered{0};
    std::atomic<int> hanging{0};
    std::thread client([&] {
        char buffer[4096];
        while (!stopped) {
            const TSocket socket = ConnectTo(server.Port());
            if (socket == kInvalidSocket)
                continue; // refused: the listening socket is closed
            SendAll(socket, "GET / HTTP/1.1\r\n\r\n");
            std::string reply;
            for (;;) {
                if (SocketWaitReadable(socket, 20000) != 1) {
                    ++hanging;
                    break;
                }
                const auto n = SocketReceive(socket, buffer, sizeof buffer);
                if (n <= 0)
                    break; // closed or reset
                reply.append(buffer, static_cast<std::size_t>(n));
            }
            if (reply.find("ok") != std::string::npos)
                ++answered;
            SocketClose(socket);
        }
    });
    ASSERT_TRUE(WaitUntil([&] { return answered >= 5; }, "the client's answers"));
    EXPECT_NO_THROW(server.Server().SetActive(false));
    stopped = true;
    client.join();
    EXPECT_EQ(0, hanging);
    EXPECT_FALSE(server.Server().Active());
    EXPECT_EQ(0u, manager.WaitingCount());
    EXPECT_EQ(0u, manager.ServingCount());
    EXPECT_EQ(0u, manager.ThreadCount());
    EXPECT_EQ(threadsBefore, ThreadCount());
}

TEST(ServerStop, DeactivationWithIdleClientsAndHandlers) {
    auto server = std::make_unique<TTestServer>(EchoHandler);
    std::vector<TSocket> idle;
    for (int i = 0; i < 20; ++i)
        idle.push_back(ConnectTo(server->Port()));
    ASSERT_TRUE(WaitUntil([&] { return server->Server().PeerThreadCount() == idle.size(); },
                          "a thread for each idle client"));
    // The clients never close: only waking their connections lets deactivation succeed.
    EXPECT_NO_THROW(server->Server().SetActive(false));
    EXPECT_FALSE(server->Server().Active());
    EXPECT_EQ(0u, server->Server().PeerThreadCount());
    for (const TSocket socket : idle) {
        EXPECT_EQ("", ReadUntilClose(socket, 2000)); // closed without a byte
        SocketClose(socket);
    }
    // Activating again works, on a new port.
    server->Server().Bindings[0].Port = 0;
    server->Server().SetActive(true);
    EXPECT_NE(
        std::string::npos,
        Exchange(server->Server().Bindings[0].Port, "GET /again HTTP/1.1\r\n\r\n").find("/again"));
}

TEST(ServerStop, TimeoutLeavesTheServerActiveAndThreadsAreStillJoined) {
    std::mutex lock;
    std::condition_variable cv;
    bool release = false;
    std::atomic<bool> entered{false};
    {
        TTestServer server(
            [&](TIdPeerThread*, TIdHTTPRequestInfo&, TIdHTTPResponseInfo& rs) {
                entered = true;
                std::unique_lock g(lock);
                cv.wait(g, [&] { return release; });
                rs.BodyText = "late";
            },
            300);
        const TSocket client = ConnectTo(server.Port());
        SendAll(client, "GET / HTTP/1.1\r\n\r\n");
        ASSERT_TRUE(WaitUntil([&] { return entered.load(); }, "the handler"));
        ExpectThrowMessage<EIdTerminateThreadTimeout>([&] { server.Server().SetActive(false); },
                                                      "Terminate Thread Timeout");
        EXPECT_TRUE(server.Server().Active());
        EXPECT_TRUE(server.Server().StopTimedOut());
        EXPECT_EQ(0u, server.Server().ListenerCount());
        {
            std::lock_guard g(lock);
            release = true;
        }
        cv.notify_all();
        server.Server().SetActive(false);
        EXPECT_FALSE(server.Server().Active());
        EXPECT_FALSE(server.Server().StopTimedOut());
        SocketClose(client);
    }
    // With a wait below one poll and no connection left, deactivation succeeds.
    TTestServer quick(EchoHandler, IdLimits::kTerminatePollMs - 1);
    EXPECT_NO_THROW(quick.Server().SetActive(false));
    EXPECT_FALSE(quick.Server().Active());
}

// A server destroyed with a request that never ends: one stop times out, then the process ends
// (exit code 0) instead of stopping again and waiting for the thread for ever.
void DestroyWithARequestThatNeverEnds(bool stoppedBefore) {
    // A process still alive long after the one stop is the fault under test.
    std::thread([] {
        std::this_thread::sleep_for(60s);
        std::_Exit(7);
    }).detach();
    static std::atomic<bool> entered{false};
    auto server = std::make_unique<TTestServer>(
        [](TIdPeerThread*, TIdHTTPRequestInfo&, TIdHTTPResponseInfo&) {
            entered = true;
            for (;;)
                std::this_thread::sleep_for(1s);
        },
        250);
    SendAll(ConnectTo(server->Port()), "GET / HTTP/1.1\r\n\r\n");
    if (!WaitUntil([] { return entered.load(); }, "the handler"))
        std::_Exit(5);
    if (stoppedBefore) {
        try {
            server->Server().SetActive(false);
        } catch (const EIdTerminateThreadTimeout& e) {
            std::fprintf(stderr, "%s\n", e.what());
        }
    }
    server.reset();
    std::exit(3); // reached only when the process was let go on
}

TEST(ServerStopDeathTest, DestroyedAfterAStopThatTimedOutTheProcessEnds) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(DestroyWithARequestThatNeverEnds(true), ::testing::ExitedWithCode(0),
                "^Terminate Thread Timeout\n$");
    EXPECT_EXIT(DestroyWithARequestThatNeverEnds(false), ::testing::ExitedWithCode(0), "^$");
}

TEST(ServerStop, DestroyingAnActiveServerJoinsEverything) {
    const int threadsBefore = ThreadCount();
    {
        TTestServer server(EchoHandler);
        const TSocket idle = ConnectTo(server.Port());
        Exchange(server.Port(), "GET / HTTP/1.1\r\n\r\n");
        SocketClose(idle);
    }
    EXPECT_EQ(threadsBefore, ThreadCount());
}

} // namespace
