/*
 * Tests a settings store that keeps values in text files under XDG_CONFIG_HOME, or under
 * HOME/.config when that is unset or relative. The files sit below the registry path and AppName,
 * one file per section, with lines such as "Name=sz:value". The fixture points HOME and
 * XDG_CONFIG_HOME into a fresh temporary folder and collects platform trace messages. TearDown
 * restores both variables and the previous hook. The cases cover byte-exact round trips,
 * case-insensitive names, DWORD text, foreign lines kept on rewrite, and failure reports. They
 * also cover removing stale temporaries, keeping key paths inside the store, concurrent writers
 * and user folders.
 */
#include "platform/Settings.h"

#include "platform/PlatformTrace.h"
#include "platform/SysUtils.h"
#include "tests/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// A file that cannot be opened yields an empty string, the same as an empty file, so tests that
// must tell the two apart also call Exists.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

// Truncates any earlier content; used to plant hand-written sections, stale temporaries and
// blocking files.
void WriteFile(const std::string& path, const std::string& content) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
}

bool Exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

bool IsDir(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Skips "." and "..". A folder that cannot be opened gives an empty set, and the set makes
// comparisons independent of directory order.
std::set<std::string> List(const std::string& folder) {
    std::set<std::string> names;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (dirent* entry = ::readdir(dir))
            if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..")
                names.insert(entry->d_name);
        ::closedir(dir);
    }
    return names;
}

