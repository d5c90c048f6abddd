/*
 * Reads and writes the text of a section file. ParseSection splits content into lines: each
 * "name=type:data" line whose name and data unescape becomes a value, and every other line is kept
 * verbatim. FindValue and PutValue look values up by name with ASCII letter case ignored.
 * FormatSection writes the header and then every line, escaping values again. EscapeElement turns
 * one key-path element into a file or folder name, and ParseDword reads a dword's decimal text.
 */
#include "platform/SettingsFormat.h"

#include "platform/HexDigits.h"

#include <cstring>

namespace {

constexpr const char* kFileHeader = "# Settings store: name=type:data, one value per line.";

void AppendEscaped(std::string& out, unsigned char c) {
    out += '%';
    out += kUpperHexDigits[c >> 4];
    out += kUpperHexDigits[c & 15];
}

// Escapes a value name or value text for one line of a section file: control bytes, '%', and
// (for names) '=' and a leading '#' become %XX; other bytes, UTF-8 included, stay readable.
std::string EscapeText(const std::string& text, bool isName) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        // A name's '=' is escaped because the first '=' on a line ends the name, and a leading '#'
        // is escaped because ParseSection would keep such a line as a comment.
        if (c < 0x20 || c == 0x7F || c == '%' || (isName && c == '=') ||
            (isName && i == 0 && c == '#'))
            AppendEscaped(out, c);
        else
            out += static_cast<char>(c);
    }
    return out;
}

std::optional<std::string> UnescapeText(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        // Two characters must follow '%'. For "ab%4", i is 2 and i + 2 is 4, which is not below
        // the size 4, so the text is rejected and its line stays verbatim.
        if (i + 2 >= text.size())
            return std::nullopt;
        const int high = HexValue(text[i + 1]);
        const int low = HexValue(text[i + 2]);
        if (high < 0 || low < 0)
            return std::nullopt;
        out += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return out;
}

bool IsPlainNameByte(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           c >= 0x80 || std::strchr(" ._-+,@()&'!~", c) != nullptr;
}

bool SameName(const std::string& a, const std::string& b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<char>(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

} // namespace

std::string EscapeElement(const std::string& element) {
    std::string out;
    for (std::size_t i = 0; i < element.size(); ++i) {
        const auto c = static_cast<unsigned char>(element[i]);
        // The c == 0 test is needed because strchr also finds the string's terminating NUL, so
        // IsPlainNameByte alone would count byte 0 as plain.
        if (c == 0 || !IsPlainNameByte(c) || (i == 0 && c == '.'))
            AppendEscaped(out, c);
        else
            out += static_cast<char>(c);
    }
    // A folder must never look like a section file.
    const std::size_t suffix = std::strlen(kSectionSuffix);
    // For example, "Settings.conf" becomes "Settings%2Econf". The replaced byte is the first byte
    // of the suffix, which is the '.' of ".conf".
    if (out.size() >= suffix && out.compare(out.size() - suffix, suffix, kSectionSuffix) == 0) {
        const std::size_t dot = out.size() - suffix;
        out.replace(dot, 1, "%2E");
    }
    return out;
}

std::vector<TSectionLine> ParseSection(const std::string& content) {
    std::vector<TSectionLine> lines;
    std::size_t start = 0;
    while (start < content.size()) {
        std::size_t end = content.find('\n', start);
        if (end == std::string::npos)
            end = content.size();
        TSectionLine line;
        line.raw = content.substr(start, end - start);
        start = end + 1;
        // Blank lines and '#' lines are kept. The exact header line is dropped because
        // FormatSection always writes it again, so it never doubles on each write.
        if (line.raw.empty() || line.raw[0] == '#') {
            if (line.raw != kFileHeader)
                lines.push_back(std::move(line));
            continue;
        }
        const std::size_t equals = line.raw.find('=');
        // The ':' is searched for only after the '='. A line with no '=', or with no ':' after it,
        // stays verbatim with isValue false.
        const std::size_t colon =
            equals == std::string::npos ? std::string::npos : line.raw.find(':', equals + 1);
        if (colon != std::string::npos) {
            auto name = UnescapeText(line.raw.substr(0, equals));
            auto data = UnescapeText(line.raw.substr(colon + 1));
            if (name && data) {
                line.isValue = true;
                line.name = std::move(*name);
                // The type is taken between '=' and the first ':' as it stands, unescaped, and
                // FormatSection writes it back the same way.
                line.type = line.raw.substr(equals + 1, colon - equals - 1);
                line.data = std::move(*data);
            }
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

std::string FormatSection(const std::vector<TSectionLine>& lines) {
    std::string out = std::string(kFileHeader) + "\n";
    for (const TSectionLine& line : lines) {
        if (line.isValue)
            out += EscapeText(line.name, true) + "=" + line.type + ":" +
                   EscapeText(line.data, false) + "\n";
        else
            out += line.raw + "\n";
    }
    return out;
}

const TSectionLine* FindValue(const std::vector<TSectionLine>& lines, const std::string& name) {
    for (const TSectionLine& line : lines)
        if (line.isValue && SameName(line.name, name))
            return &line;
    return nullptr;
}

void PutValue(std::vector<TSectionLine>& lines, const std::string& name, const std::string& type,
              const std::string& data) {
    bool placed = false;
    for (auto it = lines.begin(); it != lines.end();) {
        // The first match keeps its place in the file and gets the new type and data. Later
        // duplicates are erased, and erase returns the following element. With no match, the value
        // is appended at the end.
        if (it->isValue && SameName(it->name, name)) {
            if (placed) {
                it = lines.erase(it);
                continue;
            }
            it->type = type;
            it->data = data;
            placed = true;
        }
        ++it;
    }
    if (!placed) {
        TSectionLine line;
        line.isValue = true;
        line.name = name;
        line.type = type;
        line.data = data;
        lines.push_back(std::move(line));
    }
}

std::optional<std::uint32_t> ParseDword(const std::string& text) {
    // Ten digits always fit in 64 bits, so the check below catches overflow. For example,
    // "4294967296" gives a value above UINT32_MAX and is rejected, while leading zeros are
    // accepted.
    if (text.empty() || text.size() > 10)
        return std::nullopt;
    std::uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
    }
    if (value > UINT32_MAX)
        return std::nullopt;
    return static_cast<std::uint32_t>(value);
}
