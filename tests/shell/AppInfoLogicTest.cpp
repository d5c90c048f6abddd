/*
 * Checks the pure startup logic: each step feeds TStartupTicker::Tick the clock, the loop state
 * and the termination state, and compares the three flags it returns. State carries from tick to
 * tick, so each case replays its ticks in order on its own copy of the ticker. FixAnchors is
 * checked on a list of controls for two window sizes.
 */
#include "shell/AppInfoLogic.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One call to Tick: the tick count, whether the message loop runs, whether the application is
// ending, and the flags expected back.
struct TTick {
    std::uint32_t now;
    bool loopStarted;
    bool terminating;
    TStartupTickResult expected;
};

struct TStartupCase {
    std::string name;
    TStartupTicker ticker;
    bool hasHandler;
    std::vector<TTick> ticks;
};

// The three flags, as the constants name them, are timer ended, splash closed and running
// announced.
constexpr TStartupTickResult kNothing{};
constexpr TStartupTickResult kTimerGone{true, false, false};
constexpr TStartupTickResult kTimerGoneAndRunning{true, false, true};
constexpr TStartupTickResult kSplashClosedAndRunning{true, true, true};
constexpr TStartupTickResult kRunningOnly{false, false, true};

TStartupTicker Splash(bool visible, std::uint32_t start, std::uint32_t minTime) {
    TStartupTicker t;
    t.HasSplash = true;
    t.SplashVisible = visible;
    t.SplashStart = start;
    t.SplashMinTime = minTime;
    return t;
}

TEST(StartupTicker, TicksInOrder) {
    const TStartupCase cases[] = {
        {"no splash: the first tick of the running loop ends the timer and announces it",
         {},
         true,
         {{1, false, false, kNothing},
          {2, true, true, kNothing},
          {3, true, false, kTimerGoneAndRunning},
          {4, true, false, kNothing}}},
        {"no handler assigned: the announcement never comes later",
         {},
         false,
         {{1, true, false, kTimerGone}, {2, true, false, kNothing}}},
        {"visible splash stays its minimum time, announced at once",
         Splash(true, 100, 50),
         true,
         {{120, true, false, kRunningOnly},
          {150, true, false, kNothing},
          {151, true, false, {true, true, false}},
          {152, true, false, kNothing}}},
        {"visible splash with no minimum closes a millisecond after creation",
         Splash(true, 100, 0),
         true,
         {{100, true, false, kRunningOnly}, {101, true, false, {true, true, false}}}},
        {"splash whose minimum is over before the loop runs closes on the first tick, announced",
         Splash(true, 100, 50),
         true,
         {{120, false, false, kNothing},
          {200, true, false, kSplashClosedAndRunning},
          {201, true, false, kNothing}}},
        {"invisible splash: the timer ends and the splash and owner stay as they are",
         Splash(false, 100, 1000),
         true,
         {{101, true, false, kTimerGoneAndRunning}}},
        {"minimum time across the tick counter's wrap",
         Splash(true, 0xFFFFFFF0u, 0x20),
         false,
         {{0x00000005u, true, false, kNothing}, {0x00000011u, true, false, {true, true, false}}}},
    };
    // The ticker is copied so that each case starts from its table state and not from what an
    // earlier case left.
    for (const TStartupCase& c : cases) {
        SCOPED_TRACE(c.name);
        TStartupTicker ticker = c.ticker;
        for (const TTick& tick : c.ticks) {
            SCOPED_TRACE(tick.now);
            EXPECT_EQ(ticker.Tick(tick.now, tick.loopStarted, tick.terminating, c.hasHandler),
                      tick.expected);
        }
    }
}

// While the inhibit flag is set, ticks neither end the timer nor announce running. The first tick
// after release does both.
TEST(StartupTicker, InhibitedUntilReleased) {
    TStartupTicker ticker;
    ticker.InhibitApplRunning = true;
    EXPECT_EQ(ticker.Tick(1, true, false, true), kNothing);
    EXPECT_EQ(ticker.Tick(2, true, false, true), kNothing);
    EXPECT_TRUE(ticker.HasTimer);
    ticker.InhibitApplRunning = false;
    EXPECT_EQ(ticker.Tick(3, true, false, true), kTimerGoneAndRunning);
    EXPECT_TRUE(ticker.ApplRunningFired);
}

TEST(FixAnchors, RightAndBottomAnchorsFollowTheSizeDifference) {
    std::vector<TAnchoredControl> controls(5);
    controls[0] = {true, true, true, true, false, 10, 10, 100, 20};   // left+right: width
    controls[1] = {true, false, true, true, false, 10, 10, 100, 20};  // right only: moves
    controls[2] = {true, true, true, false, true, 10, 10, 100, 20};   // top+bottom: height
    controls[3] = {true, true, false, false, true, 10, 10, 100, 20};  // bottom only: moves
    controls[4] = {false, false, false, true, true, 10, 10, 100, 20}; // aligned: untouched
    std::vector<TAnchoredControl> same = controls;
    // Equal old and new sizes move nothing.
    FixAnchors(same, 200, 100, 200, 100);
    EXPECT_EQ(same[1].left, 10);

    // The results show that each shift is the first size minus the second: 200 - 230 = -30 across
    // and 100 - 90 = +10 down. So width 100 becomes 70, left 10 becomes -20, height 20 becomes 30
    // and top 10 becomes 20.
    FixAnchors(controls, 200, 100, 230, 90); // dW = 30, dH = -10
    EXPECT_EQ(controls[0].width, 70);
    EXPECT_EQ(controls[1].left, -20);
    EXPECT_EQ(controls[2].height, 30);
    EXPECT_EQ(controls[3].top, 20);
    EXPECT_EQ(controls[4].left, 10);
    EXPECT_EQ(controls[4].top, 10);
}

} // namespace
