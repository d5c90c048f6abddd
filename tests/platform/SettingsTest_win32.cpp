// The settings store in the registry, checked against what the registry itself holds: values
// are written and read back through the store and through the registry's own calls, as another
// Windows program (or the user with regedit) would see or leave them.
#include "platform/Settings.h"

#include "platform/PlatformTrace.h"
#include "platform/Shell.h"
#include "platform/SysUtils.h"
#include "platform/WideText.h"
#include "tests/ExpectThrow.h"

#include <gtest/gtest.h>

#include <functional>

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// The tests keep to a key of their own, so that they never meet the program's settings.
const wchar_t* const kAppKey = L"Software\\KOR s.r.o.\\ZuvraviewSettingsTest";
const wchar_t* const kSectionKey = L"Software\\KOR s.r.o.\\ZuvraviewSettingsTest\\Settings";

class RegistryStore : public ::testing::Test {
protected:
    void SetUp() override {
        RegDeleteTreeW(HKEY_CURRENT_USER, kAppKey);
        store_.AppName = "ZuvraviewSettingsTest";
        store_.SetRegistryPath("Software\\KOR s.r.o.\\");
        previousHook_ = SetPlatformTraceHook(
            [this](const std::string& message) { traces_.push_back(message); });
    }
    void TearDown() override {
        SetPlatformTraceHook(previousHook_);
        RegDeleteTreeW(HKEY_CURRENT_USER, kAppKey);
    }

    // Stores a value with the registry's own call, as another program would.
    static void SetRaw(const wchar_t* name, DWORD type, const void* data, DWORD size) {
        ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, kSectionKey, name, type, data, size),
                  ERROR_SUCCESS);
    }

    // The type and bytes the registry holds for name; REG_NONE when there is no such value.
    static std::pair<DWORD, std::wstring> GetRaw(const wchar_t* name) {
        DWORD type = REG_NONE, size = 0;
        if (RegGetValueW(HKEY_CURRENT_USER, kSectionKey, name, RRF_RT_ANY | RRF_NOEXPAND, &type,
                         nullptr, &size) != ERROR_SUCCESS)
            return {REG_NONE, L""};
        std::wstring data(size / sizeof(wchar_t), L'\0');
        RegGetValueW(HKEY_CURRENT_USER, kSectionKey, name, RRF_RT_ANY | RRF_NOEXPAND, &type,
                     data.data(), &size);
        data.resize(size / sizeof(wchar_t));
        while (!data.empty() && data.back() == L'\0')
            data.pop_back();
        return {type, data};
    }

    TSettingsStore store_;
    std::vector<std::string> traces_;
    TPlatformTraceHook previousHook_;
};

TEST_F(RegistryStore, RegistryPathIsHeldWithOneBackslash) {
    const struct {
        std::string given, held;
    } cases[] = {
        {"Software\\KOR s.r.o.", "Software\\KOR s.r.o.\\"},
        {"Software\\KOR s.r.o.\\", "Software\\KOR s.r.o.\\"},
        {"Software/KOR s.r.o./", "Software\\KOR s.r.o.\\"},
        {"", "\\"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given);
        store_.SetRegistryPath(c.given);
        EXPECT_EQ(store_.RegistryPath(), c.held);
    }
    EXPECT_EQ(TSettingsStore().RegistryPath(), "Software\\KOR s.r.o.\\");
}

TEST_F(RegistryStore, TextsAreStringValuesOtherProgramsRead) {
    const std::string czech = "C:\\Včelín Horní Řasnice\\Záznam úlu č. 1.korzuv";
    const struct {
        const wchar_t* name;
        std::string value;
        std::wstring inRegistry;
    } cases[] = {
        {L"LastFile", czech, L"C:\\Včelín Horní Řasnice\\Záznam úlu č. 1.korzuv"},
        {L"Empty", "", L""},
        {L"Long", std::string(20000, 'x'), std::wstring(20000, L'x')},
        {L"Úl", "žlutá", L"žlutá"},
    };
    for (const auto& c : cases)
        store_.WriteSetting("Settings", Utf8FromWide(c.name), c.value);
    TSettingsStore fresh;
    fresh.AppName = store_.AppName;
    for (const auto& c : cases) {
        SCOPED_TRACE(Utf8FromWide(c.name));
        EXPECT_EQ(GetRaw(c.name), std::make_pair(DWORD{REG_SZ}, c.inRegistry));
        EXPECT_EQ(fresh.ReadSetting("Settings", Utf8FromWide(c.name), "?"), c.value);
    }
    store_.WriteSetting("Settings", "LastFile", "D:\\other.korzuv");
    EXPECT_EQ(store_.ReadSetting("Settings", "LASTFILE", ""), "D:\\other.korzuv");
}

