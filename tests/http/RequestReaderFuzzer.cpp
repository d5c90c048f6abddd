// Feeds arbitrary bytes to the request loop through an I/O handler in memory. The first byte
// picks the piece size the input is handed out in and whether connections are kept alive; the
// handler reads every field and answers with a text or a stream, so parsing, dispatch and
// response writing all run. Any outcome is fine except a crash, a leak or a hang.
#include "http/IdHTTPServer.h"
#include "http/IdIOHandlerMemory.h"

#include <cstdint>
#include <string>

namespace {

TIdHTTPServer& Server() {
    static TIdHTTPServer* server = [] {
        auto* s = new TIdHTTPServer();
        s->ServerSoftware = "Zuvrana Browser";
        s->OnCommandGet = [](TIdPeerThread*, TIdHTTPRequestInfo& rq, TIdHTTPResponseInfo& rs) {
            std::string seen = rq.Method + rq.Path + rq.ProtocolVersion + rq.QueryText +
                               rq.RawParams + rq.BasicUser + rq.BasicPassword + rq.Host +
                               rq.UserAgent;
            for (const auto& p : rq.QueryParams)
                seen += p;
            for (const auto& c : rq.RequestCookies)
                seen += c.Name + c.Value;
            if (rq.Path.size() % 3 == 0) {
                rs.SetBodyStream(std::make_unique<TStringStream>(seen));
            } else {
                rs.BodyText = seen;
                rs.ContentType = rq.ContentType;
            }
            if (rq.Path == "/throw")
                throw Exception("boom");
            if (rq.Path == "/404")
                rs.SetStatusCode(404);
        };
        return s;
    }();
    return *server;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    TIdHTTPServer& server = Server();
    server.KeepAlive = (data[0] & 0x80) != 0;
    const std::size_t piece = data[0] & 0x0F;
    TIdIOHandlerMemory handler(std::string(reinterpret_cast<const char*>(data) + 1, size - 1),
                               piece);
    TIdTCPConnection connection;
    connection.UseIOHandler(handler);
    try {
        server.ServeRequests(nullptr, connection);
    } catch (const Exception&) {
        // Malformed requests end their connection with an error: that is the expected outcome.
    }
    return 0;
}
