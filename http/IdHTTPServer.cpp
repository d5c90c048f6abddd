/*
 * Runs the HTTP request loop of one connection: ServeRequests repeats ServeOneRequest, which reads
 * a request through ReadRequest and, for a served method, answers it through Answer, until a turn
 * says the connection is to close. ReadRequest fills the request record in a fixed order (headers,
 * ProcessHeaders, body, target, cookies, credentials), because the body read needs the parsed
 * Content-Length and parameter decoding needs the body text. Every way out of the loop hangs the
 * connection up; a client reset or a closed socket ends it without raising.
 */
#include "http/IdHTTPServer.h"

#include "http/IdCoderMIME.h"
#include "http/IdURI.h"
#include "platform/Sockets.h"

TIdCustomHTTPServer::TIdCustomHTTPServer(TComponent* owner) : TIdTCPServer(owner) {
    DefaultPort = IdLimits::kDefaultHTTPPort;
    // The client speaks first: its thread is woken once, with the request there.
    DeferAcceptSeconds = IdLimits::kHTTPDeferAcceptSeconds;
}

void TIdCustomHTTPServer::SetSessionState(bool value) {
    if (Active())
        throw EIdHTTPCannotSwitchSessionStateWhenActive();
    SessionState_ = value;
}

void TIdCustomHTTPServer::Activate() {
    // Sessions are never tracked; without a lifetime they are switched off as well.
    if (SessionTimeOut == 0)
        SessionState_ = false;
    TIdTCPServer::Activate();
}

// For "a=1&b=2&" the entries are "a=1", "b=2" and an empty last one. When amp is npos, amp - start
// is huge and substr clamps it, taking the rest.
void DecodeQueryParams(const std::string& text, TIdStrings& params) {
    params.Clear();
    // Empty text gives no entries rather than one empty entry.
    if (text.empty())
        return;
    std::size_t start = 0;
    for (;;) {
        const std::size_t amp = text.find('&', start);
        params.Add(URLDecode(std::string_view(text).substr(start, amp - start)));
        if (amp == std::string::npos)
            break;
        start = amp + 1;
    }
}

// For "a=1; b=2;" the cookies "a=1" and "b=2" are added; each piece after a ";" is trimmed, and
// the empty tail is skipped.
void ReadRequestCookies(const TIdHeaderList& headers, TIdServerCookies& cookies) {
    for (std::size_t i = 0; i < headers.Count(); ++i) {
        if (!IdSameText(headers.Names(i), "cookie"))
            continue;
        std::string value = IdTrim(headers.ValueFromIndex(i));
        for (std::size_t semicolon; (semicolon = value.find(';')) != std::string::npos;) {
            cookies.AddCookie(std::string_view(value).substr(0, semicolon));
            value = IdTrim(std::string_view(value).substr(semicolon + 1));
        }
        if (!value.empty())
            cookies.AddCookie(value);
    }
}

bool TIdCustomHTTPServer::ServeConnection(TIdPeerThread* thread) {
    ServeRequests(thread, *thread->Connection());
    return true;
}

void TIdCustomHTTPServer::ServeRequests(TIdPeerThread* thread, TIdTCPConnection& connection) {
    TAfterRequest after = TAfterRequest::NextRequest;
    try {
        // All the work is in the condition; the loop stops at the first turn that does not ask for
        // another request.
        while ((after = ServeOneRequest(thread, connection)) == TAfterRequest::NextRequest) {
        }
    } catch (const EIdSocketError& e) {
        connection.Hangup();
        if (e.LastError() != kWsaEconnreset)
            throw;
        return;
    } catch (const EIdClosedSocket&) {
        connection.Hangup();
        return;
    } catch (...) {
        connection.Hangup();
        throw;
    }
    // Only a client that may still be sending costs the close's drain.
    if (after == TAfterRequest::CloseAnswered)
        connection.HangupAfterAnswer();
    else
        connection.Hangup();
}

