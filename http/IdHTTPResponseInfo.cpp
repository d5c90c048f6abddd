#include "http/IdHTTPResponseInfo.h"

#include "http/IdException.h"
#include "http/IdHTTPStatus.h"
#include "http/IdTCPConnection.h"

namespace {

// A CR or LF inside a header would end the line early and let the rest pose as further headers
// or a body; such bytes are sent as blanks.
std::string HeaderSafe(std::string text) {
    for (char& c : text)
        if (c == '\r' || c == '\n')
            c = ' ';
    return text;
}

} // namespace

TIdHTTPResponseInfo::TIdHTTPResponseInfo(TIdTCPConnection* connection) : Connection_(connection) {
    ContentType = "text/html";
    HeaderLines.FoldLines = false;
}

void TIdHTTPResponseInfo::SetStatusCode(int code) {
    StatusCode_ = code;
    StatusText = HTTPStatusText(code);
    if (code == 404)
        SetCloseWhenDone(true);
}

void TIdHTTPResponseInfo::SetCloseWhenDone(bool value) {
    CloseWhenDone_ = value;
    Connection = value ? "close" : "keep-alive";
}

void TIdHTTPResponseInfo::SetBodyStream(std::unique_ptr<TStream> stream) {
    OwnedBodyStream_ = std::move(stream);
    BodyStream_ = OwnedBodyStream_.get();
}

void TIdHTTPResponseInfo::LendBodyStream(TStream& stream) {
    OwnedBodyStream_.reset();
    BodyStream_ = &stream;
}

void TIdHTTPResponseInfo::ReleaseBody() {
    OwnedBodyStream_.reset();
    BodyStream_ = nullptr;
}

void TIdHTTPResponseInfo::BuildHeaderLines() {
    HeaderLines.Clear();
    // A realm turns the answer into a challenge; the length follows the challenge's own body.
    if (!BasicRealm.empty()) {
        SetStatusCode(401);
        BodyText = "<HTML><BODY><B>401 Unauthorized</B></BODY></HTML>";
        ContentLength = static_cast<std::int64_t>(BodyText.size());
    }
    const auto set = [this](const char* name, const std::string& value) {
        HeaderLines.SetValue(name, HeaderSafe(value));
    };
    if (!Connection.empty())
        set("Connection", Connection);
    if (!ContentVersion.empty())
        set("Content-Version", ContentVersion);
    if (!ContentEncoding.empty())
        set("Content-Encoding", ContentEncoding);
    if (!ContentLanguage.empty())
        set("Content-Language", ContentLanguage);
    if (!ContentType.empty())
        set("Content-Type", ContentType);
    if (ContentLength >= 0)
        set("Content-Length", std::to_string(ContentLength));
    if (!CacheControl.empty())
        set("Cache-control", CacheControl);
    if (Date > 0)
        set("Date", DateTimeToHttpStr(Date));
    if (Expires > 0)
        set("Expires", DateTimeToHttpStr(Expires));
    if (!Pragma.empty())
        set("Pragma", Pragma);
    for (const std::string& line : CustomHeaders)
        HeaderLines.Add(HeaderSafe(line));
    if (!Server.empty())
        set("Server", Server);
    if (!ContentType.empty())
        set("Content-Type", ContentType);
    if (!Location.empty())
        set("Location", Location);
    if (ContentLength >= 0)
        set("Content-Length", std::to_string(ContentLength));
    if (LastModified > 0)
        set("Last-Modified", DateTimeToHttpStr(LastModified));
    if (!BasicRealm.empty())
        set("WWW-Authenticate", "Basic realm=\"" + BasicRealm + "\"");
}

void TIdHTTPResponseInfo::SendHead() {
    if (HeadersSent_)
        throw EIdHTTPHeaderAlreadyWritten();
    HeadersSent_ = true;
    if (ContentLength == -1) {
        if (!BodyText.empty())
            ContentLength = static_cast<std::int64_t>(BodyText.size());
        else if (BodyStream_)
            ContentLength = BodyStream_->Size();
    }
    BuildHeaderLines();
    std::string head =
        "HTTP/1.1 " + std::to_string(StatusCode_) + " " + HeaderSafe(StatusText) + "\r\n";
    for (const std::string& line : HeaderLines)
        head.append(line).append("\r\n");
    for (const TIdCookie& cookie : ResponseCookies)
        head.append("Set-Cookie: ").append(HeaderSafe(cookie.Text())).append("\r\n");
    head.append("\r\n");
    // Everything of the head leaves in one send through the write batch.
    Connection_->BeginWriteBatch(0);
    try {
        Connection_->SendText(head);
    } catch (...) {
        Connection_->CancelWriteBatch();
        throw;
    }
    Connection_->EndWriteBatch();
}

void TIdHTTPResponseInfo::SendBodyCheckingLastByte() {
    const std::int64_t size = BodyStream_->Size();
    if (size > 1)
        Connection_->SendStream(*BodyStream_, true, size - 1);
    char last = 0;
    if (size > 0) {
        BodyStream_->SetPosition(size - 1);
        BodyStream_->ReadBuffer(&last, 1);
    }
    if (!BeforeLastByte())
        throw EIdAnswerWithdrawn();
    if (size > 0)
        Connection_->SendBytes(&last, 1);
}

void TIdHTTPResponseInfo::SendBody() {
    if (!HeadersSent_)
        SendHead();
    if (!BodyText.empty())
        Connection_->SendText(BodyText);
    else if (BodyStream_ && BeforeLastByte)
        SendBodyCheckingLastByte();
    else if (BodyStream_)
        Connection_->SendStream(*BodyStream_, true);
    else
        Connection_->SendLine("<HTML><BODY><B>" + std::to_string(StatusCode_) + " " + StatusText +
                              "</B></BODY></HTML>");
    BodyText.clear();
    ReleaseBody();
}
