// Full paths as Windows makes them: against the working folder, with "\" and ".." resolved, and
// letters beyond the ANSI code page kept.
#include "platform/Paths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

TEST(FullPathOnWindows, PathsAreMadeFullByTheSystem) {
    const std::u8string current = std::filesystem::current_path().u8string();
    const std::string here(current.begin(), current.end());
    const std::string parent = here.substr(0, here.rfind('\\'));
    const struct {
        const char* given;
        std::string expected;
    } cases[] = {
        {"r.korzuv", here + "\\r.korzuv"},
        {"a/./b//r.korzuv", here + "\\a\\b\\r.korzuv"},
        {"..\\r.korzuv", parent + "\\r.korzuv"},
        {"Včelín Horní Řasnice\\Záznam úlu č. 1.korzuv",
         here + "\\Včelín Horní Řasnice\\Záznam úlu č. 1.korzuv"},
        {"C:\\x\\..\\y.korzuv", "C:\\y.korzuv"},
        {"C:/data/r.korzuv", "C:\\data\\r.korzuv"},
        {"\\\\server\\share\\r.korzuv", "\\\\server\\share\\r.korzuv"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FullPathName(c.given), c.expected) << c.given;
}

} // namespace
