/*
 * Checks that FullPathName joins relative names to the working folder. It also tidies "." and
 * doubled slashes, while leaving ".." in place. A second test checks that the result still names
 * the same file once the working folder changes.
 */
#include "platform/Paths.h"
#include "tests/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// Runs the test from inside a folder of its own and goes back afterwards.
class FullPath : public ::testing::Test {
protected:
    // Previous is saved before switching so the destructor can return to it. Here is read back
    // from the system, so the expected strings use the folder as the system reports it.
    FullPath() : Previous(std::filesystem::current_path()) {
        std::filesystem::current_path(Folder.Path());
        Here = std::filesystem::current_path().string();
    }
    ~FullPath() override { std::filesystem::current_path(Previous); }

    TempFolder Folder;
    std::filesystem::path Previous;
    std::string Here;
};

TEST_F(FullPath, RelativePathsAreMadeFullAgainstTheWorkingFolder) {
    const struct {
        const char* given;
        std::string expected;
    } cases[] = {
        {"r.korzuv", Here + "/r.korzuv"},
        {"./r.korzuv", Here + "/r.korzuv"},
        {"a/./b//r.korzuv", Here + "/a/b/r.korzuv"},
        {"a/", Here + "/a"},
        {"../r.korzuv", Here + "/../r.korzuv"}, // ".." stays: a link may lie in between
        {"-- --headless", Here + "/-- --headless"},
        {"Včelín.korzuv", Here + "/Včelín.korzuv"},
        {"/data/r.korzuv", "/data/r.korzuv"},
        {"//data/./r.korzuv", "/data/r.korzuv"},
        {"/", "/"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FullPathName(c.given), c.expected) << c.given;
}

TEST_F(FullPath, TheFullPathNamesTheSameFileFromAnotherFolder) {
    Folder.Write("r.korzuv", "{}");
    const std::string full = FullPathName("r.korzuv");
    // Moving to "/" shows that the full path no longer depends on the working folder.
    std::filesystem::current_path("/");
    EXPECT_TRUE(std::filesystem::is_regular_file(full)) << full;
}

} // namespace
