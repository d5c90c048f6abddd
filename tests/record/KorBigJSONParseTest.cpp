/*
 * Tests Parse over in-memory views served in pieces and over files, checking which inputs the
 * dialect accepts, the error and offset of each refusal, and the keys, kinds and value spans
 * recorded. ParseText parses once and dumps the index with DumpIndex. ParseGrind repeats that
 * parse at every piece size and from a file at two start positions, and requires one outcome
 * throughout, so each test states its expected result once. The two filters passed to Parse decide
 * which arrays and objects are indexed and which are kept as raw spans, and several tests run both
 * ways. A stream that generates its bytes on demand checks the 2 GiB size bound.
 */
#include "record/KorBigJSON.h"

#include "platform/SysUtils.h"
#include "record/KorUtils.h"
#include "tests/ExpectThrow.h"
#include "tests/TempFolder.h"
#include "tests/record/JsonTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// One parse's outcome, kept so that parses of the same text from different sources can be compared
// field by field.
struct ParseResult {
    bool Accepted;
    std::string Dump;
    TJsonParseStatus Status;
};

// Parses text from a view stream that serves it piece bytes at a time, so small pieces make
// tokens, escapes and CR LF pairs straddle reads.
ParseResult ParseText(const std::string& text, std::int64_t piece,
                      const TJsonWantsParseEvent& objects = AcceptAll,
                      const TJsonWantsParseEvent& arrays = AcceptAll) {
    TBytesViewStream stream(text, piece);
    TJson index;
    TJsonParseStatus status;
    const bool accepted = index.Parse(stream, objects, arrays, &status);
    // Acceptance and a None error must go together, however the parse ends.
    EXPECT_EQ(accepted, status.Error == TJsonParseError::None);
    return {accepted, DumpIndex(index), status};
}

// Parses text whole, then in pieces of every size from 1 to one past its length and of 4097
// bytes, and expects the same outcome, index and refusal (error and offset) each time.
ParseResult ParseGrind(const std::string& text, const TJsonWantsParseEvent& objects = AcceptAll,
                       const TJsonWantsParseEvent& arrays = AcceptAll) {
    // 1 << 30 exceeds every test text, so this parse gets the input in one piece and becomes the
    // reference the others must match.
    const ParseResult whole = ParseText(text, 1 << 30, objects, arrays);
    // One past the length adds a piece larger than the text; for "{}" the sizes tried are 1, 2 and
    // 3.
    const auto last = static_cast<std::int64_t>(text.size()) + 1;
    for (std::int64_t piece = 1; piece <= last; ++piece) {
        const ParseResult split = ParseText(text, piece, objects, arrays);
        EXPECT_EQ(split.Accepted, whole.Accepted) << "pieces of " << piece;
        EXPECT_EQ(split.Dump, whole.Dump) << "pieces of " << piece;
        EXPECT_EQ(split.Status.Error, whole.Status.Error) << "pieces of " << piece;
        EXPECT_EQ(split.Status.Offset, whole.Status.Offset) << "pieces of " << piece;
    }
    // For 4097-byte pieces only the dump is compared with the whole parse.
    EXPECT_EQ(ParseText(text, 4097, objects, arrays).Dump, whole.Dump);
    // From a file, which is read through views: from its start and from a position inside it,
    // where offsets count from.
    TempFolder folder;
    // At origin 5 the file starts with five '#' bytes, which no document accepts, so reading from
    // the file's start instead of its current position would change the outcome.
    for (const std::size_t origin : {std::size_t{0}, std::size_t{5}}) {
        auto file =
            TKorFileStream::OpenRead(folder.Write("r.korzuv", std::string(origin, '#') + text));
        file->SetPosition(static_cast<std::int64_t>(origin));
        TJson index;
        TJsonParseStatus status;
        EXPECT_EQ(index.Parse(*file, objects, arrays, &status), whole.Accepted);
        EXPECT_EQ(DumpIndex(index), whole.Dump) << "from a file at " << origin;
        EXPECT_EQ(status.Error, whole.Status.Error) << "from a file at " << origin;
        EXPECT_EQ(status.Offset, whole.Status.Offset) << "from a file at " << origin;
    }
    return whole;
}

