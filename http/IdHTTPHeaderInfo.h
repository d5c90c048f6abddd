// The header records of one request or response: the fields every entity has, and those only a
// request has.
#pragma once

#include "http/IdDateTime.h"
#include "http/IdStrings.h"

#include <cstdint>
#include <string>

class TIdEntityHeaderInfo {
public:
    virtual ~TIdEntityHeaderInfo() = default;

    std::string CacheControl;
    std::string Connection;
    std::string ContentEncoding;
    std::string ContentLanguage;
    std::string ContentType;
    std::string ContentVersion;
    std::string Pragma;
    std::int64_t ContentLength = -1;
    std::int64_t ContentRangeStart = 0;
    std::int64_t ContentRangeEnd = 0;
    TDateTime Date = 0;
    TDateTime Expires = 0;
    TDateTime LastModified = 0;
    TIdHeaderList CustomHeaders;
};

class TIdRequestHeaderInfo : public TIdEntityHeaderInfo {
public:
    std::string Accept;
    std::string AcceptCharSet;
    std::string AcceptEncoding;
    std::string AcceptLanguage;
    std::string Host;
    std::string From;
    std::string Referer;
    std::string UserAgent;
    bool ContentLengthGiven = false;

    // The header lines as read.
    TIdHeaderList HeaderLines;

    // Fills the fields above from HeaderLines (names regardless of case; a missing header gives
    // empty text, ContentLength -1, dates 0).
    void ProcessHeaders();
};

// The signed decimal integer that text holds (after trimming), or false when it holds anything
// else or does not fit.
bool IdTryStrToInt64(std::string_view text, std::int64_t& value);
