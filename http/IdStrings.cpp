/*
 * Provides ASCII-only text helpers and lists of name-value lines. TIdStrings splits each line at
 * its first Separator_; TIdHeaderList adds folded continuation lines and replacement by name;
 * TIdServerCookies splits cookie texts at their first '='. Name lookups in the line lists ignore
 * case and take the first match, while cookie lookup is exact.
 */
#include "http/IdStrings.h"

#include <algorithm>

namespace {

// Every control byte and the space count as blank; bytes above 127 do not, because the unsigned
// cast makes them large.
bool IsBlank(char c) {
    return static_cast<unsigned char>(c) <= ' ';
}

// Only ASCII letters change, so results do not depend on the locale.
char Upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}
char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string_view WithoutLeadingBlanks(std::string_view text) {
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    return text;
}

} // namespace

std::string IdTrim(std::string_view text) {
    text = WithoutLeadingBlanks(text);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return std::string(text);
}

std::string IdTrimLeft(std::string_view text) {
    return std::string(WithoutLeadingBlanks(text));
}

std::string IdUpperCase(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), Upper);
    return out;
}

std::string IdLowerCase(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), Lower);
    return out;
}

// Sizes are compared first, so texts of different length differ without a scan.
bool IdSameText(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) { return Lower(x) == Lower(y); });
}

std::string TIdStrings::Text() const {
    std::string out;
    // Every line, the last one included, ends with CR LF; an empty list gives an empty string.
    for (const auto& line : Lines_)
        out.append(line).append("\r\n");
    return out;
}

std::string TIdStrings::Names(std::size_t index) const {
    const std::string& line = Lines_.at(index);
    // When there is no separator, find gives npos and substr keeps the whole line as the name.
    return line.substr(0, line.find(Separator_));
}

std::string TIdStrings::ValueFromIndex(std::size_t index) const {
    const std::string& line = Lines_.at(index);
    const auto at = line.find(Separator_);
    // Only the first separator splits the line: with '=' as the separator, "a=b=c" gives "b=c".
    return at == std::string::npos ? std::string() : line.substr(at + 1);
}

int TIdStrings::IndexOfName(std::string_view name) const {
    for (std::size_t i = 0; i < Lines_.size(); ++i)
        if (IsNamed(i, name))
            return static_cast<int>(i);
    return -1;
}

bool TIdStrings::IsNamed(std::size_t index, std::string_view name) const {
    const std::string_view line = Lines_.at(index);
    const auto at = line.find(Separator_);
    // A line without a separator has no name here, so IndexOfName never finds it, even though
    // Names returns the whole line for it.
    return at != std::string_view::npos && IdSameText(line.substr(0, at), name);
}

std::string TIdStrings::Values(std::string_view name) const {
    const int index = IndexOfName(name);
    return index < 0 ? std::string() : ValueFromIndex(static_cast<std::size_t>(index));
}

std::string TIdHeaderList::Values(std::string_view name) const {
    const int index = IndexOfName(name);
    return index < 0 ? std::string() : FoldedValue(static_cast<std::size_t>(index));
}

std::vector<std::string> TIdHeaderList::AllValues(std::string_view name) const {
    std::vector<std::string> values;
    for (std::size_t i = 0; i < Lines_.size(); ++i)
        if (IsNamed(i, name))
            values.push_back(FoldedValue(i));
    return values;
}

std::string TIdHeaderList::FoldedValue(std::size_t index) const {
    // Continuation lines, those starting with a space or tab, each join the value with one space:
    // "X: a" followed by "\tb" gives "a b". The first line not starting that way ends the value.
    std::string value = IdTrim(ValueFromIndex(index));
    if (FoldLines) {
        for (std::size_t i = index + 1; i < Lines_.size(); ++i) {
            const std::string& line = Lines_[i];
            if (line.empty() || (line[0] != ' ' && line[0] != '\t'))
                break;
            value.append(" ").append(IdTrim(line));
        }
    }
    // The final trim removes the space added when the first line's value is empty: "X:" followed
    // by " b" gives "b".
    return IdTrim(value);
}

void TIdHeaderList::SetValue(std::string_view name, std::string_view value) {
    // Only the first line with that name is replaced; later duplicates stay, and with FoldLines
    // the continuation lines after it still join the new value.
    std::string line = std::string(name) + ": " + std::string(value);
    const int index = IndexOfName(name);
    if (index < 0)
        Lines_.push_back(std::move(line));
    else
        Lines_[static_cast<std::size_t>(index)] = std::move(line);
}

void TIdServerCookies::AddCookie(std::string_view text) {
    // No trimming is done: " a=b" keeps the leading space in the name, and a text without '='
    // becomes a name with an empty value.
    const auto at = text.find('=');
    if (at == std::string_view::npos)
        Items_.push_back({std::string(text), {}});
    else
        Items_.push_back({std::string(text.substr(0, at)), std::string(text.substr(at + 1))});
}

const TIdCookie* TIdServerCookies::Cookie(std::string_view name) const {
    // The match is exact and case-sensitive, and the first cookie of that name wins.
    for (const auto& cookie : Items_)
        if (cookie.Name == name)
            return &cookie;
    return nullptr;
}
