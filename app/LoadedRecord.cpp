#include "app/LoadedRecord.h"

#include "platform/HexDigits.h"
#include "platform/SysUtils.h"
#include "record/KorSpliceStream.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

bool AcceptObject(const TJsonWantsParseStack&) {
    return true;
}

bool AcceptArray(const TJsonWantsParseStack& path) {
    if (path.Depth != 1 || path.Keys.size() < 2 || path.Keys[0] != "\"history\"")
        return true;
    return path.Keys[1] != "\"d\"" && path.Keys[1] != "\"c\"";
}

std::string RecordChangedText(const std::string& fileName) {
    return "The record " + fileName + " changed after it was loaded; it is being loaded again";
}

bool TLoadedRecord::StillUnchanged() {
    if (FileStampAt(FileName) == Stamp)
        return true;
    if (!ChangeNoticed_.exchange(true) && OnChanged)
        OnChanged();
    return false;
}

void TLoadedRecord::CheckUnchanged() {
    if (!StillUnchanged())
        throw ERecordChanged(RecordChangedText(FileName));
}

std::shared_ptr<TLoadedRecord> OpenRecord(const std::string& fileName, TJsonParseStatus* status) {
    auto record = std::make_shared<TLoadedRecord>();
    record->FileName = fileName;
    record->RecordStream = TKorFileStream::OpenRead(fileName);
    const std::optional<TFileStamp> stamp = FileStampOf(record->RecordStream->Handle());
    if (!stamp)
        throw ERecordUnreadable(fileName + ": the system cannot tell whether the file changes");
    record->Stamp = *stamp;
    record->RecordIndex = std::make_unique<TJson>();
    bool indexed = false;
    try {
        indexed =
            record->RecordIndex->Parse(*record->RecordStream, AcceptObject, AcceptArray, status);
        if (indexed)
            record->Title = ReadRecordTitle(*record);
    } catch (const EFileReadError& e) {
        throw ERecordUnreadable(e.Message());
    }
    // Offsets taken from a file that was written meanwhile would point into other bytes; a
    // grammar error found in such a file says nothing about the file either.
    if (FileStampAt(fileName) != record->Stamp)
        throw ERecordUnreadable(fileName + ": the file changed while it was being read");
    return indexed ? record : nullptr;
}

TRecordRefusal LocateRefusal(const std::string& fileName, const TJsonParseStatus& status) {
    // Line and column of the offset, counted over the bytes before it. A file that can no
    // longer be read (or has become shorter) is counted as far as it goes.
    TRecordRefusal refusal{fileName, status.Error, status.Offset};
    std::int64_t& line = refusal.Line;
    std::int64_t& column = refusal.Column;
    std::int64_t counted = 0;
    try {
        const auto file = TKorFileStream::OpenRead(fileName);
        char buffer[64 * 1024];
        while (counted < status.Offset) {
            const std::int64_t want =
                std::min<std::int64_t>(sizeof buffer, status.Offset - counted);
            const std::int64_t got = file->Read(buffer, want);
            if (got <= 0)
                break;
            for (const char* p = buffer; p != buffer + got; ++p) {
                if (*p == '\n') {
                    ++line;
                    column = 1;
                } else {
                    ++column;
                }
            }
            counted += got;
        }
    } catch (const EStreamError&) {
        // Line and column stay where the counting got to.
    }
    return refusal;
}

std::string RefusalLine(const TRecordRefusal& refusal) {
    return refusal.FileName + ":" + std::to_string(refusal.Line) + ":" +
           std::to_string(refusal.Column) + ": " + JsonParseErrorText(refusal.Error) + " (byte " +
           std::to_string(refusal.Offset) + ")";
}

std::unique_ptr<TStream> BuildHiveList(TLoadedRecord& record) {
    TJsonElement* hives;
    {
        std::lock_guard<std::mutex> lock(record.Lock);
        hives = record.RecordIndex->FindMember("\"hives\"");
    }
    if (!hives)
        return std::make_unique<TStringStream>("[]");
    auto body = std::make_unique<TSpliceStream>(record.shared_from_this());
    TKorFileReader source(*record.RecordStream);
    hives->WriteRaw(source, *body, woIndent);
    return body;
}

std::unique_ptr<TStream> BuildHistory(TLoadedRecord& record, const std::string& hiveId) {
    TKorFileReader source(*record.RecordStream);
    TJson* entry = nullptr;
    {
        std::lock_guard<std::mutex> lock(record.Lock);
        if (TJsonElement* history = record.RecordIndex->FindMember("\"history\"")) {
            entry = history->FindObjectByMember("\"hive\"", hiveId, source);
            if (!entry)
                entry = history->FindObjectByMember("\"hive\"", "\"" + hiveId + "\"", source);
        }
    }
    if (!entry)
        return std::make_unique<TStringStream>("{\"hive\":" + HiveIdAsJson(hiveId) +
                                               ", \"d\":[], \"c\":[]}");
    auto body = std::make_unique<TSpliceStream>(record.shared_from_this());
    entry->WriteRaw(source, *body, woIndent);
    return body;
}

