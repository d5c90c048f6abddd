// The indexer's byte source: a file read through views gives the same bytes, offsets, ends and
// errors as the same bytes read in blocks, at every view edge; pages that cannot be read never
// crash it.
#include "record/KorJsonReader.h"

#include "platform/SysUtils.h"
#include "record/KorUtils.h"
#include "tests/TempFolder.h"
#include "tests/record/ReaderTranscript.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>

namespace {

// Record-like bytes: mostly digit runs with commas, then strings with escapes, blanks, letters
// and punctuation; with zeroBytes, now and then a zero byte.
std::string RecordLikeBytes(std::mt19937& random, std::size_t size, bool zeroBytes) {
    static const std::string kOther = "{}[]:\"\"\\ \r\nabcXYZ-.\t\xC3\xA9";
    std::string text;
    while (text.size() < size) {
        const auto kind = random() % 100;
        if (kind < 60) {
            for (auto n = random() % 400; n > 0; --n)
                text += (random() % 5 == 0) ? ',' : static_cast<char>('0' + random() % 10);
        } else if (kind < 99 || !zeroBytes) {
            for (auto n = random() % 40; n > 0; --n)
                text += kOther[random() % kOther.size()];
        } else {
            text += '\0';
        }
    }
    text.resize(size);
    return text;
}

// The file of origin filler bytes and then text, opened for reading at the origin.
std::unique_ptr<TKorFileStream> FileWithTextAt(const TempFolder& folder, std::int64_t origin,
                                               const std::string& text) {
    const std::string path =
        folder.Write("r.korzuv", std::string(static_cast<std::size_t>(origin), '#') + text);
    auto file = TKorFileStream::OpenRead(path);
    file->SetPosition(origin);
    return file;
}

TEST(JsonReader, ViewsGiveWhatBlockReadsGive) {
    const std::int64_t page = TFileView::Granularity();
    const auto pageBytes = static_cast<std::size_t>(page);
    TempFolder folder;
    std::mt19937 random(20261213);
    for (int round = 0; round < 24; ++round) {
        const bool zeroBytes = round % 3 == 2;
        const std::string text =
            RecordLikeBytes(random, pageBytes * 3 + random() % pageBytes, zeroBytes);
        // Origins at, just after and just before a view's start; views of one and two pages.
        for (const std::int64_t origin : {std::int64_t{0}, std::int64_t{1}, page - 1, page + 5}) {
            for (const std::int64_t viewSize : {page, 2 * page}) {
                const std::uint64_t seed = random();
                TBytesViewStream blocks(text, static_cast<std::int64_t>(1 + random() % 5000));
                const std::string expected = ReadTranscript(blocks, seed, 4096, viewSize);
                const auto file = FileWithTextAt(folder, origin, text);
                EXPECT_EQ(ReadTranscript(*file, seed, 4096, viewSize), expected)
                    << "round " << round << ", origin " << origin << ", views of " << viewSize;
            }
        }
    }
}

TEST(JsonReader, BothScansOfDigitRunsEndWhereTheRunEnds) {
    // Runs of every length up to 300 bytes, ended by bytes next to digits and commas in value or
    // by the end of the bytes.
    std::mt19937 random(7);
    std::string bytes(400, ' ');
    for (std::size_t length = 0; length <= 300; ++length) {
        for (const char stop : {'\0', ']', '-', '.', '/', ':', ' ', '"', '\xB0', '+'}) {
            for (std::size_t i = 0; i < length; ++i)
                bytes[i] = (random() % 4 == 0) ? ',' : static_cast<char>('0' + random() % 10);
            bytes[length] = stop;
            const char* const start = bytes.data();
            for (const std::size_t end : {length, length + 1, bytes.size()}) {
                const char* const expected = start + length;
                EXPECT_EQ(JsonScan::DigitsAndCommasEndSse2(start, start + end), expected)
                    << length << " " << end;
                if (JsonScan::HasAvx2()) {
                    EXPECT_EQ(JsonScan::DigitsAndCommasEndAvx2(start, start + end), expected)
                        << length << " " << end;
                }
            }
        }
    }
}

// A record file of digits and commas, read through one view, that is cut at a page edge while
// the view is read: the view's pages past the cut cannot be read any more.
class CutWhileRead : public ::testing::Test {
protected:
    void SetUp() override {
        Page = TFileView::Granularity();
        std::string digits;
        while (static_cast<std::int64_t>(digits.size()) < 4 * Page)
            digits += "1234567,";
        Path = Folder.Write("r.korzuv", digits);
    }
    // Reads the first byte, cuts the file to cutAt, and reads on to the end of the digits.
    std::string ReadAcrossTheCut(TStream& file, std::int64_t cutAt) {
        TJsonReadContext reader(file, 4096, 4 * Page);
        EXPECT_EQ(reader.Next(), '1');
        std::error_code refused;
        std::filesystem::resize_file(Path, static_cast<std::uintmax_t>(cutAt), refused);
        if (refused) // Windows: the view and the share mode keep others from cutting the file
            return "not cut: " + refused.message();
        reader.SkipDigitsAndCommas();
        const std::string pos = std::to_string(reader.Pos());
        const unsigned char next = reader.Next();
        return "digits to " + pos + ", then " + std::to_string(next) + ", input ends at " +
               std::to_string(reader.InputEnd());
    }

    TempFolder Folder;
    std::string Path;
    std::int64_t Page = 0;
};

TEST_F(CutWhileRead, TheBytesEndWhereTheFileWasCut) {
    const auto file = TKorFileStream::OpenRead(Path);
    const std::string outcome = ReadAcrossTheCut(*file, 2 * Page);
    if (outcome.rfind("not cut", 0) == 0)
        GTEST_SKIP() << outcome;
    EXPECT_EQ(outcome, "digits to " + std::to_string(2 * Page - 1) + ", then 0, input ends at " +
                           std::to_string(2 * Page));
}

// The record's file stream as a failing disk gives it: every read is refused.
class TRefusingFileStream : public TKorFileStream {
public:
    explicit TRefusingFileStream(const std::string& path)
        : TKorFileStream(path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, 0) {}
    std::int64_t Read(void*, std::int64_t) override {
        throw EFileReadError(FileName(), Position(), "Input/output error");
    }
};

TEST_F(CutWhileRead, PagesThatCannotBeReadAreReadThroughTheFile) {
    // The pages past the cut fault; their bytes are asked of the file, whose read error is
    // raised with the offset of the first byte that could not be had.
    TRefusingFileStream file(Path);
    std::string outcome;
    try {
        outcome = ReadAcrossTheCut(file, 2 * Page);
    } catch (const EFileReadError& e) {
        EXPECT_EQ(e.Message(), Path + ": read error at byte " + std::to_string(2 * Page) +
                                   " (Input/output error)");
        return;
    }
    if (outcome.rfind("not cut", 0) == 0)
        GTEST_SKIP() << outcome;
    ADD_FAILURE() << "no read error: " << outcome;
}

} // namespace
