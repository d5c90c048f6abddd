// The VERSIONINFO resource read back with GetFileVersionInfoW and VerQueryValueW: the program's
// texts are those of the version block the Linux build embeds, both made from one list.
#include "shell/FileVersionInfo.h"

#include "VersionBlockData.h"
#include "platform/Shell.h"
#include "platform/WideText.h"

#include <windows.h>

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
        EXPECT_EQ(info.FileDescription, "Zuvraview – prohlížeč záznamů včelích vah");
        EXPECT_EQ(info.ProductVersion, std::string(ZUV_PROJECT_VERSION) + ".0");
        EXPECT_EQ(info.FileVersion, info.ProductVersion);
    }
}

// korzuv.exe carries the same texts but its own description and file names, and the icon.
TEST(VersionResource, KorzuvCarriesItsOwnDescriptionAndTheIcon) {
    TFileVersionInfo info(ZUV_KORZUV_FILE);
    EXPECT_EQ(info.CountryCode, "040504E2");
    auto expected = BlockEntries();
    expected["FileDescription"] = "korzuv – záznamy včelích vah z příkazové řádky";
    expected["InternalName"] = "korzuv";
    expected["OriginalFilename"] = "korzuv.exe";
    expected["Comments"] = "Prověří záznam a vypíše z něj to, co posílá Zuvraview.";
    EXPECT_EQ(Entries(info), expected);
}

// The resources are in the language of the version texts' one translation (Czech, 0x0405), so
// that Explorer, asking for the resource in its language, finds the texts it describes.
TEST(VersionResource, TheResourcesLanguageIsTheTranslations) {
    for (const char* file : {ZUV_PROGRAM_FILE, ZUV_KORZUV_FILE}) {
        SCOPED_TRACE(file);
        const HMODULE module =
            LoadLibraryExW(WideFromUtf8(file).c_str(), nullptr,
                           LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
        ASSERT_TRUE(module);
        const auto has = [&](LPCWSTR type, LPCWSTR name, WORD language) {
            return FindResourceExW(module, type, name, language) != nullptr;
        };
        const LPCWSTR version = MAKEINTRESOURCEW(VS_VERSION_INFO);
        // RT_VERSION and RT_GROUP_ICON, as the wide calls take them.
        const LPCWSTR versionType = MAKEINTRESOURCEW(16), iconGroupType = MAKEINTRESOURCEW(14);
        EXPECT_TRUE(
            has(versionType, version, MAKELANGID(LANG_CZECH, SUBLANG_CZECH_CZECH_REPUBLIC)));
        EXPECT_FALSE(has(versionType, version, MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US)));
        EXPECT_NE(FindResourceW(module, MAKEINTRESOURCEW(1), iconGroupType), nullptr);
        FreeLibrary(module);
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
