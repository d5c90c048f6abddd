// The grammar of the record dialect, walked once over the bytes of a stream.
//
// The dialect is narrower and looser than standard JSON, and a record either indexes completely
// or is refused. Blanks are LF, CR and space only (a tab is an error). Keys are quoted or bare
// (a letter, then anything up to the colon). Member values are objects, arrays, strings, or bare
// runs of letters, digits, dots and blanks that begin with a letter, digit or minus. Array
// elements are objects, then optionally scalars: unsigned digit runs or strings, with no blanks
// around their commas; arrays never nest. Trailing commas before "}" and after an object element
// are accepted.
//
// TJsonWalker applies the grammar and records nothing: it tells a visitor what it meets, as keys
// and byte offsets. The visitor decides, for every object or array value, whether it walks that
// value's contents itself or hands them to TJsonSkipper, the visitor that records nothing (the
// value is then only validated and its span reported). The index builder of Parse is the other
// visitor (KorBigJSONParse.cpp). Since one walker reads every byte either way, a document is
// refused with the same error at the same offset whatever is indexed of it.
//
// What a visitor V provides. Offsets are those of TJsonReadContext::Pos(); a member's key is
// handed over with its value, exactly as written (quotes and escapes included).
//   static constexpr bool kKeepsKeys   the walker collects the keys' bytes (false: keys are empty)
//   String(key, open, close)           a string value from its opening to its closing quote
//   Bare(key, start, end)              a bare value: [start, end), end at the "," or "}" after it
//   bool EnterObject(key, brace)       an object value whose "{" is at brace: true = its members
//                                      go to V and LeaveObject() follows; false = they go to the
//                                      skipper and LeaveRaw(its "}") follows
//   bool EnterArray(key, bracket)      likewise for an array value: true = its elements go to V
//                                      and LeaveArray() follows; false = LeaveRaw(its "]") follows
//   LeaveObject(), LeaveArray(), LeaveRaw(close)
//   EnterElement(), LeaveElement()     around the members of an object element of an array
//   Scalars(start, end)                the scalar elements of an array, [start, "]")
// After a refusal no Leave... call comes for the values that were open.
//
// The visitor is a template parameter, so that a walk is one piece of code per visitor: the
// skipper's calls compile to nothing, and a skipped "d" array costs what the scan of its digits
// and commas costs.
#pragma once

#include "platform/FileView.h"
#include "platform/SysUtils.h"
#include "record/KorBigJSON.h"
#include "record/KorJsonReader.h"

#include <cstdint>
#include <string>

inline bool IsJsonLetter(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}
inline bool IsJsonDigit(unsigned char c) {
    return c >= '0' && c <= '9';
}

// The visitor of a value that is only validated: it records nothing and walks nothing itself.
struct TJsonSkipper {
    static constexpr bool kKeepsKeys = false;
    void String(std::string&&, std::int32_t, std::int32_t) {}
    void Bare(std::string&&, std::int32_t, std::int32_t) {}
    bool EnterObject(std::string&&, std::int32_t) { return false; }
    bool EnterArray(std::string&&, std::int32_t) { return false; }
    void LeaveObject() {}
    void LeaveArray() {}
    void LeaveRaw(std::int32_t) {}
    void EnterElement() {}
    void LeaveElement() {}
    void Scalars(std::int32_t, std::int32_t) {}
};

class TJsonWalker {
public:
    explicit TJsonWalker(TStream& stream)
        : Ctx_(stream, kJsonReadBlock, TFileView::SequentialLength()) {}

