/*
 * Tests for TFileVersionInfo reading the version block of an executable, and for the block encoder
 * and decoder it relies on. The running test program must carry a filled block, and setting its
 * file again rereads every field. Missing files, text, a cut-off ELF header, a directory and a
 * program without the section all give empty entries. VersionFileTest uses objcopy to make copies
 * of the test program that hold a hand-built block, so translation order, missing tables, embedded
 * NULs and damaged blocks can each be checked in turn.
 */
#include "shell/FileVersionInfo.h"

#include "platform/VersionBlock.h"
#include "tests/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// CountryCode is left out because one test expects it to be set while the entries are empty.
std::vector<std::string> Entries(const TFileVersionInfo& info) {
    return {info.CompanyName,    info.FileDescription, info.FileVersion,      info.InternalName,
            info.LegalCopyright, info.LegalTradeMarks, info.OriginalFilename, info.ProductName,
            info.ProductVersion, info.Comments};
}

TEST(FileVersionInfo, TheBuiltProgramCarriesItsVersionBlock) {
    // The default constructor reads the running program's own block.
    TFileVersionInfo info; // this test program
    EXPECT_EQ(info.ExecutableFile(), TFileVersionInfo::RunningProgramFile());
    EXPECT_EQ(info.CountryCode, "040504E2");
    EXPECT_EQ(info.ProductName, "Zuvraview");
    // Both versions in the one form of the resource's version numbers.
    EXPECT_EQ(info.FileVersion, std::string(ZUV_PROJECT_VERSION) + ".0");
    EXPECT_EQ(info.ProductVersion, info.FileVersion);
    EXPECT_EQ(info.CompanyName, "KOR s.r.o.");
    for (const std::string& entry : Entries(info))
        EXPECT_FALSE(entry.empty());

    // Written values last until the next read.
    info.ProductName = "changed";
    info.CountryCode = "x";
    // Setting the same file again rereads it, so both values changed by hand above come back.
    info.SetExecutableFile(info.ExecutableFile());
    EXPECT_EQ(info.ProductName, "Zuvraview");
    EXPECT_EQ(info.CountryCode, "040504E2");
}

class VersionFileTest : public ::testing::Test {
protected:
    // A copy of a real program with block added as the version section.
    std::string ProgramWithBlock(const std::string& block) {
        const std::string blockFile = dir_ + "/block.bin";
        std::ofstream(blockFile, std::ios::binary) << block;
        const std::string program = dir_ + "/program";
        // The running test program already has a block; remove it first so that the added
        // one is the only one.
        const std::string strip = "objcopy --remove-section " + std::string(kVersionSectionName) +
                                  " " + TFileVersionInfo::RunningProgramFile() + " '" + dir_ +
                                  "/plain' 2>/dev/null && objcopy --add-section " +
                                  std::string(kVersionSectionName) + "='" + blockFile + "' '" +
                                  dir_ + "/plain' '" + program + "' 2>/dev/null";
        // A nonzero status from either objcopy step gives an empty path, which the caller treats
        // as objcopy being unavailable.
        if (std::system(strip.c_str()) != 0)
            return {};
        return program;
    }

    TempFolder folder_;
    // This must stay declared after folder_, since members are initialised in declaration order
    // and Path() needs a constructed folder.
    std::string dir_ = folder_.Path().string();
};

TEST_F(VersionFileTest, FilesWithoutABlockGiveEmptyEntries) {
    const std::string text = dir_ + "/text";
    std::ofstream(text) << "not a program";
    const std::string truncated = dir_ + "/truncated";
    std::ofstream(truncated, std::ios::binary) << std::string("\x7F"
                                                              "ELF\x02\x01\x01",
                                                              7);
    // dir_ itself is passed as a file, so a directory must read as having no block.
    std::vector<std::string> files = {dir_ + "/missing", text, truncated, dir_};
    if (::access("/bin/true", R_OK) == 0)
        files.push_back("/bin/true");
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        TFileVersionInfo info(file);
        EXPECT_EQ(info.CountryCode, "");
        for (const std::string& entry : Entries(info))
            EXPECT_EQ(entry, "");
    }
}

