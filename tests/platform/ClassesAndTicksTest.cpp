/*
 * Checks three platform helpers against fixed cases: when a tick interval has elapsed, including
 * across the 32-bit wrap; the walk up an owner chain to a form; and the three outcomes of reading
 * a whole file.
 */
#include "platform/Classes.h"
#include "platform/Ticks.h"
#include "platform/WholeFile.h"
#include "tests/TempFolder.h"

#include <gtest/gtest.h>

namespace {

struct TicksCase {
    const char* name;
    std::uint32_t start, interval, now;
    bool elapsed;
};

TEST(TicksElapsed, Table) {
    constexpr std::uint32_t wrap = 0xFFFFFFFFu;
    // The expectations match unsigned subtraction of start from now. From 0xFFFFFFFF-255 to 256 is
    // 512 ticks, and to 3000 is 3256. A clock that went back from 1000 to 500 wraps to a huge
    // difference, so it counts as elapsed.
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

TEST(ReadWholeFile, ReadMissingOrFailed) {
    TempFolder folder;
    const std::string bytes("two\0lines\n", 10);
    std::string content;
    EXPECT_EQ(ReadWholeFile(folder.Write("file", bytes), content), TReadResult::Read);
    EXPECT_EQ(content, bytes);
    EXPECT_EQ(ReadWholeFile(folder.PathOf("none"), content), TReadResult::Missing);
    // The folder exists but cannot be read as a file, so the result must be Failed, not Missing.
    EXPECT_EQ(ReadWholeFile(folder.Path().string(), content), TReadResult::Failed) << "a folder";
}

} // namespace
