/*
 * Tests how the window logic loads a record file and what answers are built from it.
 * TForm1::LoadRecord reads RecordFileName and either installs a new current record or leaves none,
 * and CurrentRecord hands out the loaded record as a handle that stays usable after a later load
 * replaces it. OpenRecord builds a record straight from a file without a form. BuildHiveList and
 * BuildHistory give the answer bodies as streams, HiveIdAsJson turns a requested id into JSON
 * text, and ReadRecordTitle gives the record's title.
 */
#include "app/UnitMain.h"

#include "platform/SysUtils.h"
#include "tests/ExpectThrow.h"
#include "tests/app/RecordTestFiles.h"

#include <gtest/gtest.h>

namespace {

// Hive 1's history entry has d and c arrays plus a nested extra.d, and hive "x" has a string id,
// so number ids, string ids and arrays at several depths all occur.
const char* const kRecord = R"({"device":{"name":"Hive scale","sn":"SN7"},"d":[1,2],)"
                            R"("hives":[{"id":1,"name":"A"},{"id":"x","name":"B"}],)"
                            "\"history\":[{\"hive\":1,\"d\":[100,2,3,4],\"c\":[\"5|swarm|z\"],"
                            "\"extra\":{\"d\":[9]}},{\"hive\":\"x\",\"d\":[],\"c\":[]}]}";

// The stack holds the quoted keys on the path and a depth; per the table, AcceptArray refuses only
// "d" or "c" directly under "history" at depth 1, and accepts other keys, other depths and
// unquoted keys.
TEST(RecordFilters, AcceptArrayTable) {
    struct Case {
        std::vector<std::string> keys;
        std::int32_t depth;
        bool accepted;
    };
    const Case cases[] = {
        {{"\"history\"", "\"d\""}, 1, false},
        {{"\"history\"", "\"c\""}, 1, false},
        {{"\"history\"", "\"e\""}, 1, true},
        {{"\"d\""}, 0, true},
        {{"\"c\""}, 0, true},
        {{"\"other\"", "\"d\""}, 1, true},
        {{"\"history\"", "\"extra\"", "\"d\""}, 2, true},
        {{"history", "d"}, 1, true}, // keys are compared with their quotes
        {{"\"history\"", "\"d\"", "leftover"}, 0, true},
    };
    for (const auto& c : cases) {
        TJsonWantsParseStack path{c.keys, c.depth};
        EXPECT_EQ(AcceptArray(path), c.accepted) << c.keys.back() << " at " << c.depth;
        // AcceptObject is expected to accept every path of the table, refused arrays included.
        EXPECT_TRUE(AcceptObject(path));
    }
}

// Top-level d is indexed (jkArray), d and c of a history entry are kept raw (jkRawArray), and the
// d under extra is indexed again, as the filter table above decides.
TEST(LoadRecord, HistoryArraysStayUnindexed) {
    TempFolder folder;
    TForm1 form({}, "", {});
    form.RecordFileName = folder.Write("a.korzuv", kRecord);
    ASSERT_TRUE(form.LoadRecord());
    auto record = form.CurrentRecord();
    ASSERT_NE(record, nullptr);
    TJson& index = *record->RecordIndex;
    EXPECT_EQ(index.FindMember("\"d\"")->Member().Kind, jkArray);
    // FirstChild of the history member is its first entry, the one of hive 1.
    TJson* entry = index.FindMember("\"history\"")->FirstChild();
    EXPECT_EQ(entry->FindMember("\"d\"")->Member().Kind, jkRawArray);
    EXPECT_EQ(entry->FindMember("\"c\"")->Member().Kind, jkRawArray);
    TJson* extra = entry->FindMember("\"extra\"")->FirstChild();
    EXPECT_EQ(extra->FindMember("\"d\"")->Member().Kind, jkArray) << "deeper d is indexed";
}

// Each case first loads the good file, so the failing load has to drop a record that was there,
// not merely keep none.
TEST(LoadRecord, FailuresLeaveNoRecord) {
    TempFolder folder;
    TForm1 form({}, "", {});
    const std::string good = folder.Write("good.korzuv", kRecord);
    // A tab inside the JSON text, which the indexer refuses.
    const std::string tabbed = folder.Write("tab.korzuv", "{\"a\":\t1}");

    // A fresh form has an empty RecordFileName, and LoadRecord returns false without raising.
    EXPECT_FALSE(form.LoadRecord()) << "no file name";

    const struct {
        const char* name;
        std::string file;
    } cases[] = {
        {"deleted file", folder.PathOf("gone.korzuv")},
        {"not valid for the indexer", tabbed},
        {"a folder", folder.PathOf("")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        form.RecordFileName = good;
        ASSERT_TRUE(form.LoadRecord());
        form.RecordFileName = c.file;
        EXPECT_FALSE(form.LoadRecord());
        EXPECT_EQ(form.CurrentRecord(), nullptr);
    }

    // An existing file that cannot be opened (a writer holds it): the open error propagates.
    form.RecordFileName = good;
    ASSERT_TRUE(form.LoadRecord());
    form.RecordFileName = folder.Write("locked.korzuv", kRecord);
    // The writer lives until the end of the test, so it holds the file while LoadRecord runs.
    auto writer =
        TKorFileStream::CreateReadWrite(form.RecordFileName, FILE_SHARE_READ, OPEN_EXISTING, 0);
    // The failed open both raises and clears the record that was loaded.
    EXPECT_THROW(form.LoadRecord(), EFCreateError);
    EXPECT_EQ(form.CurrentRecord(), nullptr);
}

// The handle taken before the second load still answers from the first file, so a request in
// flight keeps its own record.
TEST(LoadRecord, ARequestKeepsItsRecordAcrossAReload) {
    TempFolder folder;
    TForm1 form({}, "", {});
    form.RecordFileName = folder.Write("one.korzuv", kRecord);
    ASSERT_TRUE(form.LoadRecord());
    auto inFlight = form.CurrentRecord();
    form.RecordFileName = folder.Write("two.korzuv", R"({"hives":[]})");
    ASSERT_TRUE(form.LoadRecord());
    EXPECT_NE(form.CurrentRecord(), inFlight);
    // Lines end in CR LF; raw arrays appear as written in the file, after two spaces, while the
    // indexed extra object is laid out anew with deeper indentation.
    EXPECT_EQ(ReadAll(*BuildHistory(*inFlight, "1")),
              " {\r\n  \"hive\": 1,\r\n  \"d\":  [100,2,3,4],\r\n  \"c\":  [\"5|swarm|z\"],\r\n"
              "  \"extra\": \r\n   {\r\n    \"d\":  [9]\r\n   }\r\n }");
}

TEST(Answers, HiveListHistoryAndTitle) {
    TempFolder folder;
    auto record = OpenRecord(folder.Write("a.korzuv", kRecord));
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(ReadAll(*BuildHiveList(*record)),
              "\r\n   [\r\n     {\r\n      \"id\": 1,\r\n      \"name\": \"A\"\r\n     },\r\n"
              "     {\r\n      \"id\": \"x\",\r\n      \"name\": \"B\"\r\n     }\r\n   ]");
    EXPECT_EQ(ReadAll(*BuildHistory(*record, "x")),
              " {\r\n  \"hive\": \"x\",\r\n  \"d\":  [],\r\n  \"c\":  []\r\n }");
    // An id with no history entry gets a built answer with the id echoed and both arrays empty.
    EXPECT_EQ(ReadAll(*BuildHistory(*record, "42")), R"({"hive":42, "d":[], "c":[]})");
    EXPECT_EQ(ReadRecordTitle(*record), "Hive scale");

    // Without hives or history the list is "[]", and the title falls back to the device's sn.
    auto bare = OpenRecord(folder.Write("bare.korzuv", R"({"device":{"sn":"SN9"}})"));
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(ReadAll(*BuildHiveList(*bare)), "[]");
    EXPECT_EQ(ReadAll(*BuildHistory(*bare, "1")), R"({"hive":1, "d":[], "c":[]})");
    EXPECT_EQ(ReadRecordTitle(*bare), "SN9");

    // No device, an empty device, or a device that is not an object: the title is the program's
    // name.
    for (const char* text : {R"({})", R"({"device":{}})", R"({"device":"x"})"}) {
        auto untitled = OpenRecord(folder.Write("untitled.korzuv", text));
        ASSERT_NE(untitled, nullptr);
        EXPECT_EQ(ReadRecordTitle(*untitled), "Zuvraview") << text;
    }
    // A long name costs what a line of it costs: its start, cut at a character, with "…".
    std::string longName;
    // Even i adds an escaped quote and odd i an escaped é, so the name decodes to 50000 pairs of a
    // quote and the two bytes of é, far beyond kMaxTitleBytes.
    for (int i = 0; i < 100000; ++i)
        longName += i % 2 ? "\\u00e9" : "\\\"";
    auto named =
        OpenRecord(folder.Write("long.korzuv", R"({"device":{"name":")" + longName + R"("}})"));
    ASSERT_NE(named, nullptr);
    // Title is filled when the record opens and equals what ReadRecordTitle returns.
    EXPECT_EQ(named->Title, ReadRecordTitle(*named)) << "read once, with the record";
    ASSERT_LE(named->Title.size(), kMaxTitleBytes);
    std::string decoded;
    while (decoded.size() < kMaxTitleBytes)
        decoded += "\"\xC3\xA9";
    // "…" takes three bytes in UTF-8, so kept is the number of name bytes before it.
    const std::size_t kept = named->Title.size() - std::string("…").size();
    EXPECT_EQ(named->Title, decoded.substr(0, kept) + "…");
    // The byte after the kept ones is not a UTF-8 continuation byte (10xxxxxx): a cut falling
    // between C3 and A9 would drop the C3 too.
    EXPECT_NE(static_cast<unsigned char>(decoded[kept]) & 0xC0, 0x80) << "cut at a character";
    // A top-level array is not a record and gives nullptr, but a missing file raises
    // EFCreateError.
    EXPECT_EQ(OpenRecord(folder.Write("bad.korzuv", "[]")), nullptr);
    EXPECT_THROW(OpenRecord(folder.PathOf("missing.korzuv")), EFCreateError);
}

TEST(Answers, EchoedHiveIdIsAlwaysValidJson) {
    const struct {
        std::string id, json;
    } cases[] = {
        {"42", "42"},
        {"-3", "-3"},
        {"1.5e3", "1.5e3"},
        {"", "\"\""},
        {"007", "\"007\""},
        {"abc", "\"abc\""},
        {"1, \"x\":2", R"("1, \"x\":2")"},
        {"a\\b", R"("a\\b")"},
        {std::string("\n\x01", 2), R"("\u000a\u0001")"},
        {"Včela", "\"Včela\""},
        // Bytes that are not UTF-8 (a lone byte, an overlong "/", a surrogate) are replaced, so
        // that the answer stays JSON that any client reads.
        {"\xFF", R"("\ufffd")"},
        {"a\xC0\xAF"
         "b",
         R"("a\ufffd\ufffdb")"},
        {"\xED\xA0\x80", R"("\ufffd\ufffd\ufffd")"},
        {"\"\xFF\"", R"("\"\ufffd\"")"},
        {"\xF0\x9F\x90\x9D", "\"\xF0\x9F\x90\x9D\""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HiveIdAsJson(c.id), c.json) << c.id;
}

// The body is built before a second load replaces the record, yet its size and content still match
// the first file.
TEST(Answers, BodyReadsTheFileOnlyWhenSentAndKeepsTheRecord) {
    TempFolder folder;
    TForm1 form({}, "", {});
    form.RecordFileName = folder.Write("a.korzuv", kRecord);
    ASSERT_TRUE(form.LoadRecord());
    std::unique_ptr<TStream> body = BuildHistory(*form.CurrentRecord(), "1");
    const std::string expected =
        " {\r\n  \"hive\": 1,\r\n  \"d\":  [100,2,3,4],\r\n  \"c\":  [\"5|swarm|z\"],\r\n"
        "  \"extra\": \r\n   {\r\n    \"d\":  [9]\r\n   }\r\n }";
    // The record is replaced before the body is read: the body still reads its own record.
    form.RecordFileName = folder.Write("b.korzuv", R"({"history":[{"hive":1,"d":[7],"c":[]}]})");
    ASSERT_TRUE(form.LoadRecord());
    EXPECT_EQ(body->Size(), static_cast<std::int64_t>(expected.size()));
    EXPECT_EQ(ReadAll(*body), expected);
    // Read in small pieces from a position in the middle, across memory and file parts.
    body->SetPosition(20);
    std::string pieces;
    char buffer[3];
    for (std::int64_t n; (n = body->Read(buffer, sizeof buffer)) > 0;)
        pieces.append(buffer, static_cast<std::size_t>(n));
    EXPECT_EQ(pieces, expected.substr(20));
}

TEST(Answers, AFileShorterThanItsIndexRaisesStreamReadError) {
    TempFolder folder;
    const std::string file = folder.Write("a.korzuv", kRecord);
    auto record = OpenRecord(file);
    ASSERT_NE(record, nullptr);
    // Cut the file inside the first entry's "d", after its "hive".
    std::error_code refused;
    // find("[100") + 3 leaves "[10" at the end, so hive 1's d ends before the offsets the index
    // recorded.
    std::filesystem::resize_file(file, std::string(kRecord).find("[100") + 3, refused);
    // The error code keeps resize_file from throwing; a refusal skips the test instead of failing
    // it.
    if (refused) // Windows: the record's share mode keeps others from writing it
        GTEST_SKIP() << "the open record cannot be cut here: " << refused.message();
    // The shortfall surfaces from BuildHistory itself with the stream's standard message.
    ExpectThrowMessage<EReadError>([&] { BuildHistory(*record, "1"); }, "Stream read error");
}

} // namespace
