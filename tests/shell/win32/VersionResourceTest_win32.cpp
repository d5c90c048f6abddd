// The VERSIONINFO resource read back with GetFileVersionInfoW and VerQueryValueW: the program's
// texts are those of the version block the Linux build embeds, both made from one list.
#include "FileVersionInfo.h"

#include "Shell.h"
#include "VersionBlockData.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

std::map<std::string, std::string> Entries(const TFileVersionInfo& info) {
    return {{"CompanyName", info.CompanyName},           {"FileDescription", info.FileDescription},
            {"FileVersion", info.FileVersion},           {"InternalName", info.InternalName},
            {"LegalCopyright", info.LegalCopyright},     {"LegalTradeMarks", info.LegalTradeMarks},
            {"OriginalFilename", info.OriginalFilename}, {"ProductName", info.ProductName},
            {"ProductVersion", info.ProductVersion},     {"Comments", info.Comments}};
}

std::map<std::string, std::string> BlockEntries() {
    std::map<std::string, std::string> entries;
    for (const TVersionEntry& e : program_version::kEntries)
        entries[std::string(e.name)] = std::string(e.value);
    return entries;
}

TEST(VersionResource, TheProgramCarriesTheTextsOfTheVersionBlock) {
    // zuvraview.exe and this test program carry the same resource.
    for (const std::string& file : {std::string(ZUV_PROGRAM_FILE), ExecutableFile()}) {
        SCOPED_TRACE(file);
        TFileVersionInfo info(file);
        EXPECT_EQ(info.CountryCode, "040504E2");
        const auto entries = Entries(info);
        EXPECT_EQ(entries, BlockEntries());
        EXPECT_EQ(info.OriginalFilename, "zuvraview.exe");
        EXPECT_EQ(info.ProductVersion, ZUV_PROJECT_VERSION);
    }
}

TEST(VersionResource, TheRunningProgramIsReadAgainOnEveryAssignment) {
    TFileVersionInfo info;
    EXPECT_EQ(info.ExecutableFile(), ExecutableFile());
    info.ProductName = "changed";
    info.CountryCode = "x";
    info.SetExecutableFile(info.ExecutableFile());
    EXPECT_EQ(info.ProductName, "Zuvraview");
    EXPECT_EQ(info.CountryCode, "040504E2");
}

TEST(VersionResource, FilesWithoutOneGiveEmptyEntries) {
    TFileVersionInfo missing("C:\\no such folder\\no such file.exe");
    EXPECT_EQ(missing.CountryCode, "");
    for (const auto& [name, value] : Entries(missing))
        EXPECT_EQ(value, "") << name;
}

} // namespace