TEST_F(VersionFileTest, BlocksAreReadByTheirFirstTranslation) {
    // The length of 8 keeps the embedded NUL; the expected Comments value "cut" shows reading
    // stops there.
    const TVersionEntry czech[] = {{"ProductName", "Zuvraview"},
                                   {"Comments", std::string_view("cut\0here", 8)},
                                   {"CompanyName", "KOR"}};
    const TVersionEntry english[] = {{"ProductName", "Other"}};
    // English is listed first here, so the chosen table follows the order of the translations, not
    // the order of the tables.
    const TVersionTable bothTables[] = {{"04090000", english, 1}, {"040504e2", czech, 3}};
    const TVersionTable onlyEnglish[] = {{"04090000", english, 1}};
    const TVersionTranslation czechFirst[] = {{0x0405, 1250}, {0x0409, 0}};
    const TVersionTranslation englishFirst[] = {{0x0409, 0}, {0x0405, 1250}};

    // CountryCode comes from the first translation, not from a table key: {0x0405, 1250} gives
    // "040504E2" in upper case even though the table key is lower case, and it is still set when
    // that translation has no table.
    const struct {
        std::string name;
        std::string block;
        std::string country, product, comments, company;
    } cases[] = {
        {"first translation's table, NUL cuts the value",
         EncodeVersionBlock({czechFirst, 2, bothTables, 2}), "040504E2", "Zuvraview", "cut", "KOR"},
        {"other translation first", EncodeVersionBlock({englishFirst, 2, bothTables, 2}),
         "04090000", "Other", "", ""},
        {"table only under another translation",
         EncodeVersionBlock({czechFirst, 2, onlyEnglish, 1}), "040504E2", "", "", ""},
        {"no translation table", EncodeVersionBlock({nullptr, 0, bothTables, 2}), "", "", "", ""},
        {"truncated block", EncodeVersionBlock({czechFirst, 2, bothTables, 2}).substr(0, 30), "",
         "", "", ""},
        {"not a block", std::string(64, 'z'), "", "", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case writes block.bin, plain and program again in the same folder, replacing the
        // previous case's files.
        const std::string program = ProgramWithBlock(c.block);
        if (program.empty())
            GTEST_SKIP() << "objcopy is not available";
        TFileVersionInfo info(program);
        EXPECT_EQ(info.CountryCode, c.country);
        EXPECT_EQ(info.ProductName, c.product);
        EXPECT_EQ(info.Comments, c.comments);
        EXPECT_EQ(info.CompanyName, c.company);
        // None of the tables has a FileVersion entry, so it stays empty in every case.
        EXPECT_EQ(info.FileVersion, "");
    }
}

TEST(VersionBlock, CompileTimeAndRunTimeEncodingsAgree) {
    static constexpr TVersionEntry entries[] = {{"FileVersion", "1.2.3"}};
    static constexpr TVersionTable tables[] = {{"040504E2", entries, 1}};
    static constexpr TVersionTranslation translations[] = {{0x0405, 1250}};
    static constexpr TVersionBlockContent content{translations, 1, tables, 1};
    // The size is worked out from the same content at compile time, so the array holds exactly the
    // encoded bytes.
    constexpr auto bytes = EncodeVersionBlock<VersionBlockSize(content)>(content);
    const std::string runtime = EncodeVersionBlock(content);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), runtime);
    const auto decoded = DecodeVersionBlock(runtime);
    ASSERT_TRUE(decoded);
    ASSERT_EQ(decoded->tables.size(), 1u);
    // Each decoded entry is a name-value pair, and the value is in second.
    EXPECT_EQ(decoded->tables[0].entries[0].second, "1.2.3");
    // Every shorter prefix is rejected rather than read past its end.
    for (std::size_t n = 0; n < runtime.size(); ++n)
        EXPECT_FALSE(DecodeVersionBlock(runtime.substr(0, n))) << n;
}

} // namespace
