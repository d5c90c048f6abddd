/*
 * Splits a URI string into protocol, credentials, host, port, directory path, document, parameters
 * and bookmark, and decodes percent-encoded text. SplitURI turns backslashes into slashes and
 * takes off the scheme and authority when "://" is present. It then hands the rest to
 * SplitPathPart, which appends the directory to whatever Path already holds. Without a scheme,
 * Path starts empty.
 */
#include "http/IdURI.h"

#include "platform/HexDigits.h"

#include <algorithm>

namespace {

// Parameters begin at the first "?", or without one at the first "=", and the directory ends at
// the last "/" before them. For "a/b/c.cgi?x=1#top", Path gains "a/b/", Document is "c.cgi",
// Params is "?x=1" and Bookmark is "top". A "#" in the document is cut only when
// cutDocumentBookmark is set, and then it overwrites a bookmark already taken from Params.
void SplitPathPart(std::string_view text, TIdURIParts& parts, bool cutDocumentBookmark) {
    std::size_t at = text.find('?');
    if (at == std::string_view::npos)
        at = text.find('=');
    const std::size_t end = at == std::string_view::npos ? text.size() : at;
    const std::size_t slash = text.substr(0, end).rfind('/');
    const std::size_t documentStart = slash == std::string_view::npos ? 0 : slash + 1;
    parts.Path.append(text.substr(0, documentStart));
    parts.Document = std::string(text.substr(documentStart, end - documentStart));
    parts.Params = std::string(text.substr(end));
    const std::size_t hash = parts.Params.find('#');
    if (hash != std::string::npos) {
        parts.Bookmark = parts.Params.substr(hash + 1);
        parts.Params.resize(hash);
    }
    if (cutDocumentBookmark) {
        const std::size_t docHash = parts.Document.find('#');
        if (docHash != std::string::npos) {
            parts.Bookmark = parts.Document.substr(docHash + 1);
            parts.Document.resize(docHash);
        }
    }
}

} // namespace

std::string URLDecode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (c == '+') {
            out.push_back(' ');
            ++i;
        } else if (c == '%') {
            // At most two digits are read, fewer at the end of the text: "%4" at the end reads one
            // digit, and a lone "%" reads none, which counts as not converting.
            const std::size_t digits = std::min<std::size_t>(2, text.size() - i - 1);
            int value = 0;
            bool converts = digits > 0;
            for (std::size_t k = 1; k <= digits && converts; ++k) {
                const int h = HexValue(text[i + k]);
                converts = h >= 0;
                // A non-hex digit gives h = -1 and a meaningless value, but converts is already
                // false, so the value is discarded.
                value = value * 16 + h;
            }
            // A decoded zero byte is dropped, so "%00" yields nothing, while "%41" gives 'A'
            // (4*16+1 = 65).
            if (converts && value >= 1 && value <= 255)
                out.push_back(static_cast<char>(value));
            // The digits are skipped even when they did not convert, so "%zz" vanishes whole.
            i += 1 + digits;
        } else {
            out.push_back(c);
            ++i;
        }
    }
    return out;
}

TIdURIParts SplitURI(std::string_view uri) {
    std::string text(uri);
    for (char& c : text)
        if (c == '\\')
            c = '/';
    TIdURIParts parts;
    const std::size_t scheme = text.find("://");
    if (scheme == std::string::npos) {
        SplitPathPart(text, parts, false);
        return parts;
    }
    parts.Protocol = text.substr(0, scheme);
    std::string rest = text.substr(scheme + 3);
    const std::size_t slash = rest.find('/');
    std::string authority = rest.substr(0, slash);
    // The slash after the authority is consumed here, which is why Path is seeded with "/" before
    // the path is split.
    rest = slash == std::string::npos ? std::string() : rest.substr(slash + 1);
    // The last "@" ends the credentials, so an "@" in a password stays in it; the first ":" of the
    // credentials separates user from password.
    const std::size_t atSign = authority.rfind('@');
    if (atSign != std::string::npos) {
        const std::string user = authority.substr(0, atSign);
        const std::size_t colon = user.find(':');
        parts.Username = user.substr(0, colon);
        if (colon != std::string::npos)
            parts.Password = user.substr(colon + 1);
        authority.erase(0, atSign + 1);
    }
    // The first ":" separates host and port: "h:8080" gives Host "h" and Port "8080".
    const std::size_t colon = authority.find(':');
    parts.Host = authority.substr(0, colon);
    if (colon != std::string::npos)
        parts.Port = authority.substr(colon + 1);
    parts.Path.assign(1, '/');
    SplitPathPart(rest, parts, true);
    return parts;
}
