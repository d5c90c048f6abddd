/*
 * Tests the queries and writers of an index built by Parse: finding members and child tables,
 * matching objects by a member's raw value text, decoding strings, caching spans in RawText, and
 * writing values back in indented or flat layout. Most tests share IndexedRecord, which indexes
 * kRecord with the history entries' "d" and "c" arrays kept raw. Each query then reads from the
 * same Source, since spans are offsets into it. Other tests parse small records of their own, and
 * some pass a failing or shorter source to see reads raise instead of giving partial text.
 */
#include "record/KorBigJSON.h"

#include "platform/SysUtils.h"
#include "tests/ExpectThrow.h"
#include "tests/record/JsonTestSupport.h"

#include <gtest/gtest.h>

namespace {

// Arrays named "d" and "c" directly inside the history entries stay unindexed, as in a record.
bool HistoryArraysRaw(const TJsonWantsParseStack& path) {
    // Used as the array filter: declines only the depth-1 arrays "d" and "c" under "history", so
    // those stay raw spans while "hives" and "history" are indexed.
    return !(path.Depth == 1 && path.Keys[0] == "\"history\"" &&
             (path.Keys[1] == "\"d\"" || path.Keys[1] == "\"c\""));
}

const std::string kRecord =
    R"({"device":{"name":"Vcelin \"U lesa\" \u00E9\u20AC","sn":"A1","serial":42 ,"info":{}},)"
    R"("hives":[{"id":1,"name":"Alfa"},{"id":2,"name":"Beta"}],)"
    R"("history":[{"hive":1,"d":[1,2,3,4],"c":["1|x|y"]},{"hive":"2","d":[],"c":[]},)"
    R"({"hive":3 ,"d":[5],"c":[]}],"empty":[]})";

class IndexedRecord : public ::testing::Test {
protected:
    // Objects are all indexed and arrays go through HistoryArraysRaw; a failed parse stops the
    // test before its body.
    void SetUp() override { ASSERT_TRUE(Index.Parse(Source, AcceptAll, HistoryArraysRaw)); }

    // Writes an element's value, or a whole table, into a memory stream and returns the bytes,
    // reading spans from Source.
    std::string Write(TJsonElement* element, TJsonWriteOptions options) {
        TMemoryStream out;
        element->WriteRaw(Source, out, options);
        return out.Data();
    }
    std::string Write(TJson* table, TJsonWriteOptions options) {
        TMemoryStream out;
        table->WriteRaw(Source, out, options);
        return out.Data();
    }

    // Declared before Index, so it is built first; every query reads its spans from it.
    TStringStream Source{kRecord};
    TJson Index;
};

// FindMember compares the stored key exactly, quotes and case included, and returns the same
// element object for a member each time; its Index is the member's position, 1 for "hives".
TEST_F(IndexedRecord, FindMemberComparesStoredKeys) {
    TJsonElement* hives = Index.FindMember("\"hives\"");
    ASSERT_NE(hives, nullptr);
    EXPECT_EQ(hives, Index.FindMember("\"hives\"")) << "the same element every time";
    EXPECT_EQ(hives->Index, 1);
    EXPECT_EQ(Index.FindMember("hives"), nullptr) << "keys keep their quotes";
    EXPECT_EQ(Index.FindMember("\"HIVES\""), nullptr);
    EXPECT_EQ(Index.FindMember("\"nothing\""), nullptr);
}

// FirstChild gives an object's table or an array's first object, and null for an empty array or a
// scalar.
TEST_F(IndexedRecord, FirstChild) {
    TJson* device = Index.FindMember("\"device\"")->FirstChild();
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->Count, 4);
    TJson* firstHive = Index.FindMember("\"hives\"")->FirstChild();
    ASSERT_NE(firstHive, nullptr);
    EXPECT_EQ(firstHive->Members[1].Key, "\"name\"");
    EXPECT_EQ(Index.FindMember("\"empty\"")->FirstChild(), nullptr);
    EXPECT_EQ(device->FindMember("\"sn\"")->FirstChild(), nullptr);
}

