// The request router: every request of the browser is answered here, on its connection's thread.
#include "UnitMain.h"

#include "KorUtils.h"

#include <algorithm>
#include <array>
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

std::string UpperAscii(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; });
    return text;
}

void SetJson(TIdHTTPResponseInfo& response, std::unique_ptr<TStream> body) {
    response.ContentType = "application/json";
    response.SetStatusCode(200);
    response.StatusText = "OK";
    response.SetBodyStream(std::move(body));
}

} // namespace

std::shared_ptr<TLoadedRecord> TForm1::RequireRecord() const {
    std::shared_ptr<TLoadedRecord> record = CurrentRecord();
    if (!record)
        throw Exception("No record is loaded");
    return record;
}

void TForm1::IdHTTPServer1CommandGet(TIdPeerThread*, TIdHTTPRequestInfo& request,
                                     TIdHTTPResponseInfo& response) {
    if (request.Method != "GET")
        return;
    try {
        Route(request, response);
    } catch (const std::exception& e) {
        response.ContentType = "text/plain";
        response.SetStatusCode(555);
        response.StatusText = "Internal Server Error";
        response.BodyText = std::string("Exception during processing the request: ") + e.what();
        response.OwnsBodyStream = false;
    }
}

void TForm1::Route(TIdHTTPRequestInfo& request, TIdHTTPResponseInfo& response) {
    const std::string& path = request.Path;
    const std::string upper = UpperAscii(path);
    if (path == "/" || upper == "/INDEX.HTM" || upper == "/INDEX.HTML")
        return SendStartPage(response);
    for (const TFixedFile& file : kFixedFiles)
        if (upper == file.UpperPath)
            return SendFile(std::string(file.ContentType), std::string(file.FileName), response);
    if (!path.empty() && path[0] == '/' && IsServableFile(path.substr(1)))
        return SendFile("", path.substr(1), response);

    const TIdStrings& params = request.QueryParams;
    if (upper == "/INDEX.PHP" && params.Count() >= 1) {
        if (params[0] == "r=dbget/hives")
            return SetJson(response, BuildHiveList(*RequireRecord()));
        std::int32_t offset = 0;
        if (params[0] == "r=dbget/history" && params.Count() >= 2 &&
            MatchAt(offset, params[1], "hiveid=", true))
            return SetJson(response, BuildHistory(*RequireRecord(), params[1].substr(offset)));
    }
    response.ContentType = "text/plain";
    response.SetStatusCode(200);
    response.StatusText = "Myslím, že se daří";
    response.SetBodyStream(std::make_unique<TMyStringStream>("A tady sou tydata"));
}
