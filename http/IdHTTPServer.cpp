#include "IdHTTPServer.h"

#include "IdCoderMIME.h"
#include "IdURI.h"
#include "Sockets.h"

TIdCustomHTTPServer::TIdCustomHTTPServer(TComponent* owner) : TIdTCPServer(owner) {
    DefaultPort = IdLimits::kDefaultHTTPPort;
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

void DecodeQueryParams(const std::string& text, TIdStrings& params) {
    params.Clear();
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
    try {
        while (!ServeOneRequest(thread, connection)) {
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
    connection.Hangup();
}

// One turn of the request loop; true when the connection is to close afterwards.
bool TIdCustomHTTPServer::ServeOneRequest(TIdPeerThread* thread, TIdTCPConnection& connection) {
    bool closeAfter = !KeepAlive;
    std::string line = connection.ReadLine();
    const std::size_t lastBlank = line.rfind(' ');
    if (lastBlank == std::string::npos)
        throw EIdHTTPErrorParsingCommand();
    const std::string requestLine = line;
    const std::string version = line.substr(lastBlank + 1);
    line.resize(lastBlank);
    const std::size_t firstBlank = line.find(' ');
    const std::string method = IdUpperCase(line.substr(0, firstBlank));
    const std::string target =
        firstBlank == std::string::npos ? std::string() : line.substr(firstBlank + 1);

    if ((method != "GET" && method != "POST" && method != "HEAD") || !OnCommandGet) {
        if (OnCommandOther)
            OnCommandOther(thread, method, target, version);
        return closeAfter;
    }

    TIdHTTPRequestInfo request;
    request.RequestLine = requestLine;
    if (connection.IOHandler())
        request.PeerAddress = connection.IOHandler()->PeerIP();
    request.Method = method;
    connection.ReadHeaderBlock(request.HeaderLines, "", true, IdLimits::kMaxHeaderLines,
                               IdLimits::kMaxHeaderBlockBytes);
    request.ProcessHeaders();

    // The body.
    std::unique_ptr<TStream> body;
    if (OnCreatePostStream)
        OnCreatePostStream(thread, body);
    const bool ownBody = !body;
    if (ownBody)
        body = std::make_unique<TStringStream>();
    // A stream of our own lives in memory: bound it. A supplied one is its supplier's business.
    const std::int64_t maxBody = ownBody ? IdLimits::kMaxRequestBodySize : -1;
    if (request.ContentLength > 0)
        connection.ReadIntoStream(*body, request.ContentLength, false, maxBody);
    else if (method == "POST" && !request.ContentLengthGiven)
        connection.ReadIntoStream(*body, -1, true, maxBody);
    if (const auto* text = dynamic_cast<TStringStream*>(body.get())) {
        request.FormText = text->DataString();
        request.RawParams = request.FormText;
    }
    if (ownBody)
        body.reset();
    else
        request.RequestBody = std::move(body);

    // Query and parameters.
    const std::size_t question = target.find('?');
    const std::string pathPart = target.substr(0, question);
    if (question != std::string::npos)
        request.QueryText = target.substr(question + 1);
    if (!request.QueryText.empty())
        request.RawParams = request.RawParams.empty()
                                ? request.QueryText
                                : request.RawParams + "\r\n" + request.QueryText;
    if (ParseParams) {
        if (IdLowerCase(request.ContentType) == "application/x-www-form-urlencoded")
            DecodeQueryParams(request.RawParams, request.QueryParams);
        else
            DecodeQueryParams(request.QueryText, request.QueryParams);
    }
    ReadRequestCookies(request.HeaderLines, request.RequestCookies);
    request.ProtocolVersion = version;

    if (pathPart == "*") {
        request.Path = "*";
    } else {
        const TIdURIParts uri = SplitURI(pathPart);
        request.Path = URLDecode(uri.Path) + URLDecode(uri.Document) + uri.Params;
        if (!uri.Host.empty() && request.Host.empty())
            request.Host = uri.Host;
    }

    const std::string authorization = request.HeaderLines.Values("Authorization");
    request.AuthPresent = !authorization.empty();
    if (request.AuthPresent) {
        const std::size_t blank = authorization.find(' ');
        if (!IdSameText(authorization.substr(0, blank), "Basic"))
            throw EIdHTTPUnsupportedAuthorisationScheme();
        const std::string decoded = DecodeBase64(
            blank == std::string::npos ? std::string_view()
                                       : std::string_view(authorization).substr(blank + 1));
        const std::size_t colon = decoded.find(':');
        request.BasicUser = decoded.substr(0, colon);
        if (colon != std::string::npos)
            request.BasicPassword = decoded.substr(colon + 1);
    }

    TIdHTTPResponseInfo response(&connection);
    try {
        response.SetCloseWhenDone(!KeepAlive);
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
        const bool hasBody = !response.BodyText.empty() || response.BodyStream;
        // A small answer leaves in the same send as its head.
        const std::int64_t bodySize = !response.BodyText.empty()
                                          ? static_cast<std::int64_t>(response.BodyText.size())
                                      : response.BodyStream ? response.BodyStream->Size()
                                                            : 0;
        const bool oneSend =
            hasBody && !response.HeadersSent() && bodySize <= IdLimits::kSmallBodySize;
        if (oneSend)
            connection.BeginWriteBatch(0);
        try {
            if (!response.HeadersSent())
                response.SendHead();
            if (hasBody)
                response.SendBody();
        } catch (...) {
            if (oneSend)
                connection.CancelWriteBatch();
            throw;
        }
        if (oneSend)
            connection.EndWriteBatch();
    } catch (...) {
        closeAfter = response.CloseWhenDone();
        throw;
    }
    closeAfter = response.CloseWhenDone();
    return closeAfter;
}
