// The application-info component's decisions without any GUI toolkit: the start-up tick that
// closes the splash form and announces the running main loop, and the re-anchoring of a form's
// controls after its window was created at another size than designed. VKorAppInfo and
// VKorImprovedForm (KorAppInfo.h) carry them out; tests drive them with a clock of their own.
#pragma once

#include <cstdint>
#include <vector>

// What one start-up tick asks to be done, in this order.
struct TStartupTickResult {
    bool destroyTimer = false;
    bool destroySplash = false; // and give the owner form the visibility MainVisible
    bool fireApplRunning = false;
    bool operator==(const TStartupTickResult&) const = default;
};

struct TStartupTicker {
    bool InhibitApplRunning = false;
    bool SplashVisible = true;
    std::uint32_t SplashMinTime = 0;

    bool HasTimer = true;
    bool HasSplash = false;
    std::uint32_t SplashStart = 0;
    bool ApplRunningFired = false;

    // One tick at now. loopStarted: the main loop runs; terminating: the program is ending;
    // hasHandler: OnApplRunning is assigned. Updates HasTimer, HasSplash, ApplRunningFired.
    TStartupTickResult Tick(std::uint32_t now, bool loopStarted, bool terminating, bool hasHandler);
};

// A direct child control of a form, for re-anchoring.
struct TAnchoredControl {
    bool alignNone = true;
    bool akLeft = true, akTop = true, akRight = false, akBottom = false;
    int left = 0, top = 0, width = 0, height = 0;
};

// Moves or sizes right- and bottom-anchored controls by the difference between the requested
// size (width, height) and the form's current size.
void FixAnchors(std::vector<TAnchoredControl>& controls, int formWidth, int formHeight, int width,
                int height);
