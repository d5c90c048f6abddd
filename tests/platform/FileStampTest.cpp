#include "platform/FileStamp.h"
#include "platform/FileApi.h"
#include "platform/SystemError.h"
#include "tests/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

namespace {

// Writes over the first bytes of fileName in place, keeping its size (as dd conv=notrunc does).
void OverwriteInPlace(const std::string& fileName, const std::string& bytes) {
    std::fstream file(fileName, std::ios::binary | std::ios::in | std::ios::out);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

struct TChangeCase {
    const char* name;
    std::function<void(const TempFolder&, const std::string&)> change;
    bool sameFileAfter; // the path still names the file the handle has open
};

// Every kind of change a record meets on disk gives the path another stamp; a file put in its
// place is another file, while the handle keeps the one it opened.
TEST(FileStamp, EveryChangeOfTheFileShows) {
    const TChangeCase cases[] = {
        {"same size written in place",
         [](const TempFolder&, const std::string& f) { OverwriteInPlace(f, "XYZ"); }, true},
        {"appended",
         [](const TempFolder&, const std::string& f) {
             std::ofstream(f, std::ios::binary | std::ios::app) << "more";
         },
         true},
        {"cut to nothing and written again",
         [](const TempFolder&, const std::string& f) {
             std::filesystem::resize_file(f, 0);
             std::ofstream(f, std::ios::binary | std::ios::app) << "abcdefgh";
         },
         true},
        // Windows renames no file over one that is open: the open one is moved away first.
        {"moved away and replaced by a renamed file",
         [](const TempFolder& folder, const std::string& f) {
             std::filesystem::rename(f, folder.PathOf("old"));
             std::filesystem::rename(folder.Write("new", "abcdefgh"), f);
         },
         false},
    };
    for (const TChangeCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        const std::string file = folder.Write("r.korzuv", "abcdefgh");
        // Share everything, so that the changes below are allowed on Windows too.
        const HANDLE handle =
            CreateFileA(file.c_str(), GENERIC_READ,
                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, OPEN_EXISTING, 0);
        ASSERT_NE(handle, INVALID_HANDLE_VALUE);
        const auto before = FileStampAt(file);
        ASSERT_TRUE(before.has_value());
        EXPECT_TRUE(before->Regular);
        EXPECT_EQ(before->Size, 8);
        EXPECT_EQ(FileStampOf(handle), before);
        EXPECT_EQ(FileStampAt(file), before) << "a stamp taken twice without a change";
        // Past the coarsest clock tick of a file system that keeps times in nanoseconds.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        c.change(folder, file);
        const auto after = FileStampAt(file);
        ASSERT_TRUE(after.has_value());
        EXPECT_NE(after, before);
        const auto open = FileStampOf(handle);
        ASSERT_TRUE(open.has_value());
        EXPECT_EQ(open->FileIndex == after->FileIndex, c.sameFileAfter);
        EXPECT_EQ(open->FileIndex, before->FileIndex);
        CloseHandle(handle);
    }
}

TEST(FileStamp, FoldersAreNotRegularAndMissingFilesHaveNone) {
    TempFolder folder;
    const auto stamp = FileStampAt(folder.Path().string());
    ASSERT_TRUE(stamp.has_value());
    EXPECT_FALSE(stamp->Regular);
    EXPECT_FALSE(FileStampAt(folder.PathOf("missing")).has_value());
}

TEST(SystemError, TheSystemsTextOfAFailedCall) {
    TempFolder folder;
    ASSERT_EQ(CreateFileA(folder.PathOf("missing").c_str(), GENERIC_READ, FILE_SHARE_READ,
                          OPEN_EXISTING, 0),
              INVALID_HANDLE_VALUE);
    const std::string text = SystemErrorText(LastSystemError());
    EXPECT_FALSE(text.empty());
    EXPECT_NE(text.back(), '.');
    EXPECT_NE(text.back(), '\n');
}

} // namespace
