/*
 * Tick and FixAnchors are plain state changes with no toolkit calls. Tick reads and updates the
 * ticker's fields and returns the steps the caller must carry out. FixAnchors shifts or stretches
 * each control by the difference in size.
 */
#include "shell/AppInfoLogic.h"

#include "platform/Ticks.h"

TStartupTickResult TStartupTicker::Tick(std::uint32_t now, bool loopStarted, bool terminating,
                                        bool hasHandler) {
    TStartupTickResult result;
    // Once HasTimer is false, every tick returns nothing to do, so the announcement can only come
    // on a tick that still had the timer.
    if (!HasTimer)
        return result;
    if (!loopStarted || terminating || InhibitApplRunning)
        return result; // the timer keeps running
    if (HasSplash && SplashVisible) {
        // Compared as elapsed time, so that a tick counter wrapping around during the splash
        // neither closes it early nor keeps it for 49 days.
        if (TicksElapsed(SplashStart, SplashMinTime, now)) {
            result.destroyTimer = true;
            result.destroySplash = true;
            HasTimer = false;
            HasSplash = false;
        }
    } else {
        // Without a visible splash, the timer goes on the first tick after the loop starts.
        result.destroyTimer = true;
        HasTimer = false;
    }
    // The announcement does not wait for the splash, and it fires at most once; without a handler
    // it is tried again on later ticks while the timer lasts.
    if (!ApplRunningFired && hasHandler) {
        ApplRunningFired = true;
        result.fireApplRunning = true;
    }
    return result;
}

void FixAnchors(std::vector<TAnchoredControl>& controls, int formWidth, int formHeight, int width,
                int height) {
    if (width == formWidth && height == formHeight)
        return;
    // Example: formWidth 500 and width 400 give dW -100, so a control anchored left and right
    // grows 100 wider, and one anchored only right moves 100 to the right.
    const int dW = width - formWidth;
    const int dH = height - formHeight;
    for (TAnchoredControl& c : controls) {
        // Aligned controls are skipped.
        if (!c.alignNone)
            continue;
        if (c.akRight) {
            if (c.akLeft)
                c.width -= dW;
            else
                c.left -= dW;
        }
        if (c.akBottom) {
            if (c.akTop)
                c.height -= dH;
            else
                c.top -= dH;
        }
    }
}