struct DialectCase {
    const char* name;
    std::string input;
    bool accepted;
};

// Rows give only acceptance; errors and offsets are checked for agreement across pieces, files and
// filters. The rows pin the dialect's edges: blanks are only space, CR and LF; a numbers array
// takes no blank after a comma or before its ']'; scalars may follow object elements but not
// precede them; a zero byte ends the input, so what follows it after the root is ignored.
TEST(Parse, DialectTable) {
    using namespace std::string_literals;
    const DialectCase cases[] = {
        {"empty object", "{}", true},
        {"empty file", "", false},
        {"blanks only", " \r\n ", false},
        {"root array", "[]", false},
        {"blanks around the root", "\r\n {} \n\r ", true},
        {"tab before the root", "\t{}", false},
        {"byte-order mark", "\xEF\xBB\xBF{}", false},
        {"tab between tokens", "{\"a\":\t1}", false},
        {"trailing garbage", "{} x", false},
        {"second root", "{}{}", false},
        {"unfinished root", "{\"a\":1", false},
        {"string value", "{\"a\":\"x\"}", true},
        {"escaped quote in string", R"({"a":"x\"y"})", true},
        {"escaped quote in key", R"({"a\"b":1})", true},
        {"bare key", "{abc:1}", true},
        {"bare key with blank and quote", "{a b\":1}", true},
        {"key starting with digit", "{1a:1}", false},
        {"negative number", "{\"a\":-5}", true},
        {"fraction", "{\"a\":1.5}", true},
        {"exponent", "{\"a\":1e5}", true},
        {"negative exponent", "{\"a\":1e-5}", false},
        {"plus sign", "{\"a\":+1}", false},
        {"bare words", "{\"a\":true,\"b\":null}", true},
        {"number with CR LF", "{\"a\":12\r\n}", true},
        {"missing colon", "{\"a\" 1}", false},
        {"missing comma", "{\"a\":\"x\" \"b\":1}", false},
        {"trailing comma in object", "{\"a\":1,}", true},
        {"only a comma", "{,}", false},
        {"numbers array", "{\"a\":[1,2,3]}", true},
        {"blank after comma in numbers", "{\"a\":[1, 2]}", false},
        {"blank before closing bracket", "{\"a\":[1,2 ]}", false},
        {"blank after opening bracket", "{\"a\":[ 1,2]}", true},
        {"doubled and trailing commas", "{\"a\":[1,,2,]}", true},
        {"negative in array", "{\"a\":[-1]}", false},
        {"fraction in array", "{\"a\":[1.5]}", false},
        {"bare word in array", "{\"a\":[true]}", false},
        {"nested array", "{\"a\":[[1]]}", false},
        {"strings array", "{\"a\":[\"x\",\"y\"]}", true},
        {"string then number", "{\"a\":[\"x\",1]}", true},
        {"number then string", "{\"a\":[1,\"x\"]}", false},
        {"blank after string element", "{\"a\":[\"x\" ]}", false},
        {"objects then scalars", "{\"a\":[{},{\"b\":1} ,1,2]}", true},
        {"scalar then object", "{\"a\":[1,{}]}", false},
        {"trailing comma after object element", "{\"a\":[{},]}", true},
        {"trailing comma after scalar", "{\"a\":[\"x\",]}", false},
        {"empty array with blanks", "{\"a\":[ \r\n ]}", true},
        {"nested objects", "{\"a\":{\"b\":{\"c\":{}}}}", true},
        {"error deep inside", "{\"a\":1,\"o\":{\"b\":[{\"c\":{\"d\":+}}]}}", false},
        {"zero byte ends the input", "{\"a\":1\0}"s, false},
        {"zero byte after the root", "{}\0garbage"s, true},
        {"unterminated string", "{\"a\":\"x}", false},
        {"escape at the end", "{\"a\":\"x\\", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ParseResult indexed = ParseGrind(c.input);
        EXPECT_EQ(indexed.Accepted, c.accepted);
        // Skipping every value must not change what is accepted, nor why and where it is not.
        const ParseResult skipped = ParseGrind(c.input, AcceptNone, AcceptNone);
        EXPECT_EQ(skipped.Accepted, c.accepted);
        EXPECT_EQ(skipped.Status.Error, indexed.Status.Error);
        EXPECT_EQ(skipped.Status.Offset, indexed.Status.Offset);
    }
}