TIdCustomHTTPServer::TAfterRequest
TIdCustomHTTPServer::ServeOneRequest(TIdPeerThread* thread, TIdTCPConnection& connection) {
    TIdHTTPRequestInfo request;
    if (!ReadRequest(thread, connection, request)) // the header block was not read
        return KeepAlive ? TAfterRequest::NextRequest : TAfterRequest::CloseUnread;
    // True when CloseWhenDone is set, for instance with KeepAlive off or after a 404.
    return Answer(thread, connection, request) ? TAfterRequest::CloseAnswered
                                               : TAfterRequest::NextRequest;
}

namespace {

// The body, when one is declared, into the stream OnCreatePostStream supplies or a string of our
// own, which lives in memory and is therefore bounded. Our own body becomes FormText and
// RawParams; a supplied stream is its supplier's business and stays in RequestBody.
void ReadBody(TIdTCPConnection& connection, TIdHTTPRequestInfo& request,
              std::unique_ptr<TStream> supplied) {
    TStringStream own;
    TStream& body = supplied ? *supplied : own;
    const std::int64_t maxBody = supplied ? -1 : IdLimits::kMaxRequestBodySize;
    // Content-Length 0 reads nothing, as does a GET or HEAD without the header; only a POST
    // lacking the header reads with size -1.
    if (request.ContentLength > 0)
        connection.ReadIntoStream(body, request.ContentLength, false, maxBody);
    else if (request.Method == "POST" && !request.ContentLengthGiven)
        connection.ReadIntoStream(body, -1, true, maxBody);
    if (supplied) {
        request.RequestBody = std::move(supplied);
    } else {
        // RawParams starts as the body so that ReadTarget can append the query after it.
        request.FormText = own.DataString();
        request.RawParams = request.FormText;
    }
}

// The query, the decoded parameters and the path of a request target.
void ReadTarget(const std::string& target, bool parseParams, TIdHTTPRequestInfo& request) {
    // For "/a?x=1" the path part is "/a" and QueryText is "x=1"; a target without "?" leaves
    // QueryText empty.
    const std::size_t question = target.find('?');
    const std::string pathPart = target.substr(0, question);
    if (question != std::string::npos)
        request.QueryText = target.substr(question + 1);
    // A body "a=1" and a query "b=2" give RawParams "a=1", CR LF, "b=2".
    if (!request.QueryText.empty())
        request.RawParams = request.RawParams.empty()
                                ? request.QueryText
                                : request.RawParams + "\r\n" + request.QueryText;
    if (parseParams) {
        // The type must match whole, ignoring case; with a suffix such as "; charset=..." only the
        // query is decoded.
        if (IdLowerCase(request.ContentType) == "application/x-www-form-urlencoded")
            DecodeQueryParams(request.RawParams, request.QueryParams);
        else
            DecodeQueryParams(request.QueryText, request.QueryParams);
    }
    // A target of "*" bypasses URI splitting and decoding.
    if (pathPart == "*") {
        request.Path = "*";
        return;
    }
    const TIdURIParts uri = SplitURI(pathPart);
    // Path and document are URL-decoded, uri.Params is appended as is; a host in an absolute
    // target fills Host only when no Host header gave one.
    request.Path = URLDecode(uri.Path) + URLDecode(uri.Document) + uri.Params;
    if (!uri.Host.empty() && request.Host.empty())
        request.Host = uri.Host;
}

// Basic credentials; any other scheme raises.
void ReadAuthorization(TIdHTTPRequestInfo& request) {
    const std::string authorization = request.HeaderLines.Values("Authorization");
    request.AuthPresent = !authorization.empty();
    if (!request.AuthPresent)
        return;
    // The scheme is compared regardless of case; a value with no blank is compared whole, and a
    // bare "Basic" decodes empty text.
    const std::size_t blank = authorization.find(' ');
    if (!IdSameText(authorization.substr(0, blank), "Basic"))
        throw EIdHTTPUnsupportedAuthorisationScheme();
    const std::string decoded = DecodeBase64(
        blank == std::string::npos ? std::string_view()
                                   : std::string_view(authorization).substr(blank + 1));
    // Only the first colon splits, so "user:a:b" gives user "user" and password "a:b"; with no
    // colon the whole text is the user and the password stays empty.
    const std::size_t colon = decoded.find(':');
    request.BasicUser = decoded.substr(0, colon);
    if (colon != std::string::npos)
        request.BasicPassword = decoded.substr(colon + 1);
}

} // namespace