namespace {

// Bytes of a name's text read for the title: enough for kMaxTitleBytes of text even when every
// character is written as an escape.
constexpr std::int32_t kTitleReadBytes = 8 * 1024;

// text cut to at most kMaxTitleBytes, at the start of a UTF-8 character, with "…" after the cut.
std::string CutTitle(std::string text) {
    if (text.size() <= kMaxTitleBytes)
        return text;
    std::size_t cut = kMaxTitleBytes - std::string_view("…").size();
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        --cut;
    text.resize(cut);
    return text + "…";
}

} // namespace

std::string ReadRecordTitle(TLoadedRecord& record) {
    TKorFileReader source(*record.RecordStream);
    std::lock_guard<std::mutex> lock(record.Lock);
    TJsonElement* device = record.RecordIndex->FindMember("\"device\"");
    TJson* fields = device ? device->FirstChild() : nullptr;
    if (!fields)
        return "Zuvraview";
    TJsonElement* name = fields->FindMember("\"name\"");
    if (!name)
        name = fields->FindMember("\"sn\"");
    return name ? CutTitle(name->ReadStringStart(source, kTitleReadBytes)) : "Zuvraview";
}

namespace {

// A JSON number: optional minus, digits without a leading zero, optional fraction and exponent.
bool IsJsonNumber(const std::string& text) {
    std::size_t i = 0;
    const auto digits = [&] {
        const std::size_t start = i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9')
            ++i;
        return i - start;
    };
    if (i < text.size() && text[i] == '-')
        ++i;
    const std::size_t intStart = i;
    const std::size_t intDigits = digits();
    if (intDigits == 0 || (intDigits > 1 && text[intStart] == '0'))
        return false;
    if (i < text.size() && text[i] == '.') {
        ++i;
        if (digits() == 0)
            return false;
    }
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-'))
            ++i;
        if (digits() == 0)
            return false;
    }
    return i == text.size();
}

// The length of the UTF-8 character at text[at]: 1 to 4, or 0 when the bytes there are not one
// (a stray continuation byte, an overlong form, a surrogate, a code point past U+10FFFF, a cut).
std::size_t Utf8Length(std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t k) {
        return at + k < text.size() ? static_cast<unsigned char>(text[at + k]) : 0u;
    };
    const unsigned lead = byte(0);
    if (lead < 0x80)
        return 1;
    std::size_t length;
    unsigned low = 0x80, high = 0xBF; // the range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    if (byte(1) < low || byte(1) > high)
        return 0;
    for (std::size_t k = 2; k < length; ++k)
        if ((byte(k) & 0xC0) != 0x80)
            return 0;
    return length;
}

// A complete JSON string: quotes around UTF-8 text without a bare quote or control character,
// and only the escapes JSON knows (\uXXXX with four hex digits).
bool IsJsonString(const std::string& text) {
    if (text.size() < 2 || text.front() != '"' || text.back() != '"')
        return false;
    for (std::size_t i = 1; i + 1 < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '"' || c < 0x20)
            return false;
        if (c >= 0x80) {
            const std::size_t length = Utf8Length(text, i);
            if (length == 0)
                return false;
            i += length - 1;
            continue;
        }
        if (c != '\\')
            continue;
        if (++i + 1 >= text.size())
            return false; // the backslash escapes the closing quote
        const char e = text[i];
        if (e == 'u') {
            if (i + 4 >= text.size())
                return false;
            for (std::size_t k = 1; k <= 4; ++k)
                if (HexValue(text[i + k]) < 0)
                    return false;
            i += 4;
        } else if (std::string_view("\"\\/bfnrt").find(e) == std::string_view::npos) {
            return false;
        }
    }
    return true;
}

} // namespace

std::string HiveIdAsJson(const std::string& hiveId) {
    if (IsJsonNumber(hiveId) || IsJsonString(hiveId))
        return hiveId;
    std::string out = "\"";
    for (std::size_t i = 0; i < hiveId.size(); ++i) {
        const char ch = hiveId[i];
        const auto c = static_cast<unsigned char>(ch);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += ch;
        } else if (c < 0x20 || c == 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
        } else if (c < 0x80) {
            out += ch;
        } else if (const std::size_t length = Utf8Length(hiveId, i)) {
            out.append(hiveId, i, length);
            i += length - 1;
        } else {
            out += "\\ufffd"; // a byte that is not UTF-8, as decoders show it
        }
    }
    return out + "\"";
}