    // Walks the whole document: blanks, the root object (its members told to visitor), blanks.
    // False when the document is refused, after the rest of the input has been read; Status()
    // then says why and where. A byte at offset 2^31 raises EIntOverflow, with the status
    // TooLarge.
    template <class V> bool Document(V& visitor) {
        try {
            if (Root(visitor))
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
    template <class V> bool Root(V& visitor) {
        unsigned char c = Ctx_.NextNonBlank();
        if (c != '{')
            return Fail(TJsonParseError::ExpectedRecord, c);
        if (!Object(visitor, 1))
            return false;
        c = Ctx_.NextNonBlank();
        return c == 0 || Fail(TJsonParseError::TextAfterRecord, c);
    }

    // The members of one object whose "{" was just read, through its "}".
    template <class V> bool Object(V& visitor, std::int32_t nesting);
    // The elements of one array whose "[" was just read, through its "]".
    template <class V> bool Array(V& visitor, std::int32_t nesting);

    // Records the first failure: error at the byte c just read, or the end of the input when c
    // is the 0 that ends it. Always false, so that a failing step can return it.
    bool Fail(TJsonParseError error, unsigned char c) {
        if (Status_.Error == TJsonParseError::None)
            Status_ = c == 0 ? TJsonParseStatus{TJsonParseError::UnexpectedEnd, Ctx_.InputEnd()}
                             : TJsonParseStatus{error, Ctx_.Pos()};
        return false;
    }
    // A key whose first byte was just read, through its colon; its bytes go to key when given.
    bool ReadKey(unsigned char first, std::string* key);
    // The rest of a bare value after its first byte, through the "," or "}" that ends it, whose
    // offset is end; a "}" is handed back. Blanks inside belong to the value.
    bool ReadBareValueTail(std::int32_t& end);

    TJsonReadContext Ctx_;
    TJsonSkipper Skipper_;
    TJsonParseStatus Status_;
};

inline bool TJsonWalker::ReadKey(unsigned char first, std::string* key) {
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

inline bool TJsonWalker::ReadBareValueTail(std::int32_t& end) {
    for (;;) {
        const unsigned char c = Ctx_.Next();
        if (IsJsonBlank(c) || c == '.' || IsJsonDigit(c) || IsJsonLetter(c))
            continue;
        end = Ctx_.Pos();
        if (c == '}')
            Ctx_.Unread();
        return c == ',' || c == '}' || Fail(TJsonParseError::ExpectedCommaOrBrace, c);
    }
}

template <class V> bool TJsonWalker::Object(V& visitor, std::int32_t nesting) {
    if (nesting > kJsonMaxNesting)
        return Fail(TJsonParseError::NestingTooDeep, '{');
    std::string key;
    for (;;) {
        // Expect key.
        unsigned char c = Ctx_.NextNonBlank();
        if (c == '}')
            return true;
        if (c != '"' && !IsJsonLetter(c))
            return Fail(TJsonParseError::ExpectedKey, c);
        if (!ReadKey(c, V::kKeepsKeys ? &key : nullptr))
            return false;

        // Expect value.
        c = Ctx_.NextNonBlank();
        if (c == '{') {
            if (visitor.EnterObject(std::move(key), Ctx_.Pos())) {
                if (!Object(visitor, nesting + 1))
                    return false;
                visitor.LeaveObject();
            } else {
                if (!Object(Skipper_, nesting + 1))
                    return false;
                visitor.LeaveRaw(Ctx_.Pos());
            }
        } else if (c == '[') {
            if (visitor.EnterArray(std::move(key), Ctx_.Pos())) {
                if (!Array(visitor, nesting))
                    return false;
                visitor.LeaveArray();
            } else {
                if (!Array(Skipper_, nesting))
                    return false;
                visitor.LeaveRaw(Ctx_.Pos());
            }
        } else if (c == '"') {
            const std::int32_t open = Ctx_.Pos();
            if (!Ctx_.SkipStringBody(nullptr))
                return Fail(TJsonParseError::UnexpectedEnd, 0);
            visitor.String(std::move(key), open, Ctx_.Pos());
        } else if (IsJsonDigit(c) || IsJsonLetter(c) || c == '-') {
            const std::int32_t start = Ctx_.Pos();
            std::int32_t end = 0;
            if (!ReadBareValueTail(end))
                return false;
            visitor.Bare(std::move(key), start, end);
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

template <class V> bool TJsonWalker::Array(V& visitor, std::int32_t nesting) {
    // Object elements first, each followed by "," or "]".
    unsigned char c;
    for (;;) {
        c = Ctx_.NextNonBlank();
        if (c != '{')
            break;
        visitor.EnterElement();
        if (!Object(visitor, nesting + 1))
            return false;
        visitor.LeaveElement();
        c = Ctx_.NextNonBlank();
        if (c == ']')
            break;
        if (c != ',')
            return Fail(TJsonParseError::ExpectedCommaOrBracket, c);
    }
    if (c == ']')
        return true;
    // Then scalar elements: unsigned digit runs and strings, no blanks between them.
    if (c != '"' && !IsJsonDigit(c))
        return Fail(TJsonParseError::ExpectedElement, c);
    const std::int32_t start = Ctx_.Pos();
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
            if (c != '"' && !IsJsonDigit(c))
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
    visitor.Scalars(start, Ctx_.Pos());
    return true;
}
