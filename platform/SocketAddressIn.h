// An IPv4 socket address made from and read into the text form of Sockets.h: the same calls with
// Winsock and with POSIX sockets, so one definition serves both socket sources.
#pragma once

#include "platform/Sockets.h"

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#endif

#include <cstdint>
#include <string>

// Fills address for ip (any local address when empty) and port; false when ip is not an IPv4
// address in dotted form.
inline bool MakeAddress(const std::string& ip, int port, sockaddr_in& address) {
    address = {};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    if (ip.empty()) {
        address.sin_addr.s_addr = htonl(INADDR_ANY);
        return true;
    }
    return inet_pton(AF_INET, ip.c_str(), &address.sin_addr) == 1;
}

inline void ReadAddress(const sockaddr_in& address, TSocketAddress& out) {
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &address.sin_addr, text, sizeof text);
    out.IP = text;
    out.Port = ntohs(address.sin_port);
}
