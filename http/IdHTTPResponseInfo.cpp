#include "http/IdHTTPResponseInfo.h"

#include "http/IdException.h"
#include "http/IdHTTPStatus.h"
#include "http/IdLimits.h"
#include "http/IdTCPConnection.h"

#include <algorithm>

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

std::string FormatHead(const TIdHTTPResponseInfo& r) {
    // A name set again replaces its line where it stands, so a custom line of the same name as
    // a later field gives way to the field.
    TIdHeaderList lines;
    lines.FoldLines = false;
    const auto set = [&lines](const char* name, const std::string& value) {
        lines.SetValue(name, HeaderSafe(value));
    };
    if (!r.Connection.empty())
        set("Connection", r.Connection);
    if (!r.ContentVersion.empty())
        set("Content-Version", r.ContentVersion);
    if (!r.ContentEncoding.empty())
        set("Content-Encoding", r.ContentEncoding);
    if (!r.ContentLanguage.empty())
        set("Content-Language", r.ContentLanguage);
    if (!r.ContentType.empty())
        set("Content-Type", r.ContentType);
    if (r.ContentLength >= 0)
        set("Content-Length", std::to_string(r.ContentLength));
    if (!r.CacheControl.empty())
        set("Cache-control", r.CacheControl);
    if (r.Date > 0)
        set("Date", DateTimeToHttpStr(r.Date));
    if (r.Expires > 0)
        set("Expires", DateTimeToHttpStr(r.Expires));
    if (!r.Pragma.empty())
        set("Pragma", r.Pragma);
    for (const std::string& line : r.CustomHeaders)
        lines.Add(HeaderSafe(line));
    if (!r.Server.empty())
        set("Server", r.Server);
    if (!r.Location.empty())
        set("Location", r.Location);
    if (r.LastModified > 0)
        set("Last-Modified", DateTimeToHttpStr(r.LastModified));
    if (!r.BasicRealm.empty())
        set("WWW-Authenticate", "Basic realm=\"" + r.BasicRealm + "\"");
    std::string head =
        "HTTP/1.1 " + std::to_string(r.StatusCode()) + " " + HeaderSafe(r.StatusText) + "\r\n";
    for (const std::string& line : lines)
        head.append(line).append("\r\n");
    for (const TIdCookie& cookie : r.ResponseCookies)
        head.append("Set-Cookie: ").append(HeaderSafe(cookie.Text())).append("\r\n");
    return head.append("\r\n");
}

void TIdHTTPResponseInfo::SendHead() {
    if (HeadersSent_)
        throw EIdHTTPHeaderAlreadyWritten();
    WriteResponse(false);
}

void TIdHTTPResponseInfo::SendBody() {
    WriteResponse(true);
}

std::string TIdHTTPResponseInfo::ReadBody(std::int64_t from, std::int64_t count) {
    std::string bytes(static_cast<std::size_t>(count), '\0');
    BodyStream_->SetPosition(from);
    for (std::int64_t done = 0; done < count;) {
        const std::int64_t n = BodyStream_->Read(bytes.data() + done, count - done);
        if (n <= 0)
            throw EIdNoDataToRead();
        done += n;
    }
    return bytes;
}

void TIdHTTPResponseInfo::SendBodyStream(std::string lead, std::int64_t size) {
    // A body checked before its last byte leaves: its last piece is read first, then checked,
    // then sent with one send, so that the check comes after every read of the body.
    const std::int64_t last = BeforeLastByte ? std::min(size, IdLimits::kGatherSize) : 0;
    if (size > last) {
        Connection_->SendStream(*BodyStream_, true, size - last, false, std::move(lead));
        lead.clear();
    }
    if (last > 0) {
        lead += ReadBody(size - last, last);
        if (!BeforeLastByte())
            throw EIdAnswerWithdrawn();
    }
    Connection_->SendText(lead);
}

void TIdHTTPResponseInfo::WriteResponse(bool withBody) {
    const bool withHead = !HeadersSent_;
    if (withHead && !BasicRealm.empty()) {
        // A realm turns the answer into a challenge; the length follows the challenge's body.
        SetStatusCode(401);
        BodyText = "<HTML><BODY><B>401 Unauthorized</B></BODY></HTML>";
        ContentLength = -1;
    }
    const bool text = !BodyText.empty();
    const std::int64_t size = text          ? static_cast<std::int64_t>(BodyText.size())
                              : BodyStream_ ? BodyStream_->Size()
                                            : -1;
    std::string out;
    if (withHead) {
        HeadersSent_ = true;
        if (ContentLength == -1)
            ContentLength = size;
        out = FormatHead(*this);
    }
    // What does not join the head whole: a large body, or a stream's body after a head sent
    // before.
    enum class TRest { rsNone, rsText, rsStream } rest = TRest::rsNone;
    if (withBody) {
        const bool small = size <= IdLimits::kSmallBodySize;
        if (!text && !BodyStream_) {
            out += "<HTML><BODY><B>" + std::to_string(StatusCode_) + " " + StatusText +
                   "</B></BODY></HTML>\r\n";
        } else if (text && small) {
            out += BodyText;
        } else if (BodyStream_ && small && withHead) {
            out += ReadBody(0, size);
            if (BeforeLastByte && !BeforeLastByte())
                throw EIdAnswerWithdrawn();
        } else {
            rest = text ? TRest::rsText : TRest::rsStream;
        }
    }
    // A large body's first piece joins the head in its send.
    if (rest == TRest::rsStream) {
        SendBodyStream(std::move(out), size);
    } else if (rest == TRest::rsText) {
        const auto gather = static_cast<std::size_t>(IdLimits::kGatherSize);
        const std::size_t room = out.empty() || out.size() >= gather ? 0 : gather - out.size();
        const std::size_t first = std::min(BodyText.size(), room);
        Connection_->SendText(out.append(BodyText, 0, first));
        Connection_->SendBytes(BodyText.data() + first,
                               static_cast<std::int64_t>(BodyText.size() - first));
    } else {
        Connection_->SendText(out);
    }
    if (withBody) {
        BodyText.clear();
        ReleaseBody();
    }
}
