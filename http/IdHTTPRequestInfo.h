// TIdHTTPRequestInfo: one request as the request loop read it.
#pragma once

#include "http/IdHTTPHeaderInfo.h"

#include "platform/Classes.h"

#include <memory>
#include <string>

class TIdHTTPRequestInfo : public TIdRequestHeaderInfo {
public:
    std::string RequestLine;     // as read, terminator removed
    std::string PeerAddress;     // the client's IP
    std::string Method;          // first word of the request line, upper-cased
    std::string Target;          // the request line between method and version, as sent
    std::string ProtocolVersion; // the text after the last blank of the request line
    std::string QueryText;       // the target after its first "?"
    std::string FormText;        // the body, when it was read into a string stream
    std::string RawParams;       // FormText and QueryText joined with CR LF
    TIdStrings QueryParams;      // decoded parameters, one "name=value" text each, in order
    TIdServerCookies RequestCookies;
    std::string Path; // the target before "?", URL-decoded
    bool AuthPresent = false;
    std::string BasicUser;
    std::string BasicPassword;
    std::string SessionRef; // sessions are off: always empty
    // The body stream that OnCreatePostStream supplied, freed with the record.
    std::unique_ptr<TStream> RequestBody;
};
