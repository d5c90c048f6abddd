// The server component under load for bench/http/run.sh: answers /small with a 2 KB body and
// /large with a 50 MB body, both held in memory, on 127.0.0.1. Prints the port, then serves until
// its standard input closes.
//
//   http_bench_server [--port N] [--stack-kib N] [--listen-queue N]
#include "http/IdHTTPServer.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

int main(int argc, char** argv) {
    int port = 0;
    std::size_t stackKiB = IdLimits::kPeerThreadStackSize / 1024;
    int listenQueue = 511; // nginx's default backlog on Linux, so both queue the same bursts
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        const long value = std::strtol(argv[i + 1], nullptr, 10);
        if (option == "--port")
            port = static_cast<int>(value);
        else if (option == "--stack-kib")
            stackKiB = static_cast<std::size_t>(value);
        else if (option == "--listen-queue")
            listenQueue = static_cast<int>(value);
        else {
            std::fprintf(stderr, "unknown option %s\n", option.c_str());
            return 2;
        }
    }
    const std::string small(2048, 's');
    const std::string large(50 * 1024 * 1024, 'L');

    TIdHTTPServer server;
    TIdSocketHandle& binding = server.Bindings.Add();
    binding.IP = "127.0.0.1";
    binding.Port = port;
    server.ServerSoftware = "Zuvrana Browser";
    server.TerminateWaitTime = 50000;
    server.ListenQueue = listenQueue;
    server.ThreadStackSize = stackKiB * 1024;
    server.OnCommandGet = [&](TIdPeerThread*, TIdHTTPRequestInfo& request,
                              TIdHTTPResponseInfo& response) {
        response.ContentType = "application/octet-stream";
        if (request.Path == "/large") {
            response.SetBodyStream(std::make_unique<TBytesViewStream>(large));
        } else {
            // A small answer is built per request, as the application builds its answers.
            auto stream = std::make_unique<TMemoryStream>();
            stream->WriteString(small);
            response.SetBodyStream(std::move(stream));
        }
    };
    try {
        server.SetActive(true);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    std::printf("%d\n", server.Bindings[0].Port);
    std::fflush(stdout);
    std::string line;
    while (std::getline(std::cin, line)) {
    }
    server.SetActive(false);
    return 0;
}
