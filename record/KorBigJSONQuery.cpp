// Queries on the index: members by key, child tables, texts read back from the file by offset.
#include "record/KorBigJSON.h"

#include "platform/SysUtils.h"
#include "record/KorUtils.h"

#include <charconv>
#include <string_view>

TJson::~TJson() = default;

TJsonElement* TJson::FindMember(const std::string& key) {
    for (std::int32_t i = 0; i < Count; ++i) {
        TJsonMember& member = Members[static_cast<std::size_t>(i)];
        if (member.Key != key)
            continue;
        if (!member.Element)
            member.Element = std::make_unique<TJsonElement>(this, i);
        return member.Element.get();
    }
    return nullptr;
}

const std::string& TJson::LoadItemText(std::int32_t index, TStream& source) {
    TJsonMember& member = Members.at(static_cast<std::size_t>(index));
    if (member.RawText.empty() && member.ValueEnd > member.ValueStart) {
        const std::int32_t length = CheckedSub(member.ValueEnd, member.ValueStart);
        std::string text(static_cast<std::size_t>(length), '\0');
        source.SetPosition(member.ValueStart);
        // All of it or an error: a file that fails or has become shorter never gives a text
        // that is only part of the value.
        source.ReadBuffer(text.data(), length);
        member.RawText = std::move(text);
    }
    return member.RawText;
}

TJson* TJsonElement::FirstChild() const {
    const auto& children = Member().Children;
    return children.empty() ? nullptr : children.front().get();
}

TJson* TJsonElement::FindObjectByMember(const std::string& key, const std::string& value,
                                        TStream& source) {
    for (const auto& child : Member().Children)
        for (std::int32_t i = 0; i < child->Count; ++i)
            if (child->Members[static_cast<std::size_t>(i)].Key == key &&
                child->LoadItemText(i, source) == value)
                return child.get();
    return nullptr;
}

namespace {

// The UTF-8 encoding of a code unit below 65536, one to three bytes.
void AppendUtf8(std::string& out, unsigned n) {
    if (n < 0x80) {
        out.push_back(static_cast<char>(n));
    } else if (n < 0x800) {
        out.push_back(static_cast<char>(0xC0 | ((n >> 6) & 0x1F)));
        out.push_back(static_cast<char>(0x80 | (n & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xE0 | ((n >> 12) & 0x0F)));
        out.push_back(static_cast<char>(0x80 | ((n >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (n & 0x3F)));
    }
}

// The bytes after a "\u" (four, or fewer at the end of the text) as a hexadecimal number; 0 when
// they are not one.
unsigned HexCodeUnit(const std::string& digits) {
    unsigned value = 0;
    const char* first = digits.data();
    const char* last = first + digits.size();
    const auto [end, error] = std::from_chars(first, last, value, 16);
    return !digits.empty() && error == std::errc() && end == last ? value : 0;
}

// Replaces every \u and the 4 bytes after it by the UTF-8 encoding of that number, each on its
// own (a surrogate pair becomes two 3-byte sequences). An encoding that forms a new \u with the
// bytes around it is decoded again, as a search from the start of the text would find it.
std::string DecodeUnicodeEscapes(const std::string& text) {
    std::string out;
    std::string pending; // encoded bytes not yet looked at; they come before text[at]
    std::size_t at = 0;
    const auto take = [&](char& c) {
        if (!pending.empty()) {
            c = pending.front();
            pending.erase(0, 1);
            return true;
        }
        if (at == text.size())
            return false;
        c = text[at++];
        return true;
    };
    for (char c; take(c);) {
        out.push_back(c);
        if (c != 'u' || out.size() < 2 || out[out.size() - 2] != '\\')
            continue;
        out.resize(out.size() - 2);
        std::string digits;
        for (char h; digits.size() < 4 && take(h);)
            digits.push_back(h);
        std::string encoded;
        AppendUtf8(encoded, HexCodeUnit(digits));
        pending.insert(0, encoded);
    }
    return out;
}

// text with every run of backslashes that stands right before a quote left out: what replacing
// \" by " again and again until none is left gives (each replacement drops one backslash before
// a quote and makes no new quote), in one pass.
std::string DropBackslashesBeforeQuotes(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t run = 0; // backslashes seen and not yet written
    for (const char c : text) {
        if (c == '\\') {
            ++run;
            continue;
        }
        if (c != '"')
            out.append(run, '\\');
        run = 0;
        out.push_back(c);
    }
    out.append(run, '\\');
    return out;
}

std::string DecodeString(std::string_view text) {
    return DecodeUnicodeEscapes(DropBackslashesBeforeQuotes(text));
}

} // namespace

std::string TJsonElement::ReadString(TStream& source) {
    if (Member().Kind != jkScalar)
        return {};
    std::string_view text = Owner->LoadItemText(Index, source);
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"')
        text = text.substr(1, text.size() - 2);
    return DecodeString(text);
}

std::string TJsonElement::ReadStringStart(TStream& source, std::int32_t maxRawBytes) {
    const TJsonMember& member = Member();
    if (member.Kind != jkScalar || CheckedSub(member.ValueEnd, member.ValueStart) <= maxRawBytes)
        return ReadString(source);
    std::string start(static_cast<std::size_t>(maxRawBytes), '\0');
    source.SetPosition(member.ValueStart);
    source.ReadBuffer(start.data(), maxRawBytes);
    std::string_view text = start;
    if (text.front() == '"')
        text.remove_prefix(1);
    // A \u whose four digits run past the cut, then backslashes the cut parted from their byte.
    const std::size_t escape = text.rfind("\\u");
    if (escape != std::string_view::npos && text.size() - escape < 6)
        text = text.substr(0, escape);
    while (!text.empty() && text.back() == '\\')
        text.remove_suffix(1);
    return DecodeString(text);
}
