/*
 * Decides which files the web server may send from its folder and what content type each one gets.
 * ContentTypeOf looks up the extension in a fixed table and falls back to a generic type.
 * FindWebFile refuses ".." segments and zero bytes, then resolves links and keeps only regular
 * files inside the folder. StartPageText finds index.htm through FindWebFile and puts the escaped
 * title in place of its placeholder.
 */
#include "app/FileAnswers.h"

#include "platform/Paths.h"
#include "platform/SysUtils.h"
#include "platform/Utf8Path.h"
#include "platform/WholeFile.h"
#include "record/KorUtils.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <string_view>

namespace {

struct TContentTypeRow {
    std::string_view Extension;
    std::string_view ContentType;
};

// Extensions with a content type of their own, compared exactly.
constexpr std::array<TContentTypeRow, 6> kContentTypes{{
    {".css", "text/css; charset=UTF-8"},
    {".gif", "image/gif"},
    {".htm", "text/html; charset=UTF-8"},
    {".html", "text/html; charset=UTF-8"},
    {".js", "text/javascript"},
    {".png", "image/png"},
}};

constexpr std::string_view kOctetStream = "application/octet-stream";
constexpr std::string_view kTitlePlaceholder = "{ZuvraviewTitle}";

// The text from the last "." of fileName, unless a "\" or ":" follows that dot.
std::string_view ExtensionOf(std::string_view fileName) {
    // "x.tar.gz" gives ".gz"; "a.b\c" has its last dot before the backslash, so it has no
    // extension.
    const std::size_t dot = fileName.rfind('.');
    if (dot == std::string_view::npos ||
        fileName.find_first_of("\\:", dot) != std::string_view::npos)
        return {};
    return fileName.substr(dot);
}

} // namespace

std::string ContentTypeOf(const std::string& fileName) {
    const std::string_view extension = ExtensionOf(fileName);
    for (const TContentTypeRow& row : kContentTypes)
        if (row.Extension == extension)
            return std::string(row.ContentType);
    // A .map file gets a type of its own only when fileName is exactly bootstrap.css.map; other
    // .map names fall through to the generic type.
    if (extension == ".map") {
        if (fileName == "bootstrap.css.map")
            return "text/css";
        DebugTrace("nezname .map fileext");
    } else {
        DebugTrace("nezname fileext");
    }
    return std::string(kOctetStream);
}

std::string HtmlEscape(const std::string& text) {
    std::string out;
    // The input size is the least the output can take; each escaped character grows it.
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::string StartPageText(const std::string& webFolder, const std::string& title) {
    const std::string fileName = webFolder + "index.htm";
    const std::optional<TWebFile> file = FindWebFile(webFolder, "index.htm");
    std::string page;
    if (!file || ReadWholeFile(file->Path, page) != TReadResult::Read)
        throw EFCreateError(fileName);
    // The name comes from the record file: it is put in as text, never as markup.
    return ReplaceAll(page, {std::string(kTitlePlaceholder)}, {HtmlEscape(title)});
}

std::optional<TWebFile> FindWebFile(const std::string& webFolder, const std::string& relativePath) {
    if (relativePath.find('\0') != std::string::npos)
        return std::nullopt;
    std::size_t start = 0;
    for (;;) {
        // Checks each segment between "/" or "\" separators, the last one included; for "a/../b"
        // the second segment is "..", so the path is refused before any lookup.
        const std::size_t end = relativePath.find_first_of("/\\", start);
        if (relativePath.compare(start, end == std::string::npos ? std::string::npos : end - start,
                                 "..") == 0)
            return std::nullopt;
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    namespace fs = std::filesystem;
    std::error_code error;
    // Both paths are made canonical, with links and "." resolved, so the check below compares
    // where the files really are; any failure, a missing file among them, gives none.
    const fs::path root = fs::canonical(PathFromUtf8(webFolder), error);
    if (error)
        return std::nullopt;
    const fs::path real = fs::canonical(PathFromUtf8(webFolder + NativePath(relativePath)), error);
    if (error)
        return std::nullopt;
    // Compares path elements, not characters: root /w and real /web/x differ at "w" against "web",
    // so a sibling folder sharing the prefix is refused.
    const auto [rootEnd, realAt] =
        std::mismatch(root.begin(), root.end(), real.begin(), real.end());
    if (rootEnd != root.end())
        return std::nullopt;
    TWebFile file{Utf8FromPath(real), {}};
    const std::optional<TFileStamp> stamp = FileStampAt(file.Path);
    // The stamp is taken from the resolved path; a folder or any other file that is not regular is
    // refused here.
    if (!stamp || !stamp->Regular)
        return std::nullopt;
    file.Stamp = *stamp;
    return file;
}