bool TIdCustomHTTPServer::ReadRequest(TIdPeerThread* thread, TIdTCPConnection& connection,
                                      TIdHTTPRequestInfo& request) {
    // The version comes after the last blank and the method before the first, so "GET /a b
    // HTTP/1.1" gives target "/a b"; a line with no blank raises.
    std::string line = connection.ReadLine();
    const std::size_t lastBlank = line.rfind(' ');
    if (lastBlank == std::string::npos)
        throw EIdHTTPErrorParsingCommand();
    request.RequestLine = line;
    request.ProtocolVersion = line.substr(lastBlank + 1);
    line.resize(lastBlank);
    const std::size_t firstBlank = line.find(' ');
    request.Method = IdUpperCase(line.substr(0, firstBlank));
    request.Target = firstBlank == std::string::npos ? std::string() : line.substr(firstBlank + 1);
    const std::string& target = request.Target;

    const std::string& method = request.Method;
    // Such a request leaves its headers and body unread.
    if ((method != "GET" && method != "POST" && method != "HEAD") || !OnCommandGet) {
        if (OnCommandOther)
            OnCommandOther(thread, method, target, request.ProtocolVersion);
        return false;
    }

    // PeerAddress stays empty when the connection has no I/O handler.
    if (connection.IOHandler())
        request.PeerAddress = connection.IOHandler()->PeerIP();
    connection.ReadHeaderBlock(request.HeaderLines, "", true, IdLimits::kMaxHeaderLines,
                               IdLimits::kMaxHeaderBlockBytes);
    // Runs after the header block and before ReadBody, which needs ContentLength; ReadTarget
    // follows ReadBody so RawParams already holds the body.
    request.ProcessHeaders();
    std::unique_ptr<TStream> supplied;
    // A handler may leave supplied null; the body then goes into a bounded string.
    if (OnCreatePostStream)
        OnCreatePostStream(thread, supplied);
    ReadBody(connection, request, std::move(supplied));
    ReadTarget(target, ParseParams, request);
    ReadRequestCookies(request.HeaderLines, request.RequestCookies);
    ReadAuthorization(request);
    return true;
}

bool TIdCustomHTTPServer::Answer(TIdPeerThread* thread, TIdTCPConnection& connection,
                                 TIdHTTPRequestInfo& request) {
    TIdHTTPResponseInfo response(&connection);
    // Set before the handler runs, so the handler can change it; a status 404 it sets also closes.
    response.SetCloseWhenDone(!KeepAlive);
    // A blank or whitespace-only ServerSoftware keeps the default server text.
    if (!IdTrim(ServerSoftware).empty())
        response.Server = ServerSoftware;
    try {
        OnCommandGet(thread, request, response);
    } catch (const std::exception& e) {
        response.SetStatusCode(500);
        response.BodyText = e.what();
    } catch (...) {
        response.SetStatusCode(500);
        response.BodyText = "Unknown exception";
    }
    try {
        // Without BodyText or a body stream only the head is sent, and since the size is -1 it
        // carries no Content-Length line.
        response.WriteResponse(!response.BodyText.empty() || response.BodyStream());
    } catch (...) {
        // An answer that could not be sent whole (its source failed or changed, the client went
        // away) must not look whole: the client sees the connection reset.
        connection.Abort();
        throw;
    }
    return response.CloseWhenDone();
}