// Matching compares the member's raw span byte for byte: the string "2" needs its quotes, and hive
// 3, followed by a blank, has the text "3 ".
TEST_F(IndexedRecord, FindObjectByMemberComparesRawText) {
    TJsonElement* history = Index.FindMember("\"history\"");
    TJson* first = history->Member().Children[0].get();
    TJson* second = history->Member().Children[1].get();
    EXPECT_EQ(history->FindObjectByMember("\"hive\"", "1", Source), first);
    EXPECT_EQ(history->FindObjectByMember("\"hive\"", "2", Source), nullptr);
    EXPECT_EQ(history->FindObjectByMember("\"hive\"", "\"2\"", Source), second);
    EXPECT_EQ(history->FindObjectByMember("\"hive\"", "3", Source), nullptr)
        << "a blank before the comma is part of the text";
    EXPECT_NE(history->FindObjectByMember("\"hive\"", "3 ", Source), nullptr);
    EXPECT_EQ(history->FindObjectByMember("hive", "1", Source), nullptr);
}

TEST_F(IndexedRecord, ReadString) {
    TJson* device = Index.FindMember("\"device\"")->FirstChild();
    EXPECT_EQ(device->FindMember("\"name\"")->ReadString(Source),
              "Vcelin \"U lesa\" \xC3\xA9\xE2\x82\xAC");
    EXPECT_EQ(device->FindMember("\"sn\"")->ReadString(Source), "A1");
    EXPECT_EQ(device->FindMember("\"serial\"")->ReadString(Source), "42 ");
    EXPECT_EQ(device->FindMember("\"info\"")->ReadString(Source), "");
    EXPECT_EQ(Index.FindMember("\"hives\"")->ReadString(Source), "");
}

struct StringCase {
    const char* name;
    std::string fileText;
    std::string expected;
};

TEST(ReadString, EscapesTable) {
    const StringCase cases[] = {
        {"plain", R"("abc")", "abc"},
        {"escaped quote", R"("a\"b")", "a\"b"},
        {"backslash before escaped quote", R"("a\\\"b")", "a\"b"},
        {"two-byte encoding", R"("\u00e9")", "\xC3\xA9"},
        {"three-byte encoding", R"("\u20AC")", "\xE2\x82\xAC"},
        {"one byte", R"("\u0041B")", "AB"},
        {"surrogate pair, each on its own", R"("\uD83D\uDE00")", "\xED\xA0\xBD\xED\xB8\x80"},
        {"not hexadecimal gives 0", R"("x\uZZZZy")", std::string("x\0y", 3)},
        {"fewer than four bytes at the end", R"("\u41")", "A"},
        {"encoding that forms a new escape", R"("\u005Cu0041")", "A"},
        {"other escapes stay", R"("a\nb\\c\/d")", R"(a\nb\\c\/d)"},
        {"every backslash of a run before a quote goes", R"("a\\\\\\\"b")", "a\"b"},
        {"backslashes at the end stay", R"("ab\\\\")", R"(ab\\\\)"},
        {"an encoded backslash before a quote stays", R"("\u005C\"")", "\\\""},
        {"quotes one after another", R"("\"\"\"")", "\"\"\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TStringStream source("{\"s\":" + c.fileText + "}");
        TJson index;
        ASSERT_TRUE(index.Parse(source, AcceptAll, AcceptAll));
        EXPECT_EQ(index.FindMember("\"s\"")->ReadString(source), c.expected);
    }
}

// The start of a long value decodes as the whole value's start does; an escape or a run of
// backslashes that the cut parts is left out rather than decoded wrongly.
TEST(ReadStringStart, DecodesTheStartOfALongValue) {
    const StringCase cases[] = {
        {"short value read whole", R"("a\"b")", "a\"b"},
        {"plain text cut", R"("abcdefghijklmnop")", "abcdefgh"},
        {"escape cut in its digits", R"("abcde\u0041zz")", "abcde"},
        {"escape whole before the cut", R"("ab\u0041zzzz")", "abA"},
        {"backslashes at the cut", R"("abcd\\\\\"x")", "abcd"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TStringStream source("{\"s\":" + c.fileText + "}");
        TJson index;
        ASSERT_TRUE(index.Parse(source, AcceptAll, AcceptAll));
        TJsonElement* value = index.FindMember("\"s\"");
        EXPECT_EQ(value->ReadStringStart(source, 9), c.expected);
    }
}

