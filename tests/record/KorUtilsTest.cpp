#include "KorUtils.h"

#include "SysUtils.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct TicksCase {
    const char* name;
    std::uint32_t start, interval, now;
    bool elapsed;
};

TEST(TicksElapsed, Table) {
    constexpr std::uint32_t wrap = 0xFFFFFFFFu;
    const TicksCase cases[] = {
        {"exactly the interval is not elapsed", 0, 3000, 3000, false},
        {"one past the interval", 0, 3000, 3001, true},
        {"512 ms across the wrap", wrap - 255, 3000, 256, false},
        {"3256 ms across the wrap", wrap - 255, 3000, 3000, true},
        {"clock went back", 1000, 3000, 500, true},
        {"same tick", 77, 0, 77, false},
        {"large difference without wrap", 10, 3000, 2147483648u, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TicksElapsed(c.start, c.interval, c.now), c.elapsed);
    }
}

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

    for (std::int32_t at : {9, 10, 100}) {
        offset = at;
        EXPECT_FALSE(MatchAt(offset, "hiveid=12", "h", true));
        EXPECT_EQ(offset, at);
    }

    offset = 3; // an empty literal always matches and does not move
    EXPECT_TRUE(MatchAt(offset, "hiveid=12", "", true));
    EXPECT_EQ(offset, 3);

    offset = 0; // case-sensitive
    EXPECT_FALSE(MatchAt(offset, "HIVEID=1", "hiveid=", true));
}

TEST(ExtractBetween, PrefixAndSuffix) {
    std::int32_t offset = 0;
    std::string middle;
    EXPECT_FALSE(ExtractBetween(offset, "<b>bold</b>", "<b>", "</b>", middle));
    EXPECT_EQ(middle, "bold");
    EXPECT_EQ(offset, 3);

    offset = 0; // the suffix must lie after the prefix
    EXPECT_TRUE(ExtractBetween(offset, "abc", "ab", "bc", middle));
    EXPECT_EQ(offset, 0);
    EXPECT_EQ(middle, "");

    offset = 0;
    EXPECT_TRUE(ExtractBetween(offset, "<b>bold", "<b>", "</b>", middle));
    offset = 0;
    EXPECT_FALSE(ExtractBetween(offset, "abbc", "ab", "bc", middle));
    EXPECT_EQ(middle, "");
}

struct ReplaceCase {
    const char* name;
    std::string text;
    std::vector<std::string> from, to;
    std::string expected;
};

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
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ReplaceAll(c.text, c.from, c.to), c.expected);
    }
    EXPECT_THROW(ReplaceAll("a", {"a"}, {}), ERangeError);
}

TEST(FindOwnerForm, FollowsTheOwnerChain) {
    TCustomForm form;
    TComponent panel(&form);
    TComponent button(&panel);
    TComponent orphan;
    EXPECT_EQ(FindOwnerForm(&button), &form);
    EXPECT_EQ(FindOwnerForm(&form), &form);
    EXPECT_EQ(FindOwnerForm(&orphan), nullptr);
    EXPECT_EQ(FindOwnerForm(nullptr), nullptr);
}

TEST(DebugTrace, HasNoVisibleEffect) {
    EXPECT_NO_THROW(DebugTrace("no content type for .xyz"));
    TraceEnabled = false;
    EXPECT_NO_THROW(DebugTrace("off"));
    TraceEnabled = true;
}

class FileStreamTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() /
               ("korutils-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::string PathOf(const char* name) const { return (dir_ / name).string(); }
    std::filesystem::path dir_;
};

TEST_F(FileStreamTest, MissingFileNamesTheFile) {
    const std::string name = PathOf("missing.korzuv");
    try {
        TKorFileStream::OpenRead(name);
        FAIL() << "no error";
    } catch (const EFCreateError& e) {
        EXPECT_EQ(e.Message(), "Cannot create file " + name);
    }
    EXPECT_THROW(TKorFileStream::OpenRead(dir_.string()), EFCreateError) << "a folder";
    const std::string fifo = PathOf("fifo.korzuv");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_THROW(TKorFileStream::OpenRead(fifo), EFCreateError) << "a FIFO, without blocking";
}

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
    EXPECT_EQ(in->Seek(-4, TSeekOrigin::soEnd), 6);
    EXPECT_EQ(in->Read(buf, sizeof buf), 4) << "a read past the end returns what there is";
    EXPECT_EQ(std::string(buf, 4), "6789");
    EXPECT_EQ(in->Read(buf, sizeof buf), 0);
    in->SetPosition(2);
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
    EXPECT_THROW(TKorFileStream::CreateReadWrite(name, FILE_SHARE_READ, OPEN_EXISTING, 0),
                 EFCreateError);
    reader1.reset();
    reader2.reset();
    EXPECT_NO_THROW(TKorFileStream::CreateReadWrite(name, FILE_SHARE_READ, OPEN_EXISTING, 0));
}

TEST(MemoryStream, CopyFromThroughBoundedBuffer) {
    std::string big(3 * TStream::kCopyBufferSize + 17, 'x');
    big[12345] = 'y';
    TStringStream source(big);
    TMemoryStream dest;
    dest.CopyFrom(source, static_cast<std::int64_t>(big.size()));
    EXPECT_EQ(dest.Data(), big);
    source.SetPosition(10);
    EXPECT_THROW(dest.CopyFrom(source, static_cast<std::int64_t>(big.size())), EReadError);
}

} // namespace