TEST(Parse, EveryErrorHasItsOwnText) {
    std::vector<std::string> texts;
    // Walks every error value from 0 through TooLarge, which the loop takes to be contiguous with
    // TooLarge last.
    for (int e = 0; e <= static_cast<int>(TJsonParseError::TooLarge); ++e)
        texts.push_back(JsonParseErrorText(static_cast<TJsonParseError>(e)));
    for (const std::string& text : texts) {
        EXPECT_FALSE(text.empty());
        // Counting each text among all of them catches two errors that share a message.
        EXPECT_EQ(std::count(texts.begin(), texts.end(), text), 1) << text;
    }
    // The nesting error's text must quote the number kJsonMaxNesting itself.
    EXPECT_NE(texts[static_cast<int>(TJsonParseError::NestingTooDeep)].find(
                  std::to_string(kJsonMaxNesting)),
              std::string::npos);
}

struct IndexCase {
    const char* name;
    std::string input;
    bool indexArrays;
    std::string dump;
};

// Dumps show key, kind, then span start..end as byte offsets. In {"hives":[1,2]} the '[' is at 9
// and ']' at 13, so 10..13 is the array's inside; kind 4 is the skipped array and kind 1 the
// indexed one over the same span. Indexed objects and empty indexed arrays have no span (0..0),
// and an indexed array's span covers only the scalars after its objects, 14..19 from "s" up to the
// ']'.
TEST(Parse, KeysKindsAndSpans) {
    const IndexCase cases[] = {
        {"skipped numbers array", "{\"hives\":[1,2]}", false, "\"hives\" k4 10..13\n"},
        {"indexed numbers array", "{\"hives\":[1,2]}", true, "\"hives\" k1 10..13\n"},
        {"number up to the brace, blank included", "{\"hive\":12 }", true, "\"hive\" k3 8..11\n"},
        {"string span with quotes", "{\"sn\":\"x\"}", true, "\"sn\" k3 6..9\n"},
        {"CR LF belongs to the number", "{\"a\":7\r\n}", true, "\"a\" k3 5..8\n"},
        {"bare key keeps its blank", "{ab :1}", true, "ab  k3 5..6\n"},
        {"skipped empty array", "{\"d\":[]}", false, "\"d\" k4 6..6\n"},
        {"skipped array keeps its blanks", "{\"d\":[ \n]}", false, "\"d\" k4 6..8\n"},
        {"indexed empty array has no span", "{\"d\":[]}", true, "\"d\" k1 0..0\n"},
        {"indexed array: objects as children, span of scalars", "{\"h\":[{\"x\":1},\"s\",2]}", true,
         "\"h\" k1 14..19\n {\n  \"x\" k3 11..12\n"},
        {"skipped object: inner text", "{\"o\":{\"x\":[1]} }", false, "\"o\" k5 6..13\n"},
        {"indexed object", "{\"o\":{\"x\":1}}", true, "\"o\" k2 0..0\n {\n  \"x\" k3 10..11\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both filters are set alike, so a row indexes every value below the root or skips every
        // one.
        const ParseResult r =
            ParseGrind(c.input, c.indexArrays ? TJsonWantsParseEvent(AcceptAll) : AcceptNone,
                       c.indexArrays ? TJsonWantsParseEvent(AcceptAll) : AcceptNone);
        EXPECT_TRUE(r.Accepted);
        EXPECT_EQ(r.Dump, c.dump);
    }
}

// Filters are asked only about arrays and objects that are members, in document order, never about
// scalars or the objects inside an array. Depth counts levels below the root and Keys[0..Depth]
// are the member keys on the way down, the array position left out, so "c" in the first history
// entry is seen at depth 1 with keys "history" and "c".
TEST(Parse, FiltersSeeTheKeyPath) {
    const std::string text = R"({"d":[],"history":[{"hive":1,"d":[1],"c":["x"]}],"o":{"d":[2]}})";
    std::vector<std::string> asked;
    const auto record = [&](const TJsonWantsParseStack& path) {
        std::string line = std::to_string(path.Depth) + ":";
        // Keys keep their quotes, so depth 1 joins into "history""d".
        for (std::int32_t i = 0; i <= path.Depth; ++i)
            line += path.Keys[static_cast<std::size_t>(i)];
        asked.push_back(line);
        return true;
    };
    TBytesViewStream stream(text);
    TJson index;
    ASSERT_TRUE(index.Parse(stream, record, record));
    const std::vector<std::string> expected = {
        "0:\"d\"", "0:\"history\"", "1:\"history\"\"d\"", "1:\"history\"\"c\"",
        "0:\"o\"", "1:\"o\"\"d\""};
    EXPECT_EQ(asked, expected);
}

// With every value declined, only the root's members "o" and "h" are asked about; nothing nested
// inside them is ever offered.
TEST(Parse, NothingInsideASkippedValueIsOffered) {
    const std::string text = R"({"o":{"a":{"b":[1]}},"h":[{"x":{}}]})";
    int asked = 0;
    const auto count = [&](const TJsonWantsParseStack&) {
        ++asked;
        return false;
    };
    TBytesViewStream stream(text);
    TJson index;
    ASSERT_TRUE(index.Parse(stream, count, count));
    EXPECT_EQ(asked, 2);
    // The object's span 6..19 runs from just after its '{' at 5 to its closing '}' at 19; the
    // array's 26..34 runs from after '[' at 25 to ']' at 34.
    EXPECT_EQ(DumpIndex(index), "\"o\" k5 6..19\n\"h\" k4 26..34\n");
}

// A hundred scalar members plus one object make 101. Members must hold exactly Count entries, and
// its first and last keys show document order.
TEST(Parse, TablesHoldExactlyTheirCount) {
    std::string text = "{";
    for (int i = 0; i < 100; ++i)
        text += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + ",";
    text += "\"last\":{}}";
    TBytesViewStream stream(text);
    TJson index;
    ASSERT_TRUE(index.Parse(stream, AcceptAll, AcceptAll));
    EXPECT_EQ(index.Count, 101);
    ASSERT_EQ(index.Members.size(), 101u);
    EXPECT_EQ(index.Members.front().Key, "\"k0\"");
    EXPECT_EQ(index.Members.back().Key, "\"last\"");
}

TEST(Parse, NestingBeyondTheBoundIsRefused) {
    // Builds levels nested objects, the root included: nested(2) is {"a":{}}.
    const auto nested = [](int levels) {
        std::string text;
        for (int i = 1; i < levels; ++i)
            text += "{\"a\":";
        text += "{}";
        for (int i = 1; i < levels; ++i)
            text += "}";
        return text;
    };
    for (const bool skip : {false, true}) {
        SCOPED_TRACE(skip ? "skipped" : "indexed");
        const TJsonWantsParseEvent filter = skip ? AcceptNone : AcceptAll;
        EXPECT_TRUE(ParseText(nested(kJsonMaxNesting), 1 << 20, filter, filter).Accepted);
        // One level past the bound is refused whether deep values are indexed or skipped, and so
        // are 100000 levels.
        EXPECT_FALSE(ParseText(nested(kJsonMaxNesting + 1), 1 << 20, filter, filter).Accepted);
        EXPECT_FALSE(ParseText(nested(100000), 1 << 20, filter, filter).Accepted);
    }
}

// A stream that makes up a document of a given length without holding it: a head, then digits
// and commas, then a tail at the very end.
class TSyntheticStream : public TStream {
public:
    // head is served from offset 0 and tail ends exactly at size; the bytes in between are
    // generated.
    TSyntheticStream(std::string head, std::string tail, std::int64_t size)
        : Head_(std::move(head)), Tail_(std::move(tail)), Size_(size) {}
    // Fills the buffer from Pos_ on: head and tail bytes one at a time, the filler in runs where
    // even offsets hold '7' and odd ones ','. At Pos_ 6 with the 6-byte head and count 4, the run
    // is "7,7,", since j starts at 1 for an even offset.
    std::int64_t Read(void* buffer, std::int64_t count) override {
        auto* out = static_cast<char*>(buffer);
        const std::int64_t n = std::min(count, Size_ - Pos_);
        // The filler run stops at this offset even inside one call, so the tail is always written
        // at its place.
        const std::int64_t tailStart = Size_ - static_cast<std::int64_t>(Tail_.size());
        for (std::int64_t i = 0; i < n;) {
            const std::int64_t at = Pos_ + i;
            if (at < static_cast<std::int64_t>(Head_.size())) {
                out[i++] = Head_[static_cast<std::size_t>(at)];
            } else if (at >= tailStart) {
                out[i++] = Tail_[static_cast<std::size_t>(at - tailStart)];
            } else {
                const std::int64_t run = std::min(n - i, tailStart - at);
                std::memset(out + i, '7', static_cast<std::size_t>(run));
                for (std::int64_t j = (at & 1) ? 0 : 1; j < run; j += 2)
                    out[i + j] = ',';
                i += run;
            }
        }
        Pos_ += n;
        return n;
    }
    std::int64_t Write(const void*, std::int64_t) override { return 0; }
    // Computes the new position from the start, the current position or the end, stores it in Pos_
    // and returns it.
    std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override {
        return Pos_ = (origin == TSeekOrigin::soBeginning ? 0
                       : origin == TSeekOrigin::soCurrent ? Pos_
                                                          : Size_) +
                      offset;
    }

private:
    // Head_ and Tail_ are the fixed ends, Size_ the total length and Pos_ the next offset Read
    // serves.
    std::string Head_, Tail_;
    std::int64_t Size_;
    std::int64_t Pos_ = 0;
};

TEST(Parse, DocumentsOver2GiBRaiseIntegerOverflow) {
    // With the head at offsets 0..5 and "7]}" at 2^31-3..2^31-1, the ']' is at 2^31-2, where the
    // skipped array's span ends; the filler's '7' at 2^31-4 joins the tail's '7' into one number.
    constexpr std::int64_t limit = std::int64_t{1} << 31;
    // Exactly 2 GiB: the last byte is at offset 2^31 - 1 and still counts.
    TSyntheticStream fits("{\"d\":[", "7]}", limit);
    TJson index;
    EXPECT_TRUE(index.Parse(fits, AcceptAll, AcceptNone));
    EXPECT_EQ(index.Members[0].ValueEnd, limit - 2);

    // One byte more: the byte at offset 2^31 cannot be counted.
    TSyntheticStream over("{\"d\":[", "7]}", limit + 1);
    TJson tooBig;
    TJsonParseStatus status;
    // Parse must throw EIntOverflow, and still leave TooLarge with offset 2^31 in the status it
    // was given.
    ExpectThrowMessage<EIntOverflow>([&] { tooBig.Parse(over, AcceptAll, AcceptNone, &status); },
                                     "Integer overflow");
    EXPECT_EQ(status.Error, TJsonParseError::TooLarge);
    EXPECT_EQ(status.Offset, limit);

    // A malformed document is still read to its end, so its size raises as well.
    TSyntheticStream malformed("x", "", limit + 10);
    TJson refused;
    // Parse throws here instead of returning false, though the first byte 'x' already breaks the
    // grammar.
    EXPECT_THROW(refused.Parse(malformed, AcceptAll, AcceptAll), EIntOverflow);
}

} // namespace
