// The record index: the structure of one large JSON document as keys and byte offsets.
//
// Parse reads the document once, front to back, and builds a tree of member tables (TJson). For
// every member it keeps the key exactly as written, the kind of value, child tables for the
// objects and arrays the filters asked to index, and the byte span of the value's text in the
// file. Values are never held: the queries read them back from the file by offset, and WriteRaw
// copies them to its output unchanged.
//
//   TJson index;
//   auto file = TKorFileStream::OpenRead(name);
//   if (index.Parse(*file, AcceptAll, AcceptAll))
//       if (TJsonElement* hives = index.FindMember("\"hives\""))
//           hives->WriteRaw(*file, out, {woIndent});
#pragma once

#include "platform/Classes.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TJson;
class TJsonElement;

enum TJsonKind : std::uint8_t {
    jkArray = 1,     // indexed array: object elements as children, span of its scalar elements
    jkObject = 2,    // indexed object: one child table, no span
    jkScalar = 3,    // string, number or bare word: span of its text
    jkRawArray = 4,  // array left unindexed: span of its inner text
    jkRawObject = 5, // object left unindexed: span of its inner text
};

struct TJsonMember {
    std::string Key; // as written: quotes and escapes of a quoted key included
    TJsonKind Kind{};
    std::vector<std::unique_ptr<TJson>> Children;
    std::unique_ptr<TJsonElement> Element; // created by the first FindMember that finds it
    std::int32_t ValueStart = 0;           // the value's text is [ValueStart, ValueEnd)
    std::int32_t ValueEnd = 0;
    std::string RawText; // cache of that text, filled by LoadItemText
};

// The key path handed to the filters: Keys[0..Depth] is the path of the member being decided,
// outermost first, each key as stored. Entries after Depth are leftovers.
struct TJsonWantsParseStack {
    std::vector<std::string> Keys;
    std::int32_t Depth = 0;
};

// true = index the value (build child tables), false = record only its span.
using TJsonWantsParseEvent = std::function<bool(const TJsonWantsParseStack&)>;

enum TJsonWriteOption : std::uint8_t {
    woIndent = 1 << 0,   // indented output with line breaks
    woLineFeed = 1 << 1, // line breaks are LF alone instead of CR LF (with woIndent)
};
using TJsonWriteOptions = std::uint8_t;

// Why Parse refused a document.
enum class TJsonParseError : std::uint8_t {
    None,
    ExpectedRecord,         // the first byte that is not a blank is not "{"
    ExpectedKey,            // in an object, where a key or "}" belongs
    ExpectedColon,          // after a key
    ExpectedValue,          // after a key's colon
    ExpectedCommaOrBrace,   // after a member's value
    ExpectedElement,        // in an array, where an element or "]" belongs
    ExpectedCommaOrBracket, // after an array element
    ExpectedNumberRunEnd,   // in a run of numbers, something else than digits, "," or "]"
    TextAfterRecord,        // something else than blanks after the root object
    UnexpectedEnd,          // the input ends (or a zero byte ends it) inside the document
    NestingTooDeep,         // an object nested deeper than kJsonMaxNesting
    TooLarge,               // a byte at offset 2 GiB or later (Parse raises EIntOverflow)
};

// The text of a parse error: one short line, in lower case, without a full stop.
const char* JsonParseErrorText(TJsonParseError error);

// Why and where Parse refused a document: the error and the offset of the first byte the grammar
// could not take (for UnexpectedEnd the input's length; for TooLarge 2^31).
struct TJsonParseStatus {
    TJsonParseError Error = TJsonParseError::None;
    std::int64_t Offset = 0;
};

// Deepest nesting of objects that Parse accepts; deeper documents are refused like any other
// malformed document. Records nest four deep; the bound keeps the recursion of Parse and of
// WriteRaw (which runs on the server's threads, with their small stacks) far from any limit.
inline constexpr std::int32_t kJsonMaxNesting = 128;

// Bytes Parse reads from its stream at a time.
inline constexpr std::int32_t kJsonReadBlock = 256 * 1024;

class TJson {
public:
    TJson() = default;
    TJson(const TJson&) = delete;
    TJson& operator=(const TJson&) = delete;
    ~TJson();

    std::int32_t Count = 0;
    std::vector<TJsonMember> Members;

    // Indexes the whole document from stream (positioned at its start) into this empty table.
    // False when the document is not accepted; raises EIntOverflow ("Integer overflow") for a
    // document longer than 2 GiB. When status is given it tells why and where (also before
    // EIntOverflow leaves).
    bool Parse(TStream& stream, const TJsonWantsParseEvent& onWantsObject,
               const TJsonWantsParseEvent& onWantsArray, TJsonParseStatus* status = nullptr);

    // The element of the member whose stored key equals key byte for byte, or none.
    TJsonElement* FindMember(const std::string& key);

    // The text of member index, read from source once and cached. Raises EReadError when the
    // file has become shorter than the value, and a read failure's error as it comes.
    const std::string& LoadItemText(std::int32_t index, TStream& source);

    // Writes this object with braces and keys; spans are copied from source.
    void WriteRaw(TStream& source, TStream& dest, TJsonWriteOptions options);
};

// A view of one member of a table.
class TJsonElement {
public:
    TJsonElement(TJson* owner, std::int32_t index) : Owner(owner), Index(index) {}

    TJson* const Owner;
    const std::int32_t Index;

    TJsonMember& Member() const { return Owner->Members[static_cast<std::size_t>(Index)]; }

    // The first child table: an object's own table, or an array's first object element.
    TJson* FirstChild() const;

    // The first child table holding a member key whose raw text equals value.
    TJson* FindObjectByMember(const std::string& key, const std::string& value, TStream& source);

    // The text of a string member without its quotes, with \" and \uXXXX decoded; the raw text of
    // another scalar; empty for objects and arrays. Linear in the length of the value.
    std::string ReadString(TStream& source);
    // ReadString of at most the first maxRawBytes of the value's text, read without caching it:
    // a value that is longer gives the decoding of its start, up to the last escape that lies
    // wholly inside those bytes (backslashes at the cut are left out, since the byte after them
    // decides what they mean).
    std::string ReadStringStart(TStream& source, std::int32_t maxRawBytes);

    // Writes the member's value without its key.
    void WriteRaw(TStream& source, TStream& dest, TJsonWriteOptions options);
};
