// Parse: the grammar of the record dialect, read in one pass.
//
// The dialect is narrower and looser than standard JSON, and a record either indexes completely
// or is refused. Blanks are LF, CR and space only (a tab is an error). Keys are quoted or bare
// (a letter, then anything up to the colon). Member values are objects, arrays, strings, or bare
// runs of letters, digits, dots and blanks that begin with a letter, digit or minus. Array
// elements are objects, then optionally scalars: unsigned digit runs or strings, with no blanks
// around their commas; arrays never nest. Trailing commas before "}" and after an object element
// are accepted.
#include "record/KorBigJSON.h"

#include "platform/SysUtils.h"
#include "record/KorJsonReader.h"

#include <iterator>

namespace {

inline bool IsLetter(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}
inline bool IsDigit(unsigned char c) {
    return c >= '0' && c <= '9';
}

// How an array's contents are treated.
enum class TArrayMode {
    amIndexed, // object elements become children; the span covers the scalar elements
    amRaw,     // nothing inside is indexed; the span covers the inner text
    amSkipOnly // inside a value that is only validated: nothing is recorded
};

class TJsonParser {
public:
    TJsonParser(TStream& stream, const TJsonWantsParseEvent& onWantsObject,
                const TJsonWantsParseEvent& onWantsArray)
        : Ctx_(stream, kJsonReadBlock, kJsonViewSize), OnWantsObject_(onWantsObject),
          OnWantsArray_(onWantsArray) {}

    bool ParseDocument(TJson& root) {
        try {
            if (ParseRoot(root))
                return true;
            Ctx_.Drain();
        } catch (const EIntOverflow&) {
            Status_ = {TJsonParseError::TooLarge, std::int64_t{1} << 31};
            throw;
        }
        return false;
    }

    const TJsonParseStatus& Status() const { return Status_; }

private:
    bool ParseRoot(TJson& root) {
        unsigned char c = Ctx_.NextNonBlank();
        if (c != '{')
            return Fail(TJsonParseError::ExpectedRecord, c);
        if (!ParseObject(&root, 1))
            return false;
        c = Ctx_.NextNonBlank();
        return c == 0 || Fail(TJsonParseError::TextAfterRecord, c);
    }
    // Records the first failure: error at the byte c just read, or the end of the input when c
    // is the 0 that ends it. Always false, so that a failing step can return it.
    bool Fail(TJsonParseError error, unsigned char c) {
        if (Status_.Error == TJsonParseError::None)
            Status_ = c == 0 ? TJsonParseStatus{TJsonParseError::UnexpectedEnd, Ctx_.InputEnd()}
                             : TJsonParseStatus{error, Ctx_.Pos()};
        return false;
    }

    // Reads the members of one object whose "{" was just read, through its "}". With no table
    // the object is only validated (skip-only).
    bool ParseObject(TJson* table, std::int32_t nesting);
    // Reads the elements of one array whose "[" was just read, through its "]".
    bool ParseArray(TArrayMode mode, TJsonMember* member, std::int32_t nesting);
    bool ReadKey(unsigned char first, std::string* key);
    bool ReadBareValueTail(std::int32_t& end);

    TJsonMember& NextEntry(TJson& table, std::string&& key, TJsonKind kind);
    void EnterKey(const std::string& key);

