#include "app/Router.h"

#include "app/FileAnswers.h"
#include "http/IdLimits.h"
#include "http/IdStrings.h"
#include "platform/SysUtils.h"
#include "record/KorUtils.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>

namespace {

struct TFixedFile {
    std::string_view UpperPath; // the request path in upper case
    std::string_view ContentType;
    std::string_view FileName; // relative to the web folder
};

// Files served for fixed paths, whatever the case of the request.
constexpr std::array<TFixedFile, 6> kFixedFiles{{
    {"/IMAGES/AJAX-LOADER.GIF", "image/gif", "ajax-loader.gif"},
    {"/FAVICON.ICO", "image/vnd.microsoft.icon", "favicon.ico"},
    {"/FONTS/GLYPHICONS-HALFLINGS-REGULAR.WOFF", "application/x-font-woff",
     "fonts/glyphicons-halflings-regular.woff"},
    {"/FONTS/GLYPHICONS-HALFLINGS-REGULAR.TTF", "application/octet-stream",
     "fonts/glyphicons-halflings-regular.ttf"},
    {"/FONTS/GLYPHICONS-HALFLINGS-REGULAR.EOT", "application/vnd.ms-fontobject",
     "fonts/glyphicons-halflings-regular.eot"},
    {"/FONTS/GLYPHICONS-HALFLINGS-REGULAR.SVG", "image/svg+xml",
     "fonts/glyphicons-halflings-regular.svg"},
}};

// Every answer of the router: status, reason, content type and body, set together.
void Answer(TIdHTTPResponseInfo& response, int status, std::string statusText,
            std::string contentType, std::unique_ptr<TStream> body) {
    response.SetStatusCode(status);
    response.StatusText = std::move(statusText);
    response.ContentType = std::move(contentType);
    response.SetBodyStream(std::move(body));
}

// Whether a Host header names this machine's loopback: "localhost", "127.0.0.1" or "[::1]", in
// any case, with or without a port. A request without one (an HTTP/1.0 client) names no other
// host, so it passes too.
bool IsLoopbackHost(const std::string& host) {
    if (host.empty())
        return true;
    const std::string lower = IdLowerCase(host);
    std::size_t nameEnd = lower.rfind(':');
    if (lower.front() == '[') {
        const std::size_t bracket = lower.find(']');
        if (bracket == std::string::npos)
            return false;
        nameEnd = bracket + 1 == lower.size() ? std::string::npos : bracket + 1;
    }
    const std::string name = lower.substr(0, nameEnd);
    if (nameEnd != std::string::npos) {
        if (lower[nameEnd] != ':' ||
            lower.find_first_not_of("0123456789", nameEnd + 1) != std::string::npos)
            return false;
    }
    return name == "localhost" || name == "127.0.0.1" || name == "[::1]";
}

// The authority of an absolute-form target ("http://user@host:port/path"): the text after "://"
// up to the first "/" or "\", without the user information before an "@"; the server splits the
// target there the same way. None for a target in origin form ("/path").
std::optional<std::string> TargetAuthority(const std::string& target) {
    const std::string pathPart = target.substr(0, target.find('?'));
    const std::size_t scheme = pathPart.find("://");
    if (scheme == std::string::npos)
        return std::nullopt;
    std::string authority = pathPart.substr(scheme + 3);
    authority.resize(std::min(authority.find_first_of("/\\"), authority.size()));
    if (const std::size_t at = authority.rfind('@'); at != std::string::npos)
        authority.erase(0, at + 1);
    return authority;
}

// Whether every host the request names is this machine's loopback. A browser sends the host of
// the address it fetches; a proxy-style absolute target names it too and, where present, is the
// one a server goes by. Any foreign one, in the target or in any of several Host headers, is
// refused: no single spelling of the request may let another site's page through.
bool NamesOnlyLoopback(const TIdHTTPRequestInfo& request) {
    if (const std::optional<std::string> authority = TargetAuthority(request.Target))
        if (authority->empty() || !IsLoopbackHost(*authority))
            return false;
    for (const std::string& host : request.HeaderLines.AllValues("Host"))
        if (!IsLoopbackHost(host))
            return false;
    return true;
}

void AnswerJson(TIdHTTPResponseInfo& response, std::unique_ptr<TStream> body) {
    Answer(response, 200, "OK", "application/json", std::move(body));
}

// The error answer: nothing of an answer begun before the error is kept.
void AnswerError(TIdHTTPResponseInfo& response, const std::exception& error) {
    response.BeforeLastByte = nullptr;
    Answer(response, 555, "Internal Server Error", "text/plain",
           std::make_unique<TStringStream>(
               std::string("Exception during processing the request: ") + error.what()));
}

} // namespace

