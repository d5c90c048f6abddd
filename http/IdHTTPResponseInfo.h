// TIdHTTPResponseInfo: the response a handler fills and the request loop sends.
//
// One writer sends every answer (WriteResponse): the head as FormatHead makes it and, when asked,
// the body — BodyText, else the body stream from position 0 whatever its position. A body of up
// to IdLimits::kSmallBodySize leaves in the same send as the head; a larger one follows the head,
// sent from the stream's spans. SendHead and SendBody are the two entry points over it. An owned
// body stream is freed with the record even when it was never sent.
#pragma once

#include "http/IdHTTPHeaderInfo.h"

#include "platform/Classes.h"

#include <functional>
#include <memory>
#include <string>

class TIdTCPConnection;

class TIdHTTPResponseInfo : public TIdEntityHeaderInfo {
public:
    explicit TIdHTTPResponseInfo(TIdTCPConnection* connection);
    TIdHTTPResponseInfo(const TIdHTTPResponseInfo&) = delete;
    TIdHTTPResponseInfo& operator=(const TIdHTTPResponseInfo&) = delete;

    // The server text when ServerSoftware is blank.
    static constexpr const char* kDefaultServer = "Zuvraview HTTP Server";

    int StatusCode() const { return StatusCode_; }
    // Stores the code and sets StatusText from the status table; 404 also sets CloseWhenDone.
    void SetStatusCode(int code);
    std::string StatusText = "OK";

    bool CloseWhenDone() const { return CloseWhenDone_; }
    // Stores the flag and sets Connection to "close" (true) or "keep-alive" (false).
    void SetCloseWhenDone(bool value);

    std::string BodyText; // sent when not empty, in place of the body stream
    // When set, asked once every byte of the body stream but the last has been sent and the last
    // has been read: false withdraws the answer (SendBody raises EIdAnswerWithdrawn and the
    // last byte never leaves), for a body whose source may change while it is sent.
    std::function<bool()> BeforeLastByte;

    // The body stream, sent from position 0 to its end; null when there is none.
    TStream* BodyStream() const { return BodyStream_; }
    // Hands over a stream that the response owns and frees when the body is released.
    void SetBodyStream(std::unique_ptr<TStream> stream);
    // Lends a stream that its owner keeps alive until the answer is sent; it is never freed here.
    void LendBodyStream(TStream& stream);

    std::string Server = kDefaultServer;
    std::string Location;
    std::string BasicRealm;
    TIdServerCookies ResponseCookies; // one "Set-Cookie: " line each
    std::string SessionRef;           // sessions are off: always empty

    bool HeadersSent() const { return HeadersSent_; }

    // Raises EIdHTTPHeaderAlreadyWritten when the head went out already.
    void SendHead();
    // Sends the head first when it has not gone yet; then BodyText, else the body stream, else
    // a short HTML line naming the status; then releases the body.
    void SendBody();
    // Sends the head unless it went out already and, with withBody, the body as SendBody does.
    // The head's Content-Length, when not set, is the body's size, taken once here.
    void WriteResponse(bool withBody);
    void ReleaseBody();

private:
    // Reads count bytes of the body stream from position from (EIdNoDataToRead when it ends
    // early).
    std::string ReadBody(std::int64_t from, std::int64_t count);
    // Sends lead (the head, or nothing when it went before) and the body stream after it.
    void SendBodyStream(std::string lead, std::int64_t size);

    TIdTCPConnection* Connection_;
    TStream* BodyStream_ = nullptr;            // owned or lent
    std::unique_ptr<TStream> OwnedBodyStream_; // set when BodyStream_ is the response's own
    int StatusCode_ = 200;
    bool CloseWhenDone_ = false;
    bool HeadersSent_ = false;
};

// The status line, the header lines in their fixed order (each at most once) and the cookies,
// ending with the empty line. CR and LF inside a value are sent as blanks.
std::string FormatHead(const TIdHTTPResponseInfo& response);