    TJsonReadContext Ctx_;
    const TJsonWantsParseEvent& OnWantsObject_;
    const TJsonWantsParseEvent& OnWantsArray_;
    TJsonWantsParseStack KeyPath_;
    TJsonParseStatus Status_;
};

// Trims a member table to its recorded members when reading the object ends, however it ends.
struct TTrimOnExit {
    TJson* Table;
    ~TTrimOnExit() {
        if (Table) {
            Table->Members.resize(static_cast<std::size_t>(Table->Count));
            Table->Members.shrink_to_fit();
        }
    }
};

TJsonMember& TJsonParser::NextEntry(TJson& table, std::string&& key, TJsonKind kind) {
    auto& members = table.Members;
    const auto count = static_cast<std::size_t>(table.Count);
    if (members.size() <= count) {
        if (members.size() == members.capacity())
            members.reserve(count + count / 10 + 9);
        members.emplace_back();
    }
    TJsonMember& entry = members[count];
    entry.Key = std::move(key);
    entry.Kind = kind;
    return entry;
}

void TJsonParser::EnterKey(const std::string& key) {
    const auto depth = static_cast<std::size_t>(KeyPath_.Depth);
    if (KeyPath_.Keys.size() <= depth)
        KeyPath_.Keys.resize(depth + 1);
    KeyPath_.Keys[depth] = key;
}

bool TJsonParser::ReadKey(unsigned char first, std::string* key) {
    if (first == '"') {
        if (key)
            key->assign(1, '"');
        if (!Ctx_.SkipStringBody(key))
            return Fail(TJsonParseError::UnexpectedEnd, 0);
        const unsigned char c = Ctx_.NextNonBlank();
        return c == ':' || Fail(TJsonParseError::ExpectedColon, c);
    }
    // A bare key: from its letter up to the byte before the colon, blanks included.
    if (key)
        key->assign(1, static_cast<char>(first));
    for (;;) {
        const unsigned char c = Ctx_.Next();
        if (c == 0)
            return Fail(TJsonParseError::UnexpectedEnd, 0);
        if (c == ':')
            return true;
        if (key)
            key->push_back(static_cast<char>(c));
    }
}

// The rest of a bare value after its first byte, through the "," or "}" that ends it, whose
// offset is end; a "}" is handed back. Blanks inside belong to the value.
bool TJsonParser::ReadBareValueTail(std::int32_t& end) {
    for (;;) {
        const unsigned char c = Ctx_.Next();
        if (IsJsonBlank(c) || c == '.' || IsDigit(c) || IsLetter(c))
            continue;
        end = Ctx_.Pos();
        if (c == '}')
            Ctx_.Unread();
        return c == ',' || c == '}' || Fail(TJsonParseError::ExpectedCommaOrBrace, c);
    }
}

bool TJsonParser::ParseObject(TJson* table, std::int32_t nesting) {
    if (nesting > kJsonMaxNesting)
        return Fail(TJsonParseError::NestingTooDeep, '{');
    TTrimOnExit trim{table};
    std::string key;
    for (;;) {
        // Expect key.
        unsigned char c = Ctx_.NextNonBlank();
        if (c == '}')
            return true;
        if (c != '"' && !IsLetter(c))
            return Fail(TJsonParseError::ExpectedKey, c);
        if (!ReadKey(c, table ? &key : nullptr))
            return false;

        // Expect value.
        c = Ctx_.NextNonBlank();
        if (c == '{') {
            if (!table) {
                if (!ParseObject(nullptr, nesting + 1))
                    return false;
            } else {
                EnterKey(key);
                if (OnWantsObject_(KeyPath_)) {
                    TJsonMember& entry = NextEntry(*table, std::move(key), jkObject);
                    entry.Children.push_back(std::make_unique<TJson>());
                    TJson* child = entry.Children.back().get();
                    ++KeyPath_.Depth;
                    const bool ok = ParseObject(child, nesting + 1);
                    --KeyPath_.Depth;
                    if (!ok)
                        return false;
                } else {
                    TJsonMember& entry = NextEntry(*table, std::move(key), jkRawObject);
                    entry.ValueStart = CheckedAdd(Ctx_.Pos(), 1);
                    if (!ParseObject(nullptr, nesting + 1))
                        return false;
                    entry.ValueEnd = Ctx_.Pos();
                }
                table->Count = CheckedAdd(table->Count, 1);
            }
        } else if (c == '[') {
            if (!table) {
                if (!ParseArray(TArrayMode::amSkipOnly, nullptr, nesting))
                    return false;
            } else {
                EnterKey(key);
                const bool indexed = OnWantsArray_(KeyPath_);
                TJsonMember& entry =
                    NextEntry(*table, std::move(key), indexed ? jkArray : jkRawArray);
                if (indexed) {
                    ++KeyPath_.Depth;
                    if (!ParseArray(TArrayMode::amIndexed, &entry, nesting))
                        return false;
                    --KeyPath_.Depth;
                } else {
                    entry.ValueStart = CheckedAdd(Ctx_.Pos(), 1);
                    if (!ParseArray(TArrayMode::amRaw, &entry, nesting))
                        return false;
                }
                table->Count = CheckedAdd(table->Count, 1);
            }
        } else if (c == '"') {
            const std::int32_t start = Ctx_.Pos();
            if (!Ctx_.SkipStringBody(nullptr))
                return Fail(TJsonParseError::UnexpectedEnd, 0);
            if (table) {
                TJsonMember& entry = NextEntry(*table, std::move(key), jkScalar);
                entry.ValueStart = start;
                entry.ValueEnd = CheckedAdd(Ctx_.Pos(), 1);
                table->Count = CheckedAdd(table->Count, 1);
            }
        } else if (IsDigit(c) || IsLetter(c) || c == '-') {
            const std::int32_t start = Ctx_.Pos();
            std::int32_t end = 0;
            if (!ReadBareValueTail(end))
                return false;
            if (table) {
                TJsonMember& entry = NextEntry(*table, std::move(key), jkScalar);
                entry.ValueStart = start;
                entry.ValueEnd = end;
                table->Count = CheckedAdd(table->Count, 1);
            }
            continue; // straight to the next key: the comma is consumed, a "}" re-read there
        } else {
            return Fail(TJsonParseError::ExpectedValue, c);
        }

        // After value.
        c = Ctx_.NextNonBlank();
        if (c == '}')
            Ctx_.Unread();
        else if (c != ',')
            return Fail(TJsonParseError::ExpectedCommaOrBrace, c);
    }
}

bool TJsonParser::ParseArray(TArrayMode mode, TJsonMember* member, std::int32_t nesting) {
    const bool indexed = mode == TArrayMode::amIndexed;
    bool scalars = false;
    // Object elements first, each followed by "," or "]".
    unsigned char c;
    for (;;) {
        c = Ctx_.NextNonBlank();
        if (c != '{')
            break;
        TJson* child = nullptr;
        if (indexed) {
            member->Children.push_back(std::make_unique<TJson>());
            child = member->Children.back().get();
        }
        if (!ParseObject(child, nesting + 1))
            return false;
        c = Ctx_.NextNonBlank();
        if (c == ']')
            break;
        if (c != ',')
            return Fail(TJsonParseError::ExpectedCommaOrBracket, c);
    }
    // Then scalar elements: unsigned digit runs and strings, no blanks between them.
    if (c == '"' || IsDigit(c)) {
        scalars = true;
        if (indexed)
            member->ValueStart = Ctx_.Pos();
        for (;;) {
            if (c == '"') {
                if (!Ctx_.SkipStringBody(nullptr))
                    return Fail(TJsonParseError::UnexpectedEnd, 0);
                c = Ctx_.Next();
                if (c == ']')
                    break;
                if (c != ',')
                    return Fail(TJsonParseError::ExpectedCommaOrBracket, c);
                c = Ctx_.Next();
                if (c != '"' && !IsDigit(c))
                    return Fail(TJsonParseError::ExpectedElement, c);
            } else {
                Ctx_.SkipDigitsAndCommas();
                c = Ctx_.Next();
                if (c == ']')
                    break;
                // A number is never followed by a string, nor by blanks.
                return Fail(TJsonParseError::ExpectedNumberRunEnd, c);
            }
        }
    } else if (c != ']') {
        return Fail(TJsonParseError::ExpectedElement, c);
    }
    // c is the closing "]".
    if (mode == TArrayMode::amRaw || (indexed && scalars))
        member->ValueEnd = Ctx_.Pos();
    return true;
}

} // namespace

