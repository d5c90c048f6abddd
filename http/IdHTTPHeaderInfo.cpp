/*
 * Turns the raw header lines of a request into typed fields: texts are copied as the list returns
 * them, numbers go through IdTryStrToInt64 and dates through HttpStrToDateTime. ProcessHeaders
 * needs HeaderLines filled before it runs.
 */
#include "http/IdHTTPHeaderInfo.h"

#include <charconv>

// Trims first, then skips one leading "+", which from_chars would reject; a "-" is left for
// from_chars. For " +42 " the trimmed text is "+42", first moves to "42" and value becomes 42.
bool IdTryStrToInt64(std::string_view text, std::int64_t& value) {
    const std::string trimmed = IdTrim(text);
    const char* first = trimmed.data();
    const char* last = first + trimmed.size();
    if (first != last && *first == '+')
        ++first;
    // Empty text, or a lone "+", fails here.
    if (first == last)
        return false;
    const auto [end, error] = std::from_chars(first, last, value);
    // Trailing characters, as in "42x", leave end short of last, so only a whole number passes.
    return error == std::errc() && end == last;
}

namespace {

std::int64_t IntegerOrZero(std::string_view text) {
    std::int64_t value = 0;
    return IdTryStrToInt64(text, value) ? value : 0;
}

} // namespace

void TIdRequestHeaderInfo::ProcessHeaders() {
    const TIdHeaderList& h = HeaderLines;
    Accept = h.Values("Accept");
    AcceptCharSet = h.Values("Accept-Charset");
    AcceptEncoding = h.Values("Accept-Encoding");
    AcceptLanguage = h.Values("Accept-Language");
    Host = h.Values("Host");
    From = h.Values("From");
    Referer = h.Values("Referer");
    UserAgent = h.Values("User-Agent");

    const std::string range = h.Values("Range");
    if (!range.empty()) {
        // For "bytes=100-199" the text after "=" is "100-199", giving start 100 and end 199. An
        // open end such as "bytes=500-" gives end 0, and without "=" both bounds are 0.
        std::string_view rest = range;
        const auto equals = rest.find('=');
        rest = equals == std::string_view::npos ? std::string_view() : rest.substr(equals + 1);
        const auto dash = rest.find('-');
        ContentRangeStart = IntegerOrZero(rest.substr(0, dash));
        rest = dash == std::string_view::npos ? std::string_view() : rest.substr(dash + 1);
        ContentRangeEnd = IntegerOrZero(rest.substr(0, rest.find(' ')));
    }

    Connection = h.Values("Connection");
    ContentVersion = h.Values("Content-Version");
    ContentEncoding = h.Values("Content-Encoding");
    ContentLanguage = h.Values("Content-Language");
    ContentType = h.Values("Content-Type");
    // A missing, blank or non-numeric header leaves -1, so ContentLengthGiven tells
    // "Content-Length: 0" apart from no header.
    if (!IdTryStrToInt64(h.Values("Content-Length"), ContentLength))
        ContentLength = -1;
    ContentLengthGiven = ContentLength >= 0;

    Date = HttpStrToDateTime(h.Values("Date"));
    LastModified = HttpStrToDateTime(h.Values("Last-Modified"));
    // A number of seconds from now, or a date. Any number works: the sum is kept as a date-time
    // value, never squeezed into a time of day.
    const std::string expires = h.Values("Expires");
    std::int64_t seconds = 0;
    if (IdTryStrToInt64(expires, seconds))
        Expires = IdNow() + static_cast<double>(seconds) / 86400.0;
    else
        Expires = HttpStrToDateTime(expires);
    Pragma = h.Values("Pragma");
}