// A stream whose reads fail as a failing disk's do.
class TFailingStream : public TStringStream {
public:
    using TStringStream::TStringStream;
    // Every read throws, naming the current position.
    std::int64_t Read(void*, std::int64_t) override {
        throw EFileReadError("r.korzuv", Position(), "Input/output error");
    }
};

TEST(ReadFailure, RaisesThroughParseAndQueriesInsteadOfLookingLikeTheEnd) {
    TFailingStream failing("{\"a\":1}");
    TJson index;
    // Parse lets the read error through with file name, offset and reason in its message, instead
    // of treating the failure as the end of input.
    ExpectThrowMessage<EFileReadError>([&] { index.Parse(failing, AcceptAll, AcceptAll); },
                                       "r.korzuv: read error at byte 0 (Input/output error)");

    TStringStream good("{\"a\":\"text\"}");
    TJson other;
    ASSERT_TRUE(other.Parse(good, AcceptAll, AcceptAll));
    TFailingStream source(good.DataString());
    EXPECT_THROW(other.FindMember("\"a\"")->ReadString(source), EFileReadError);
    // ReadString on a failing source throws, and the member's RawText cache stays empty.
    EXPECT_EQ(other.Members[0].RawText, "") << "nothing of a failed read is kept";
    TStringStream shorter("{\"a\":\"te");
    // The span of "a" reaches past this shorter copy's end, so ReadString throws EReadError
    // instead of returning "te".
    EXPECT_THROW(other.FindMember("\"a\"")->ReadString(shorter), EReadError)
        << "a file that became shorter gives no part of the value";
}

// LoadItemText reads member i's span and keeps it in RawText; member 3, "info", is an object with
// no span, so both stay empty.
TEST_F(IndexedRecord, LoadItemTextCachesTheSpan) {
    TJson* device = Index.FindMember("\"device\"")->FirstChild();
    EXPECT_EQ(device->LoadItemText(1, Source), "\"A1\"");
    EXPECT_EQ(device->Members[1].RawText, "\"A1\"");
    EXPECT_EQ(device->LoadItemText(3, Source), "") << "an object has no span";
    EXPECT_EQ(device->Members[3].RawText, "");
}

// Indented layout starts an indexed value on a new line with CR LF and ": " after keys, indenting
// the array by three blanks, its objects by five and their members by six. Flat layout adds no
// blanks but one before and one after the array.
TEST_F(IndexedRecord, HiveListLayout) {
    const std::string expected =
        "\r\n   [\r\n"
        "     {\r\n      \"id\": 1,\r\n      \"name\": \"Alfa\"\r\n     },\r\n"
        "     {\r\n      \"id\": 2,\r\n      \"name\": \"Beta\"\r\n     }\r\n"
        "   ]";
    TJsonElement* hives = Index.FindMember("\"hives\"");
    EXPECT_EQ(Write(hives, woIndent), expected);
    EXPECT_EQ(Write(hives, 0), R"( [{"id":1,"name":"Alfa"},{"id":2,"name":"Beta"}] )");
}

TEST_F(IndexedRecord, HistoryEntryLayout) {
    TJsonElement* history = Index.FindMember("\"history\"");
    TJson* entry = history->FindObjectByMember("\"hive\"", "1", Source);
    // A table written alone opens with one blank; a raw array after ": " gets a blank ahead of its
    // copied text, giving two, while a scalar gets one.
    EXPECT_EQ(Write(entry, woIndent), " {\r\n  \"hive\": 1,\r\n  \"d\":  [1,2,3,4],\r\n"
                                      "  \"c\":  [\"1|x|y\"]\r\n }");
    EXPECT_EQ(Write(entry, 0), R"({"hive":1,"d":[1,2,3,4],"c":["1|x|y"]})");
    TJson* empty = history->FindObjectByMember("\"hive\"", "\"2\"", Source);
    EXPECT_EQ(Write(empty, woIndent), " {\r\n  \"hive\": \"2\",\r\n  \"d\":  [],\r\n"
                                      "  \"c\":  []\r\n }");
}