TRouter::TRouter(std::string webFolder, TTakeRecord takeRecord)
    : WebFolder_(std::move(webFolder)), TakeRecord_(std::move(takeRecord)), WebFiles_(WebFolder_) {}

std::shared_ptr<TLoadedRecord> TRouter::RequireRecord() const {
    std::shared_ptr<TLoadedRecord> record = TakeRecord_();
    record->CheckUnchanged();
    return record;
}

void TRouter::AnswerFromRecord(TIdHTTPResponseInfo& response,
                               const std::shared_ptr<TLoadedRecord>& record,
                               std::unique_ptr<TStream> body) const {
    const std::int64_t size = body->Size();
    if (size > IdLimits::kSmallBodySize) {
        // Read from the file while it is sent: checked again before its last byte leaves.
        response.BeforeLastByte = [record] { return record->StillUnchanged(); };
        return AnswerJson(response, std::move(body));
    }
    // A small answer is read here, whole, so that a read that fails or a file that changed
    // meanwhile still gives the error answer instead of a cut connection.
    std::string bytes(static_cast<std::size_t>(size), '\0');
    body->SetPosition(0);
    try {
        body->ReadBuffer(bytes.data(), size);
    } catch (const EFileReadError& e) {
        throw Exception(record->FileName + ": " + e.Message()); // the body knows no file names
    }
    record->CheckUnchanged();
    AnswerJson(response, std::make_unique<TStringStream>(std::move(bytes)));
}

void TRouter::CommandGet(const TIdHTTPRequestInfo& request, TIdHTTPResponseInfo& response) const {
    if (request.Method != "GET")
        return;
    // A page of another site whose name was made to resolve to 127.0.0.1 sends its own name:
    // it gets neither the record nor the start page.
    if (!NamesOnlyLoopback(request))
        return Answer(response, 403, "Forbidden", "text/plain",
                      std::make_unique<TStringStream>(
                          "Forbidden: Zuvraview answers only requests for localhost"));
    try {
        Route(request, response);
    } catch (const ERecordChanged& e) {
        AnswerError(response, e);
        // The page asks again after a second, when the record has been loaded again.
        response.CustomHeaders.Add("Retry-After: 1");
    } catch (const std::exception& e) {
        AnswerError(response, e);
    }
}

void TRouter::Route(const TIdHTTPRequestInfo& request, TIdHTTPResponseInfo& response) const {
    const std::string& path = request.Path;
    const std::string upper = IdUpperCase(path);
    if (path == "/" || upper == "/INDEX.HTM" || upper == "/INDEX.HTML") {
        const std::string title = RequireRecord()->Title;
        return Answer(response, 200, "OK", "text/html; charset=UTF-8",
                      std::make_unique<TStringStream>(StartPageText(WebFolder_, title)));
    }
    for (const TFixedFile& file : kFixedFiles)
        if (upper == file.UpperPath)
            return SendFile(std::string(file.ContentType), std::string(file.FileName), response);
    if (!path.empty() && path[0] == '/') {
        const std::string fileName = path.substr(1);
        if (auto body = WebFiles_.Servable(fileName))
            return Answer(response, 200, "OK", ContentTypeOf(fileName), std::move(body));
    }

    const TIdStrings& params = request.QueryParams;
    if (upper == "/INDEX.PHP" && params.Count() >= 1) {
        if (params[0] == "r=dbget/hives") {
            const auto record = RequireRecord();
            return AnswerFromRecord(response, record, BuildHiveList(*record));
        }
        std::int32_t offset = 0;
        if (params[0] == "r=dbget/history" && params.Count() >= 2 &&
            MatchAt(offset, params[1], "hiveid=", true)) {
            const auto record = RequireRecord();
            // The match from 0 leaves offset just after "hiveid=", inside the parameter.
            const auto idStart = static_cast<std::size_t>(offset);
            return AnswerFromRecord(response, record,
                                    BuildHistory(*record, params[1].substr(idStart)));
        }
    }
    Answer(response, 200, "Myslím, že se daří", "text/plain",
           std::make_unique<TMyStringStream>("A tady sou tydata"));
}

void TRouter::SendFile(const std::string& contentType, const std::string& fileName,
                       TIdHTTPResponseInfo& response) const {
    Answer(response, 200, "OK", contentType, WebFiles_.Fixed(fileName));
}
