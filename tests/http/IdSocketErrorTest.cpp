// The message of a failed socket call, made from the code the system itself reports: on Windows
// the code WSAGetLastError gives, on POSIX the Winsock code of errno.
#include "http/IdException.h"
#include "http/IdSocketHandle.h"
#include "platform/Sockets.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// A listening socket on a free port of the loopback address.
struct TListening {
    TListening() {
        Handle.AllocateSocket();
        Handle.IP = "127.0.0.1";
        Handle.Bind();
        Handle.Listen(4);
    }
    TIdSocketHandle Handle;
};

TEST(SocketErrors, EachFailureNamesTheSystemsCodeAndItsText) {
    const struct {
        const char* name;
        std::function<int()> fail; // makes one call fail and returns the code it left
        std::string message;
    } cases[] = {
        {"binding a port another socket listens on",
         [] {
             TListening other;
             TSystemSocket socket;
             socket.Attach(SocketAllocate());
             SocketBind(socket.Handle(), "127.0.0.1", other.Handle.Port);
             return SocketLastError();
         },
         "Socket Error # 10048\r\nAddress already in use."},
        {"binding an address of no local interface",
         [] {
             TSystemSocket socket;
             socket.Attach(SocketAllocate());
             SocketBind(socket.Handle(), "192.0.2.1", 0);
             return SocketLastError();
         },
         "Socket Error # 10049\r\nCannot assign requested address."},
        {"binding a socket twice",
         [] {
             TListening bound;
             SocketBind(bound.Handle.Handle(), "127.0.0.1", 0);
             return SocketLastError();
         },
         "Socket Error # 10022\r\nInvalid argument."},
        {"connecting to a port nobody listens on",
         [] {
             int port = 0;
             {
                 TListening closed;
                 port = closed.Handle.Port;
             }
             TSystemSocket socket;
             socket.Attach(SocketAllocate());
             SocketConnect(socket.Handle(), "127.0.0.1", port);
             return SocketLastError();
         },
         "Socket Error # 10061\r\nConnection refused."},
        {"asking a socket that is not connected for its peer",
         [] {
             TSystemSocket socket;
             socket.Attach(SocketAllocate());
             TSocketAddress peer;
             SocketPeerAddress(socket.Handle(), peer);
             return SocketLastError();
         },
         "Socket Error # 10057\r\nSocket is not connected."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(EIdSocketError(c.fail()).Message(), c.message);
    }
}

} // namespace
