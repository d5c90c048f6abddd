// TIdHTTPResponseInfo: the response a handler fills and the request loop sends.
//
// SendHead writes the status line and the header lines in a fixed order in one send; SendBody
// sends BodyText, else the body stream (from position 0, whatever its position), and releases the
// body. An owned body stream is freed with the record even when it was never sent.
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
    TIdHeaderList HeaderLines;        // the header lines as built for sending
    TIdServerCookies ResponseCookies; // one "Set-Cookie: " line each
    std::string SessionRef;           // sessions are off: always empty

    bool HeadersSent() const { return HeadersSent_; }

    void BuildHeaderLines();
    // Raises EIdHTTPHeaderAlreadyWritten when the head went out already.
    void SendHead();
    void SendBody();
    void ReleaseBody();

private:
    void SendBodyCheckingLastByte();

    TIdTCPConnection* Connection_;
    TStream* BodyStream_ = nullptr;            // owned or lent
    std::unique_ptr<TStream> OwnedBodyStream_; // set when BodyStream_ is the response's own
    int StatusCode_ = 200;
    bool CloseWhenDone_ = false;
    bool HeadersSent_ = false;
};
