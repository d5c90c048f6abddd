// TIdHTTPServer: the loopback HTTP/1.1 server component.
//
// Every accepted connection runs the request loop on its own peer thread: read the request line
// and headers, read a body when one is declared, parse the target and parameters, call
// OnCommandGet with a request record and a response record, send the response, hang up (with
// KeepAlive off, every connection carries one request).
//
// Usage:
//
//     TIdHTTPServer server;
//     TIdSocketHandle& binding = server.Bindings.Add();
//     binding.IP = "127.0.0.1";
//     binding.Port = 0;                      // the system chooses
//     server.ServerSoftware = "Zuvrana Browser";
//     server.TerminateWaitTime = 50000;
//     server.OnCommandGet = [](TIdPeerThread* thread, TIdHTTPRequestInfo& request,
//                              TIdHTTPResponseInfo& response) {
//         if (request.Path == "/hello") {
//             response.ContentType = "text/plain";
//             response.BodyText = "hello " + request.QueryParams.Values("name");
//             return;
//         }
//         auto body = std::make_unique<TMemoryStream>();
//         body->WriteString("{}");
//         response.ContentType = "application/json";
//         response.SetStatusCode(200);
//         response.SetBodyStream(std::move(body));   // owned: freed after sending
//     };
//     server.SetActive(true);                // raises on a bind error
//     int port = server.Bindings[0].Port;    // the chosen port
//     ...
//     server.SetActive(false);               // closes connections, joins every thread
//
// Handlers run on peer threads, several at a time. An exception escaping OnCommandGet becomes
// the answer 500 "Internal Server Error" with the message as its body.
#pragma once

#include "http/IdException.h"
#include "http/IdHTTPRequestInfo.h"
#include "http/IdHTTPResponseInfo.h"
#include "http/IdTCPServer.h"

#include <functional>
#include <memory>
#include <string>

class TIdCustomHTTPServer : public TIdTCPServer {
public:
    explicit TIdCustomHTTPServer(TComponent* owner = nullptr);
    // Stops the server before the request loop's members go (see ~TIdTCPServer).
    ~TIdCustomHTTPServer() override { StopForGood(); }

    bool KeepAlive = false;  // whether a connection may carry further requests
    bool ParseParams = true; // decode parameters into QueryParams
    std::string ServerSoftware;
    int SessionTimeOut = 0;
    bool AutoStartSession = false;

    bool SessionState() const { return SessionState_; }
    // Raises EIdHTTPCannotSwitchSessionStateWhenActive while the server is active.
    void SetSessionState(bool value);

    // GET, POST and HEAD.
    std::function<void(TIdPeerThread*, TIdHTTPRequestInfo&, TIdHTTPResponseInfo&)> OnCommandGet;
    // Any other method (or every method when OnCommandGet is not set): command, target, version.
    std::function<void(TIdPeerThread*, const std::string&, const std::string&, const std::string&)>
        OnCommandOther;
    // May supply the stream that receives a request body (kept in RequestBody).
    std::function<void(TIdPeerThread*, std::unique_ptr<TStream>&)> OnCreatePostStream;

    // The request loop of one connection; always true. However it ends, the connection is hung
    // up before it returns or raises.
    bool ServeConnection(TIdPeerThread* thread) override;

    // The request loop over a connection, for a caller that holds no peer thread (tests, the
    // fuzzer); events receive thread as given (it may be null).
    void ServeRequests(TIdPeerThread* thread, TIdTCPConnection& connection);

protected:
    void Activate() override;

private:
    // What follows one turn of the request loop: the next request, or the close, either after
    // a request read whole and answered or after one whose rest was left unread.
    enum class TAfterRequest { NextRequest, CloseAnswered, CloseUnread };
    // One request and its answer.
    TAfterRequest ServeOneRequest(TIdPeerThread* thread, TIdTCPConnection& connection);
    // Reads the request line, and for GET, POST and HEAD the header block, the body, the target
    // and the credentials into request; false for any other method (OnCommandOther saw it), which
    // gets no answer.
    bool ReadRequest(TIdPeerThread* thread, TIdTCPConnection& connection,
                     TIdHTTPRequestInfo& request);
    // Runs OnCommandGet and sends its answer; true when the connection is to close afterwards.
    bool Answer(TIdPeerThread* thread, TIdTCPConnection& connection, TIdHTTPRequestInfo& request);
    bool SessionState_ = false;
};

class TIdHTTPServer : public TIdCustomHTTPServer {
public:
    using TIdCustomHTTPServer::TIdCustomHTTPServer;
};

// Splits text at every "&", URL-decodes each piece and adds it to params (emptied first).
void DecodeQueryParams(const std::string& text, TIdStrings& params);
// The cookies of every "Cookie" line of headers.
void ReadRequestCookies(const TIdHeaderList& headers, TIdServerCookies& cookies);