bool TJson::Parse(TStream& stream, const TJsonWantsParseEvent& onWantsObject,
                  const TJsonWantsParseEvent& onWantsArray, TJsonParseStatus* status) {
    TJsonParser parser(stream, onWantsObject, onWantsArray);
    // The status is handed out however the parse ends, EIntOverflow included.
    struct TReport {
        const TJsonParser& Parser;
        TJsonParseStatus* Status;
        ~TReport() {
            if (Status)
                *Status = Parser.Status();
        }
    } report{parser, status};
    return parser.ParseDocument(*this);
}

const char* JsonParseErrorText(TJsonParseError error) {
    // One row per error, in the order of the enumeration.
    static constexpr const char* kTexts[] = {
        "no error",
        "expected '{' at the start of the record",
        "expected a key or '}'",
        "expected ':' after the key",
        "expected a value",
        "expected ',' or '}' after the value",
        "expected an array element or ']'",
        "expected ',' or ']' after the array element",
        "expected a digit, ',' or ']' in a run of numbers",
        "unexpected text after the record",
        "the record ends too early",
        "objects nested more than 128 deep",
        "the record is larger than 2 GiB",
    };
    static_assert(std::size(kTexts) == static_cast<std::size_t>(TJsonParseError::TooLarge) + 1);
    return kTexts[static_cast<std::size_t>(error)];
}
