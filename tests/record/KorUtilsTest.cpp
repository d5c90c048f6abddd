/*
 * Tests the record module's helpers: anchored literal matching, extraction between a prefix and a
 * suffix, list-driven text replacement, trace routing through a swappable hook, and file and
 * memory streams. Each test stands alone. The stream tests get a fresh temporary folder from the
 * fixture, and those that open the same file in turn drop each stream before the next step so that
 * sharing rules and truncation can be observed.
 */
#include "record/KorUtils.h"

#include "platform/PlatformTrace.h"
#include "platform/SysUtils.h"
#include "tests/ExpectThrow.h"
#include "tests/TempFolder.h"
#include "tests/system/TestSystem.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

// With the advance flag set, a match moves the offset past the literal: "hiveid=" is 7 bytes long,
// so 0 becomes 7.
TEST(MatchAt, AnchoredMatchAndAdvance) {
    std::int32_t offset = 0;
    EXPECT_TRUE(MatchAt(offset, "hiveid=12", "hiveid=", true));
    EXPECT_EQ(offset, 7);

    offset = 0;
    EXPECT_TRUE(MatchAt(offset, "hiveid=12", "hiveid=", false));
    EXPECT_EQ(offset, 0);

    offset = 0; // a match further on is not a match at 0
    EXPECT_FALSE(MatchAt(offset, "x&hiveid=12", "hiveid=", true));
    EXPECT_EQ(offset, 0);

    // Offsets at or past the end of the 9-byte text never match and are left as they were.
    for (std::int32_t at : {9, 10, 100}) {
        offset = at;
        EXPECT_FALSE(MatchAt(offset, "hiveid=12", "h", true));
        EXPECT_EQ(offset, at);
    }

    for (std::int32_t at : {3, 9, 10, 100, -1}) {
        offset = at; // an empty literal matches wherever it is asked for and does not move
        EXPECT_TRUE(MatchAt(offset, "hiveid=12", "", true)) << at;
        EXPECT_EQ(offset, at);
    }

    offset = 0; // case-sensitive
    EXPECT_FALSE(MatchAt(offset, "HIVEID=1", "hiveid=", true));
}

// As these cases show, the result is false when a middle was found and true when it was not. After
// a find, the offset sits at the prefix's end: 3 for "<b>".
TEST(ExtractBetween, PrefixAndSuffix) {
    std::int32_t offset = 0;
    std::string middle;
    EXPECT_FALSE(ExtractBetween(offset, "<b>bold</b>", "<b>", "</b>", middle));
    EXPECT_EQ(middle, "bold");
    EXPECT_EQ(offset, 3);

    // In "abc" the suffix "bc" would have to start inside the prefix "ab". That counts as not
    // found, and the middle is emptied.
    offset = 0; // the suffix must lie after the prefix
    EXPECT_TRUE(ExtractBetween(offset, "abc", "ab", "bc", middle));
    EXPECT_EQ(offset, 0);
    EXPECT_EQ(middle, "");

    offset = 0;
    EXPECT_TRUE(ExtractBetween(offset, "<b>bold", "<b>", "</b>", middle));
    offset = 0;
    // In "abbc" the suffix starts right where the prefix ends, so the middle found is empty and
    // the result is false.
    EXPECT_FALSE(ExtractBetween(offset, "abbc", "ab", "bc", middle));
    EXPECT_EQ(middle, "");
}

struct ReplaceCase {
    const char* name;
    std::string text;
    std::vector<std::string> from, to;
    std::string expected;
};