// Writes member 0 alone for each kind: raw arrays and objects are copied with their inner blanks,
// a scalar with its CR LF, and only indexed objects get new lines.
TEST(WriteRaw, MemberKindsTable) {
    struct Case {
        const char* name;
        std::string record;
        bool indexArrays;
        std::string indented, flat;
    };
    const Case cases[] = {
        {"empty indexed array", R"({"a":[]})", true, " []", "[]"},
        {"empty raw array", R"({"a":[]})", false, " []", "[]"},
        {"raw array keeps blanks", "{\"a\":[ 1,2]}", false, " [ 1,2]", "[ 1,2]"},
        {"indexed array of numbers", R"({"a":[1,2]})", true, " [1,2]", "[1,2]"},
        {"raw object", R"({"a":{"b": 1}})", false, R"( {"b": 1})", R"({"b": 1})"},
        {"scalar with CR LF", "{\"a\":5\r\n}", true, "5\r\n", "5\r\n"},
        {"indexed object", R"({"a":{"b":1}})", true, "\r\n   {\r\n    \"b\": 1\r\n   }",
         R"({"b":1})"},
        {"objects of a nested array", R"({"o":{"a":[{"b":1}]}})", true,
         "\r\n   {\r\n    \"a\": \r\n     [\r\n       {\r\n        \"b\": 1\r\n       }\r\n"
         "     ]\r\n   }",
         R"({"a":[{"b":1}]})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TStringStream source(c.record);
        TJson index;
        const TJsonWantsParseEvent filter = c.indexArrays ? AcceptAll : AcceptNone;
        ASSERT_TRUE(index.Parse(source, filter, filter));
        TMemoryStream indented, flat;
        // Builds the element for member 0 directly, not through FindMember, so that its WriteRaw
        // writes just that member's value.
        index.Members[0].Element = std::make_unique<TJsonElement>(&index, 0);
        index.Members[0].Element->WriteRaw(source, indented, woIndent);
        index.Members[0].Element->WriteRaw(source, flat, 0);
        EXPECT_EQ(indented.Data(), c.indented);
        EXPECT_EQ(flat.Data(), c.flat);
    }
}

TEST(WriteRaw, LineFeedOptionLeavesCopiedCarriageReturns) {
    TStringStream source("{\"a\":1\r\n,\"o\":{\"b\":2}}");
    TJson index;
    ASSERT_TRUE(index.Parse(source, AcceptAll, AcceptAll));
    TMemoryStream out;
    // woLineFeed makes the line breaks the writer adds LF only, yet the CR LF copied within the
    // span of "a" stays as it was.
    index.WriteRaw(source, out, woIndent | woLineFeed);
    EXPECT_EQ(out.Data(), " {\n  \"a\": 1\r\n,\n  \"o\": \n   {\n    \"b\": 2\n   }\n }");
}

TEST(WriteRaw, ShortSourceRaisesStreamReadError) {
    const std::string record = R"({"hive":1,"d":[1,2,3,4,5,6,7,8,9]})";
    TStringStream source(record);
    TJson index;
    ASSERT_TRUE(index.Parse(source, AcceptAll, AcceptNone));
    // The copy ends at offset 20, inside the raw "d" span 15..32, so copying that span must raise
    // EReadError.
    TStringStream truncated(record.substr(0, 20));
    TMemoryStream out;
    ExpectThrowMessage<EReadError>([&] { index.WriteRaw(truncated, out, woIndent); },
                                   "Stream read error");
}

TEST(WriteRaw, SpansLargerThanTheCopyBuffer) {
    std::string digits;
    // The digits outgrow three copy buffers, so the raw "d" span is copied in several chunks; flat
    // output of a record without extra blanks must match it byte for byte.
    while (digits.size() < 3 * TStream::kCopyBufferSize)
        digits += "1234567,";
    digits += "9";
    const std::string record = "{\"d\":[" + digits + "]}";
    TStringStream source(record);
    TJson index;
    ASSERT_TRUE(index.Parse(source, AcceptAll, AcceptNone));
    TMemoryStream out;
    index.WriteRaw(source, out, 0);
    EXPECT_EQ(out.Data(), record);
}

} // namespace