TEST_F(RegistryStore, ValuesLeftByOthersReadAsTextOrAreRefused) {
    const std::uint32_t numbers[] = {42, 0xFFFFFFFFu, 0x80000000u, 0x800001u, 0x800002u};
    const char* texts[] = {"42", "-1", "-2147483648", "8388609", "8388610"};
    for (std::size_t i = 0; i < std::size(numbers); ++i) {
        SCOPED_TRACE(texts[i]);
        SetRaw(L"Number", REG_DWORD, &numbers[i], sizeof numbers[i]);
        EXPECT_EQ(store_.ReadSetting("Settings", "Number", "default"), texts[i]);
        store_.WriteDwordSetting("Settings", "Written", numbers[i]);
        EXPECT_EQ(GetRaw(L"Written").first, DWORD{REG_DWORD});
        EXPECT_EQ(store_.ReadSetting("Settings", "Written", "default"), texts[i]);
    }

    // A DWORD of another length than four bytes cannot be read: the default.
    const unsigned char two[] = {1, 2};
    SetRaw(L"Short", REG_DWORD, two, sizeof two);
    EXPECT_EQ(store_.ReadSetting("Settings", "Short", "default"), "default");

    // Strings are taken as stored: an expandable one is not expanded, one without its
    // terminating NUL loses nothing.
    const std::wstring expandable = L"%USERPROFILE%\\Documents\\a.korzuv";
    SetRaw(L"Expandable", REG_EXPAND_SZ, expandable.c_str(),
           static_cast<DWORD>((expandable.size() + 1) * sizeof(wchar_t)));
    EXPECT_EQ(store_.ReadSetting("Settings", "Expandable", ""),
              "%USERPROFILE%\\Documents\\a.korzuv");
    SetRaw(L"Unterminated", REG_SZ, L"abc", 3 * sizeof(wchar_t));
    EXPECT_EQ(store_.ReadSetting("Settings", "Unterminated", ""), "abc");

    // Any other type is refused with the value's name.
    const unsigned char bytes[] = {0x00, 0xff, 0x10};
    const std::uint64_t qword = 42;
    const wchar_t multi[] = L"a\0b\0";
    SetRaw(L"Blob", REG_BINARY, bytes, sizeof bytes);
    SetRaw(L"Quad", REG_QWORD, &qword, sizeof qword);
    SetRaw(L"Multi", REG_MULTI_SZ, multi, sizeof multi);
    for (const std::string name : {"Blob", "Quad", "Multi"}) {
        SCOPED_TRACE(name);
        ExpectThrowMessage<Exception>([&] { store_.ReadSetting("Settings", name, ""); },
                                      "Invalid data type for '" + name + "'");
    }
}

TEST_F(RegistryStore, ReadingAMissingValueGivesTheDefaultAndLeavesAnEmptyKey) {
    EXPECT_EQ(store_.ReadSetting("Settings", "LastFile", "fallback"), "fallback");
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, kSectionKey, 0, KEY_READ, &key), ERROR_SUCCESS);
    DWORD values = 99, subkeys = 99;
    EXPECT_EQ(RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values,
                               nullptr, nullptr, nullptr, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(key);
    EXPECT_EQ(values, 0u);
    EXPECT_EQ(subkeys, 0u);
}

// A key that cannot be opened or created: the program's key made volatile by someone else (a
// volatile key takes no lasting subkey), and a section name longer than a key name may be.
TEST_F(RegistryStore, AKeyThatCannotBeOpenedFailsWritesAndDefaultsReads) {
    HKEY volatileKey = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kAppKey, 0, nullptr, REG_OPTION_VOLATILE,
                              KEY_ALL_ACCESS, nullptr, &volatileKey, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(volatileKey);
    for (const std::string& section : {std::string("Settings"), std::string(300, 's')}) {
        SCOPED_TRACE(section.substr(0, 10));
        traces_.clear();
        EXPECT_EQ(store_.ReadSetting(section, "LastFile", "fallback"), "fallback");
        ASSERT_EQ(traces_.size(), 1u);
        EXPECT_EQ(traces_[0].rfind("Settings: cannot open the key of section " + section, 0), 0u)
            << traces_[0];
        // The key and the system's reason follow the value's name.
        const std::string key =
            "' in HKEY_CURRENT_USER\\Software\\KOR s.r.o.\\ZuvraviewSettingsTest\\";
        for (const auto& [ident, write] :
             {std::pair<std::string, std::function<void()>>{
                  "LastFile", [&] { store_.WriteSetting(section, "LastFile", "C:\\a.korzuv"); }},
              {"Count", [&] { store_.WriteDwordSetting(section, "Count", 1); }}}) {
            try {
                write();
                ADD_FAILURE() << ident << ": no error";
            } catch (const Exception& e) {
                const std::string expected =
                    "Failed to set data for '" + ident + key + section + ": ";
                EXPECT_EQ(e.Message().rfind(expected, 0), 0u) << e.Message();
                EXPECT_GT(e.Message().size(), expected.size()) << "the reason";
            }
        }
    }
    EXPECT_EQ(GetRaw(L"LastFile").first, DWORD{REG_NONE});
}

TEST_F(RegistryStore, FoldersComeFromTheShellOrFallBackToTheProgramFolder) {
    const std::string documents = store_.GetUserFolder(CSIDL_PERSONAL);
    ASSERT_FALSE(documents.empty());
    EXPECT_EQ(documents.back(), '\\');
    EXPECT_NE(GetFileAttributesW(WideFromUtf8(documents).c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_TRUE(traces_.empty());

    // A number the shell does not know, with no row in the fall-back table.
    EXPECT_EQ(store_.GetUserFolder(0x7E), ExecutableFolder());
    EXPECT_EQ(traces_, (std::vector<std::string>{
                           "Failed to find Shell Folder csidl=126, falling back to registry",
                           "GetExplorerFolder failed for csidl=126"}));
}

} // namespace