// Each name states the rule its case holds. For the growth chain, "ab" first gets its "a" made
// into 30 b's, giving 31 b's. Each of those becomes 30 c's, which is 930, and each c then becomes
// one d.
TEST(ReplaceAll, Table) {
    const ReplaceCase cases[] = {
        {"each occurrence, one per pass", "aaa", {"a"}, {"b"}, "bbb"},
        {"twice in the text", "x-y-z", {"-"}, {"+"}, "x+y+z"},
        {"nothing to replace", "abc", {"q"}, {"r"}, "abc"},
        {"escaped quote chain collapses", "\\\\\"", {"\\\""}, {"\""}, "\""},
        {"list order, later sees earlier", "ab", {"a", "xb"}, {"x", "y"}, "y"},
        {"pattern in replacement: one sweep", "<{T}>{T}", {"{T}"}, {"[{T}]"}, "<[{T}]>[{T}]"},
        {"identity replacement ends", "aXa", {"X"}, {"X"}, "aXa"},
        {"empty pattern is ignored", "abc", {""}, {"z"}, "abc"},
        {"swap that would cycle", "ab", {"ab", "ba"}, {"ba", "ab"}, "ba"},
        {"a later pattern sees an earlier replacement", "a", {"a", "b"}, {"b", "c"}, "c"},
        {"a second pass for what a replacement made", "ab", {"b", "a"}, {"a", "c"}, "cc"},
        {"a chain back to the first pattern: one sweep", "ab", {"a", "b"}, {"b", "xa"}, "bxa"},
        {"a growing replacement gets every pass it needs",
         "a",
         {"a", "b"},
         {std::string(100, 'b'), "c"},
         std::string(100, 'c')},
        {"growth through a chain of replacements",
         "ab",
         {"a", "b", "c"},
         {std::string(30, 'b'), std::string(30, 'c'), "d"},
         std::string(930, 'd')},
        {"a pattern re-formed across an edge for ever: one sweep",
         "abb",
         {"ab", "cb"},
         {"c", "abb"},
         "cb"},
        {"the same, growing by a byte a pass: one sweep", "abb", {"ab", "cb"}, {"c", "abbb"}, "cb"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ReplaceAll(c.text, c.from, c.to), c.expected);
    }
    // A replacement list shorter than the pattern list raises ERangeError instead of reading past
    // its end.
    EXPECT_THROW(ReplaceAll("a", {"a"}, {}), ERangeError);
}

TEST(DebugTrace, ReachesTheTraceHookOnlyWhileEnabledAndTheCallerGoesOn) {
    std::vector<std::string> traces;
    const TPlatformTraceHook previous =
        SetPlatformTraceHook([&](const std::string& message) { traces.push_back(message); });
    EXPECT_NO_THROW(DebugTrace("no content type for .xyz"));
    // While TraceEnabled is false, the message must not reach the hook. The flag and the previous
    // hook are put back before the check so that later tests see the global state unchanged.
    TraceEnabled = false;
    EXPECT_NO_THROW(DebugTrace("off"));
    TraceEnabled = true;
    SetPlatformTraceHook(previous);
    EXPECT_EQ(traces, std::vector<std::string>{"no content type for .xyz"});
}

class FileStreamTest : public ::testing::Test {
protected:
    std::string PathOf(const char* name) const { return folder_.PathOf(name); }
    TempFolder folder_;
    // dir_ is initialised from folder_, which works only because folder_ is declared first and so
    // is built first.
    std::filesystem::path dir_ = folder_.Path();
};

TEST_F(FileStreamTest, MissingFileNamesTheFile) {
    const std::string name = PathOf("missing.korzuv");
    ExpectThrowMessage<EFCreateError>([&] { TKorFileStream::OpenRead(name); },
                                      "Cannot create file " + name);
    EXPECT_THROW(TKorFileStream::OpenRead(dir_.string()), EFCreateError) << "a folder";
    // An empty path means no FIFO or device could be made here, and the test stops rather than
    // opening "".
    const std::string special = NonRegularFile(dir_.string());
    ASSERT_FALSE(special.empty());
    EXPECT_THROW(TKorFileStream::OpenRead(special), EFCreateError)
        << "a FIFO or a device, without blocking";
}

