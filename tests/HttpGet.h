// One GET over HTTP for tests that talk to a running server (no test framework needed).
#pragma once

#include "platform/Sockets.h"

#include <cstdint>
#include <string>

// One GET over a new connection; the whole answer as the server sent it.
inline std::string HttpGet(int port, const std::string& target) {
    TSystemSocket s;
    s.Attach(SocketAllocate());
    std::string answer;
    if (SocketConnect(s.Handle(), "127.0.0.1", port) == 0) {
        const std::string request = "GET " + target + " HTTP/1.0\r\n\r\n";
        if (SocketSend(s.Handle(), request.data(), static_cast<std::int64_t>(request.size())) ==
            static_cast<std::int64_t>(request.size())) {
            char buffer[65536];
            for (std::int64_t n; (n = SocketReceive(s.Handle(), buffer, sizeof buffer)) > 0;)
                answer.append(buffer, static_cast<std::size_t>(n));
        }
    }
    return answer;
}