// A fresh HOME and XDG_CONFIG_HOME for each test, restored afterwards.
class SettingsTest : public ::testing::Test {
protected:
    // Only home is created; the config folder is left for the store, or for a test, to make.
    void SetUp() override {
        root_ = folder_.Path().string();
        home_ = root_ + "/home";
        config_ = root_ + "/config";
        ASSERT_EQ(::mkdir(home_.c_str(), 0700), 0);
        // Remembered before setenv so TearDown can put back the values the process started with.
        Remember("HOME");
        Remember("XDG_CONFIG_HOME");
        ::setenv("HOME", home_.c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", config_.c_str(), 1);
        // Together these give the folder config/Software/KOR s.r.o./Zuvraview that SectionFile
        // spells out.
        store_.AppName = "Zuvraview";
        store_.SetRegistryPath("Software/KOR s.r.o./");
        // Every trace goes into traces_; the hook in place before is kept so TearDown can
        // reinstall it.
        previousHook_ = SetPlatformTraceHook(
            [this](const std::string& message) { traces_.push_back(message); });
    }

    void TearDown() override {
        SetPlatformTraceHook(previousHook_);
        for (const auto& [name, value] : saved_) {
            // A variable that was absent before is unset again rather than set to an empty string.
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
    }

    void Remember(const std::string& name) {
        const char* value = std::getenv(name.c_str());
        saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
    }

    // Built by hand, so the tests check where the store writes independently of the store's own
    // path code.
    std::string SectionFile(const std::string& section = "Settings") const {
        return config_ + "/Software/KOR s.r.o./Zuvraview/" + section + ".conf";
    }

    TempFolder folder_;
    std::string root_, home_, config_;
    TSettingsStore store_;
    std::vector<std::string> traces_;
    TPlatformTraceHook previousHook_;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// A missing trailing slash is added and an existing one is never doubled, so "" becomes "/". A
// store fresh from its constructor already holds the slash.
TEST_F(SettingsTest, RegistryPathAlwaysEndsWithOneSlash) {
    const struct {
        std::string given, held;
    } cases[] = {
        {"Software/KOR s.r.o.", "Software/KOR s.r.o./"},
        {"Software/KOR s.r.o./", "Software/KOR s.r.o./"},
        {"", "/"},
        {"/", "/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given);
        store_.SetRegistryPath(c.given);
        EXPECT_EQ(store_.RegistryPath(), c.held);
    }
    EXPECT_EQ(TSettingsStore().RegistryPath(), "Software/KOR s.r.o./");
    EXPECT_EQ(TSettingsStore().AppName, "[Unknown]");
}

// Names and values include characters the file format itself uses: "=", ":", "%", "#", newlines,
// NUL and all 256 byte values.
TEST_F(SettingsTest, StringValuesRoundTripWhateverBytesTheyHold) {
    std::string everyByte;
    for (int i = 0; i < 256; ++i)
        everyByte += static_cast<char>(i);
    const struct {
        std::string name, value;
    } cases[] = {
        {"LastFile", "/home/a/Documents/hives.korzuv"},
        {"Empty", ""},
        {"Lines", "first\nsecond\r\nthird\n"},
        {"Percent", "100% and %41 and %"},
        {"Czech", "Úlový záznam – příliš žluťoučký kůň"},
        {"Nul", std::string("a\0b", 3)},
        {"Every", everyByte},
        {"name=with=equals", "x=y:z"},
        {"#comment-like", "#not a comment"},
        {"new\nline name", "v"},
        {"", "the default value"},
    };
    for (const auto& c : cases)
        store_.WriteSetting("Settings", c.name, c.value);
    // A second store that wrote nothing reads the values back, so they must come back from what
    // the first store stored.
    TSettingsStore fresh;
    fresh.AppName = "Zuvraview";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fresh.ReadSetting("Settings", c.name, "?default?"), c.value);
    }
}

// Each section has its own file: Left goes to Window.conf and must not appear in Settings.conf.
TEST_F(SettingsTest, ValuesLiveInOneReadableFilePerKeyPath) {
    store_.WriteSetting("Settings", "LastFile", "/home/a/Documents/hives.korzuv");
    store_.WriteSetting("Window", "Left", "10");
    const std::string settings = ReadFile(SectionFile());
    EXPECT_NE(settings.find("\nLastFile=sz:/home/a/Documents/hives.korzuv\n"), std::string::npos)
        << settings;
    EXPECT_EQ(settings.find("Left"), std::string::npos);
    EXPECT_NE(ReadFile(SectionFile("Window")).find("\nLeft=sz:10\n"), std::string::npos);
    // No temporary files stay behind, and the file is private to the user.
    EXPECT_EQ(List(config_ + "/Software/KOR s.r.o./Zuvraview"),
              (std::set<std::string>{"Settings.conf", "Window.conf"}));
    // Permission bits 0600: read and write for the owner only.
    struct stat st {};
    ASSERT_EQ(::stat(SectionFile().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// With XDG_CONFIG_HOME unset, the store writes under HOME/.config.
TEST_F(SettingsTest, StoreFollowsXdgConfigHomeOrDefaultsToDotConfig) {
    ::unsetenv("XDG_CONFIG_HOME");
    store_.WriteSetting("Settings", "A", "1");
    EXPECT_TRUE(Exists(home_ + "/.config/Software/KOR s.r.o./Zuvraview/Settings.conf"));
    // A relative XDG_CONFIG_HOME is ignored, as the XDG rules require.
    ::setenv("XDG_CONFIG_HOME", "relative/config", 1);
    // The relative setting is ignored, so the value stored under HOME/.config is still found.
    EXPECT_EQ(store_.ReadSetting("Settings", "A", ""), "1");
    ::setenv("XDG_CONFIG_HOME", config_.c_str(), 1);
    // Back at config_, the value lies elsewhere, so the default comes back.
    EXPECT_EQ(store_.ReadSetting("Settings", "A", "absent"), "absent");
}

// A read of a missing name returns the given default and leaves an empty section file behind.
TEST_F(SettingsTest, ReadingAMissingValueGivesTheDefaultAndCreatesTheSection) {
    EXPECT_FALSE(Exists(SectionFile()));
    EXPECT_EQ(store_.ReadSetting("Settings", "LastFile", ""), "");
    EXPECT_EQ(store_.ReadSetting("Settings", "LastFile", "fallback"), "fallback");
    ASSERT_TRUE(Exists(SectionFile()));
    EXPECT_EQ(ReadFile(SectionFile()), "");
    store_.WriteSetting("Settings", "Other", "x");
    // Writing another name does not make LastFile appear.
    EXPECT_EQ(store_.ReadSetting("Settings", "LastFile", "fallback"), "fallback");
}

// Names match regardless of letter case. A later write replaces the line, so neither earlier value
// stays in the file.
TEST_F(SettingsTest, LaterWritesReplaceAndNamesIgnoreLetterCase) {
    store_.WriteSetting("Settings", "LastFile", "one");
    store_.WriteSetting("Settings", "LastFile", "two");
    EXPECT_EQ(store_.ReadSetting("Settings", "LastFile", ""), "two");
    EXPECT_EQ(store_.ReadSetting("Settings", "LASTFILE", ""), "two");
    store_.WriteSetting("Settings", "lastfile", "three");
    EXPECT_EQ(store_.ReadSetting("Settings", "LastFile", ""), "three");
    const std::string content = ReadFile(SectionFile());
    EXPECT_EQ(content.find(":one\n"), std::string::npos) << content;
    EXPECT_EQ(content.find(":two\n"), std::string::npos) << content;
    // The name keeps the spelling it was first stored with.
    EXPECT_NE(content.find("\nLastFile=sz:three\n"), std::string::npos) << content;
}

// The stored 32-bit value is read as signed decimal: 0xFFFFFFFF gives -1 and 0x80000000 gives
// -2147483648.
TEST_F(SettingsTest, DwordValuesReadAsSignedDecimalText) {
    const struct {
        std::uint32_t stored;
        std::string text;
    } cases[] = {
        {0, "0"},
        {42, "42"},
        {0xFFFFFFFFu, "-1"},
        {0x80000000u, "-2147483648"},
        {0x7FFFFFFFu, "2147483647"},
        // The two values used to detect a failed read are ordinary values when stored.
        {0x800001u, "8388609"},
        {0x800002u, "8388610"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        store_.WriteDwordSetting("Settings", "Number", c.stored);
        EXPECT_EQ(store_.ReadSetting("Settings", "Number", "default"), c.text);
    }
}

// A hand-written section file: a comment, a value of a type the store does not read as text,
// a DWORD that cannot be read, an unknown type and a line that is not a value at all.
TEST_F(SettingsTest, ForeignValuesAndLinesAreReportedOrKept) {
    // The first read makes the folder and file, which are then overwritten by hand.
    store_.ReadSetting("Settings", "LastFile", ""); // creates the section
    const std::string original = "# kept comment\n"
                                 "Blob=binary:00ff10\n"
                                 "Broken=dword:12x\n"
                                 "TooBig=dword:4294967296\n"
                                 "Odd=multi_sz:a%00b\n"
                                 "not a value line\n"
                                 "Bad%zzEscape=sz:x\n";
    WriteFile(SectionFile(), original);
    // Values typed binary or multi_sz are not text, so reading them throws with the name in the
    // message.
    for (const std::string name : {"Blob", "Odd"}) {
        SCOPED_TRACE(name);
        try {
            store_.ReadSetting("Settings", name, "");
            ADD_FAILURE() << "no exception";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), "Invalid data type for '" + name + "'");
        }
    }
    // A DWORD that cannot be read falls back to the default.
    EXPECT_EQ(store_.ReadSetting("Settings", "Broken", "def"), "def");
    // 4294967296 is one more than the largest 32-bit value, so it cannot be stored as a DWORD and
    // the default is returned.
    EXPECT_EQ(store_.ReadSetting("Settings", "TooBig", "def"), "def");

    // Rewriting the section must keep every line it does not own verbatim, malformed ones
    // included, and add the new line.
    store_.WriteSetting("Settings", "LastFile", "/x");
    const std::string rewritten = ReadFile(SectionFile());
    for (const std::string line :
         {"# kept comment\n", "Blob=binary:00ff10\n", "Broken=dword:12x\n", "Odd=multi_sz:a%00b\n",
          "not a value line\n", "Bad%zzEscape=sz:x\n", "LastFile=sz:/x\n"}) {
        SCOPED_TRACE(line);
        EXPECT_NE(rewritten.find(line), std::string::npos) << rewritten;
    }
    // The kept Blob line is still read as binary after the rewrite.
    EXPECT_THROW(store_.ReadSetting("Settings", "Blob", ""), Exception);
}

TEST_F(SettingsTest, FailedWritesRaiseAndReadsFallBack) {
    // Tests may run as root, where permissions do not stop a write: put a regular file where
    // the store's folder would have to be.
    const std::string blocker = root_ + "/blocker";
    // A regular file in the path makes creating the folders beneath it fail with "Not a
    // directory".
    WriteFile(blocker, "a file, not a folder");
    ::setenv("XDG_CONFIG_HOME", (blocker + "/config").c_str(), 1);
    try {
        store_.WriteSetting("Settings", "LastFile", "/x");
        ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
        // Which file, and the system's reason.
        const std::string expected = "Failed to set data for 'LastFile' in " + blocker + "/config/";
        // rfind at position 0 checks a prefix, so only the start and end of the message are fixed.
        EXPECT_EQ(e.Message().rfind(expected, 0), 0u) << e.Message();
        EXPECT_TRUE(e.Message().ends_with("/Settings.conf: Not a directory")) << e.Message();
    }
    // DWORD writes fail in the same way.
    EXPECT_THROW(store_.WriteDwordSetting("Settings", "N", 1), Exception);
    // Reads fall back to the default instead of throwing.
    EXPECT_EQ(store_.ReadSetting("Settings", "LastFile", "def"), "def");
    EXPECT_EQ(ReadFile(blocker), "a file, not a folder");
}

// A writer killed between writing its temporary file and renaming it leaves the file behind;
// the next write removes it, and only files of that pattern for that section.
TEST_F(SettingsTest, AWriteRemovesTemporaryFilesThatAKilledWriterLeft) {
    // The first write creates the folder the stale files are put into.
    store_.WriteSetting("Settings", "LastFile", "one");
    const std::string folder = SectionFile().substr(0, SectionFile().rfind('/') + 1);
    const std::string stale = SectionFile() + ".tmpAb3xYz";
    for (const std::string& name :
         {stale, SectionFile() + ".tmpshort", folder + "Other.conf.tmpAb3xYz"})
        WriteFile(name, "left over");
    // Only the stale name is removed. The file with the shorter suffix and the other section's
    // temporary file stay.
    store_.WriteSetting("Settings", "LastFile", "two");
    EXPECT_FALSE(Exists(stale));
    EXPECT_TRUE(Exists(SectionFile() + ".tmpshort"));
    EXPECT_TRUE(Exists(folder + "Other.conf.tmpAb3xYz"));
    EXPECT_EQ(store_.ReadSetting("Settings", "LastFile", ""), "two");
}

TEST_F(SettingsTest, ASectionThatCannotBeReadIsNotOverwritten) {
    // A folder where the section file should be: reading it fails, so a write must not
    // replace it with a section holding only the new value.
    ASSERT_TRUE(::mkdir((config_).c_str(), 0700) == 0);
    const std::string path = SectionFile();
    // The path is single-quoted for the shell because it contains spaces.
    ASSERT_EQ(::system(("mkdir -p '" + path + "'").c_str()), 0);
    WriteFile(path + "/inside", "keep");
    // The write fails, and the file inside the folder survives.
    EXPECT_THROW(store_.WriteSetting("Settings", "LastFile", "/x"), Exception);
    EXPECT_EQ(ReadFile(path + "/inside"), "keep");
}

// Sections include ".", "..", paths with slashes, "%" sequences and a backslash. AppName is set to
// "../evil" too. Each must land inside the store and in a place of its own.
TEST_F(SettingsTest, KeyPathElementsCannotLeaveTheStoreOrCollide) {
    const std::vector<std::string> sections = {"..", ".",   "../../outside", "a.conf", "a.conf/b",
                                               "a",  "a/b", "with%25",       "with%",  "x\\y",
                                               "",   "//"};
    for (std::size_t i = 0; i < sections.size(); ++i)
        store_.WriteSetting(sections[i], "V", "value " + std::to_string(i));
    store_.AppName = "../evil";
    store_.WriteSetting("Settings", "V", "evil");
    store_.AppName = "Zuvraview";
    // "" is written third from last and "//" last, so reading "" gives the value written for "//".
    for (std::size_t i = 0; i < sections.size(); ++i) {
        SCOPED_TRACE(sections[i]);
        const std::string value = store_.ReadSetting(sections[i], "V", "");
        // "" and "//" name the same key (empty elements are skipped); all others are distinct.
        if (sections[i] == "")
            EXPECT_EQ(value, "value " + std::to_string(sections.size() - 1));
        else
            EXPECT_EQ(value, "value " + std::to_string(i));
    }
    // Nothing was created beside home and config, or beside Software under config_.
    EXPECT_EQ(List(root_), (std::set<std::string>{"home", "config"}));
    EXPECT_EQ(List(config_), (std::set<std::string>{"Software"}));
    store_.AppName = "../evil";
    // The "../evil" application's value is still found under its own name.
    EXPECT_EQ(store_.ReadSetting("Settings", "V", ""), "evil");
}

// Four threads, each with its own store, write 25 distinct names to one section.
TEST_F(SettingsTest, ConcurrentWritersToOneSectionLoseNothing) {
    constexpr int kWriters = 4;
    constexpr int kValues = 25;
    std::vector<std::thread> writers;
    for (int w = 0; w < kWriters; ++w)
        writers.emplace_back([w] {
            TSettingsStore store;
            store.AppName = "Zuvraview";
            for (int i = 0; i < kValues; ++i)
                store.WriteSetting("Settings", "W" + std::to_string(w) + "_" + std::to_string(i),
                                   std::to_string(i));
        });
    for (std::thread& t : writers)
        t.join();
    // All 100 values must be there afterwards, so no writer replaced the file from a stale read of
    // it.
    for (int w = 0; w < kWriters; ++w)
        for (int i = 0; i < kValues; ++i)
            EXPECT_EQ(store_.ReadSetting("Settings",
                                         "W" + std::to_string(w) + "_" + std::to_string(i), "lost"),
                      std::to_string(i));
}

std::string ProgramFolder() {
    char buffer[4096];
    // readlink writes no terminating NUL and returns -1 on failure. The length is used directly,
    // and a failure gives "".
    const ssize_t got = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    std::string path(buffer, got > 0 ? static_cast<std::size_t>(got) : 0);
    // With no "/", rfind gives npos, and npos+1 wraps to 0, giving "".
    return path.substr(0, path.rfind('/') + 1);
}

// Documents come from XDG_DOCUMENTS_DIR in user-dirs.dirs, where "$HOME" is expanded and quotes
// are unescaped. Relative entries are ignored and HOME/Documents is the fallback. A folder that
// cannot be made, or an unknown csidl, is reported through traces.
TEST_F(SettingsTest, UserFoldersComeFromXdgWithFallBacks) {
    ASSERT_EQ(::mkdir(config_.c_str(), 0700), 0);
    WriteFile(root_ + "/afile", "x");
    const struct {
        std::string name;
        std::string userDirs; // empty: no user-dirs.dirs
        int csidl;
        std::string expected;
        std::vector<std::string> traces;
    } cases[] = {
        {"documents from user-dirs",
         "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Plocha\"\n"
         "XDG_DOCUMENTS_DIR=\"$HOME/Dokumenty\"\n",
         CSIDL_PERSONAL,
         home_ + "/Dokumenty/",
         {}},
        {"absolute documents folder with escapes",
         "XDG_DOCUMENTS_DIR=\"" + root_ + "/My \\\"Docs\\\"\"\n",
         CSIDL_PERSONAL,
         root_ + "/My \"Docs\"/",
         {}},
        {"no user-dirs file", "", CSIDL_PERSONAL, home_ + "/Documents/", {}},
        {"relative entry ignored",
         "XDG_DOCUMENTS_DIR=\"Docs\"\n",
         CSIDL_PERSONAL,
         home_ + "/Documents/",
         {}},
        {"documents folder that cannot be made",
         "XDG_DOCUMENTS_DIR=\"" + root_ + "/afile/Docs\"\n",
         CSIDL_PERSONAL,
         home_ + "/Documents/",
         {"Failed to find Shell Folder csidl=5, falling back to registry"}},
        {"application data", "", CSIDL_APPDATA, config_ + "/", {}},
        {"no such folder",
         "",
         35,
         ProgramFolder(),
         {"Failed to find Shell Folder csidl=35, falling back to registry",
          "GetExplorerFolder failed for csidl=35"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ::unlink((config_ + "/user-dirs.dirs").c_str());
        if (!c.userDirs.empty())
            WriteFile(config_ + "/user-dirs.dirs", c.userDirs);
        traces_.clear();
        EXPECT_EQ(store_.GetUserFolder(c.csidl), c.expected);
        // Traces are compared exactly, so an unexpected extra message fails the case.
        EXPECT_EQ(traces_, c.traces);
        // A folder chosen without any trace must exist afterwards.
        if (c.traces.empty()) {
            EXPECT_TRUE(IsDir(c.expected)) << "the folder is created";
        }
    }
    ::unsetenv("XDG_CONFIG_HOME");
    // With XDG_CONFIG_HOME unset, application data falls back to HOME/.config/.
    EXPECT_EQ(store_.GetUserFolder(CSIDL_APPDATA), home_ + "/.config/");
}

} // namespace