// The block closes the writer before the file is opened for reading.
TEST_F(FileStreamTest, WriteReadSeekAndSize) {
    const std::string name = PathOf("data.bin");
    {
        auto out = TKorFileStream::CreateReadWrite(name, FILE_SHARE_READ, CREATE_ALWAYS, 0);
        out->WriteString("0123456789");
        EXPECT_EQ(out->Size(), 10);
        EXPECT_EQ(out->Position(), 10);
    }
    auto in = TKorFileStream::OpenRead(name);
    char buf[8] = {};
    // Seeking 4 back from the end of 10 bytes lands at 6.
    EXPECT_EQ(in->Seek(-4, TSeekOrigin::soEnd), 6);
    EXPECT_EQ(in->Read(buf, sizeof buf), 4) << "a read past the end returns what there is";
    EXPECT_EQ(std::string(buf, 4), "6789");
    EXPECT_EQ(in->Read(buf, sizeof buf), 0);
    in->SetPosition(2);
    // From position 2 only 8 bytes remain, so a ReadBuffer of exactly 9 fails where Read would
    // return a short count.
    EXPECT_THROW(in->ReadBuffer(buf, 9), EReadError);

    // A positional reader does not move the stream, nor does the stream move it.
    TKorFileReader reader(*in);
    in->SetPosition(5);
    reader.SetPosition(1);
    EXPECT_EQ(reader.Read(buf, 3), 3);
    EXPECT_EQ(std::string(buf, 3), "123");
    EXPECT_EQ(in->Position(), 5);
    EXPECT_EQ(reader.Size(), 10);
    EXPECT_EQ(in->Position(), 5) << "the reader's size does not move the stream";
}

TEST_F(FileStreamTest, ReadSharingKeepsWritersOut) {
    const std::string name = PathOf("shared.korzuv");
    std::ofstream(name) << "{}";
    auto reader1 = TKorFileStream::OpenRead(name);
    auto reader2 = TKorFileStream::OpenRead(name);
    // Two open readers refuse a read-write open, even one that keeps the file's contents.
    EXPECT_THROW(TKorFileStream::CreateReadWrite(name, FILE_SHARE_READ, OPEN_EXISTING, 0),
                 EFCreateError);
    // A refused open changes nothing, not even when it would have emptied the file.
    for (const std::uint32_t disposition :
         {std::uint32_t{CREATE_ALWAYS}, std::uint32_t{TRUNCATE_EXISTING}}) {
        EXPECT_THROW(TKorFileStream::CreateReadWrite(name, FILE_SHARE_READ, disposition, 0),
                     EFCreateError);
        EXPECT_EQ(std::filesystem::file_size(name), 2u) << disposition;
    }
    // Only after both readers are released can a writer open the file.
    reader1.reset();
    reader2.reset();
    EXPECT_NO_THROW(TKorFileStream::CreateReadWrite(name, FILE_SHARE_READ, OPEN_EXISTING, 0));
    EXPECT_EQ(std::filesystem::file_size(name), 2u);
    EXPECT_NO_THROW(TKorFileStream::CreateReadWrite(name, FILE_SHARE_READ, CREATE_ALWAYS, 0));
    EXPECT_EQ(std::filesystem::file_size(name), 0u) << "an open that succeeds truncates";
}

TEST(MemoryStream, CopyFromThroughBoundedBuffer) {
    // The 17 bytes past three whole copy buffers leave a short last chunk, and the lone 'y' checks
    // that the chunks arrive in order.
    std::string big(3 * TStream::kCopyBufferSize + 17, 'x');
    big[12345] = 'y';
    TStringStream source(big);
    TMemoryStream dest;
    dest.CopyFrom(source, static_cast<std::int64_t>(big.size()));
    EXPECT_EQ(dest.Data(), big);
    // From position 10, fewer bytes remain than the count asked for, so the copy raises
    // EReadError.
    source.SetPosition(10);
    EXPECT_THROW(dest.CopyFrom(source, static_cast<std::int64_t>(big.size())), EReadError);
}

} // namespace
