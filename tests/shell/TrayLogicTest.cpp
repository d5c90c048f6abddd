/*
 * Checks the tray icon's logic without a real shell. TKorTrayCore takes mouse and window messages
 * with explicit tick times and asks a TRecordingHost to act. TTrayTriggerMachine decides when a
 * pending event restores the window, pops the menu up or shows the balloon, and TKorTrayFront maps
 * Visible and Hide to the main window. Because times are passed in, each sequence replays exactly,
 * across the tick counter's wrap too. A core sends nothing to its host before Loaded, so the tests
 * that need sends set the core visible and loaded first.
 */
#include "shell/KorTrayFront.h"
#include "shell/KorTrayLogic.h"

#include "platform/SysUtils.h"
#include "tests/shell/RecordingTrayHost.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using M = VKorTrayIconMessage;
using namespace tray_msg;

// Every case uses 500 ms. A pending trigger acts only once more than this has passed since its
// event, so a release at 10 still waits at 510 and acts at 511.
constexpr std::uint32_t kDoubleClickTime = 500;
constexpr std::uint32_t kIdle = 0xFFFFFFFF; // a step that is the idle check, not a message

struct TStep {
    std::uint32_t message; // a mouse message, or kIdle
    // Tick at which the step happens, on the same unsigned 32-bit counter as the core's start.
    std::uint32_t time;
};

struct TTriggerCase {
    std::string name;
    TTrayTriggers triggers;
    // Tick the core is created at; only the wrap case sets it to something other than 0.
    std::uint32_t start;
    std::vector<TStep> steps;
    std::vector<std::string> expected; // restore, popup and balloon, each with its time
};

// Only the actions, each tagged with the time of the step that ran it.
std::vector<std::string> RunSequence(const TTriggerCase& c) {
    TRecordingHost host;
    TKorTrayCore tray(host, c.start);
    tray.Triggers = c.triggers;
    // A balloon text is set, so a triggered balloon is really sent and logged as "balloon" rather
    // than "balloon-off".
    tray.SetBubbleText({"a", "b"});
    tray.SetVisible(true);
    // Without Loaded nothing reaches the host, and a triggered balloon would not be logged.
    tray.Loaded();
    std::vector<std::string> actions;
    for (const TStep& step : c.steps) {
        // Cleared before each step, so each action is tagged with the step that caused it.
        host.log.clear();
        if (step.message == kIdle)
            tray.ApplicationIdle(step.time, kDoubleClickTime, TPoint{1, 1});
        else
            tray.HandleCallback(step.message, step.time, kDoubleClickTime, TPoint{1, 1}, 0);
        // Enter, move, click and the other mouse events are left out; only the three trigger
        // actions count.
        for (const std::string& entry : host.log)
            if (entry == "restore" || entry == "popup" || entry == "balloon")
                actions.push_back(entry + "@" + std::to_string(step.time));
    }
    return actions;
}

// As the cases show: restore on any click, the menu on a right release and the balloon on a left
// release, both after the double-click time.
const TTrayTriggers kProgram{M::vimClick, M::vimRightClickUp, M::vimLeftClickUp};
// As the cases show, the defaults restore on a double click, pop the menu up after a right click
// and show the balloon after a left click.
const TTrayTriggers kDefaults{};

TEST(TrayTriggerMachine, EventSequencesActAtTheRightMoment) {
    // In the double-click case the click pending from 10 is dropped by the double click at 200,
    // and the release at 210 is swallowed, so nothing more fires at 900 or 2000. In the
    // pending-balloon case the right press at 100 drops the left release pending since 10, and the
    // right release at 110 waits until 700, 590 ms later.
    const TTriggerCase cases[] = {
        {"left click restores on release, balloon after the double-click time",
         kProgram,
         0,
         {{kLButtonDown, 0}, {kLButtonUp, 10}, {kIdle, 20}, {kIdle, 510}, {kIdle, 511}},
         {"restore@10", "balloon@511"}},
        {"right click restores, the menu follows after the double-click time",
         kProgram,
         0,
         {{kRButtonDown, 0}, {kRButtonUp, 10}, {kContextMenu, 10}, {kIdle, 300}, {kIdle, 511}},
         {"restore@10", "popup@511"}},
        {"double click restores once, first click and following button-ups dropped",
         kDefaults,
         0,
         {{kLButtonDown, 0},
          {kLButtonUp, 10},
          {kLButtonDblClk, 200},
          {kLButtonUp, 210},
          {kIdle, 900},
          {kIdle, 2000}},
         {"restore@200"}},
        {"single click with the defaults shows only the balloon",
         kDefaults,
         0,
         {{kLButtonDown, 0}, {kLButtonUp, 10}, {kIdle, 600}},
         {"balloon@600"}},
        {"a new click before the time is up drops the pending balloon",
         kDefaults,
         0,
         {{kLButtonDown, 0},
          {kLButtonUp, 10},
          {kRButtonDown, 100},
          {kRButtonUp, 110},
          {kIdle, 700}},
         {"popup@700"}},
        {"right double click restores with the defaults, the pending menu is dropped",
         kDefaults,
         0,
         {{kRButtonDown, 0},
          {kRButtonUp, 10},
          {kRButtonDblClk, 150},
          {kRButtonUp, 160},
          {kIdle, 900}},
         {"restore@150"}},
        {"the next event acts on a pending trigger even before the time is up",
         kDefaults,
         0,
         {{kLButtonDown, 0}, {kLButtonUp, 10}, {kMButtonUp, 50}},
         {"balloon@50"}},
        {"keyboard selection pops the menu up at once",
         kProgram,
         0,
         {{kKeySelect, 5}},
         {"popup@5"}},
        {"a context menu with nothing pending pops the menu up at once",
         kProgram,
         0,
         {{kContextMenu, 5}},
         {"popup@5"}},
        {"middle button alone triggers nothing",
         kProgram,
         0,
         {{kMButtonDown, 0}, {kMButtonUp, 10}, {kIdle, 900}},
         {}},
        {"the double-click time is measured across the tick counter's wrap",
         kDefaults,
         0xFFFFFF00u,
         {{kLButtonDown, 0xFFFFFF00u},
          {kLButtonUp, 0xFFFFFF00u},
          {kIdle, 0x000000F4u},
          {kIdle, 0x000000F5u}},
         {"balloon@245"}},
    };
    // In the wrap case the release at 0xFFFFFF00 lies 500 ticks before 0xF4 and 501 before 0xF5,
    // so the balloon comes at 0xF5, printed as 245.
    for (const TTriggerCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RunSequence(c), c.expected);
    }
}

TEST(TrayTriggerMachine, CancelAndSwallowTable) {
    // Each row: the pending event, the arriving event, and whether the pending one survives
    // (acted on) and whether the arriving one becomes pending.
    struct TRow {
        M pending, arriving;
        bool pendingDropped, arrivingSwallowed;
    };
    const TRow rows[] = {
        {M::vimClick, M::vimDoubleClick, true, false},
        {M::vimClick, M::vimMouseDown, true, false},
        {M::vimClick, M::vimMouseUp, false, false},
        {M::vimDoubleClick, M::vimClick, false, true},
        {M::vimDoubleClick, M::vimMouseUp, false, true},
        {M::vimDoubleClick, M::vimLeftClickUp, false, true},
        {M::vimDoubleClick, M::vimRightClickUp, false, true},
        {M::vimDoubleClick, M::vimMouseDown, false, false},
        {M::vimLeftClickUp, M::vimDoubleClick, true, false},
        {M::vimLeftClickUp, M::vimMouseDown, true, false},
        {M::vimLeftClickUp, M::vimLeftDoubleClick, true, false},
        {M::vimLeftClickUp, M::vimRightDoubleClick, false, false},
        {M::vimLeftDoubleClick, M::vimClick, false, true},
        {M::vimLeftDoubleClick, M::vimMouseUp, false, true},
        {M::vimLeftDoubleClick, M::vimLeftClickUp, false, true},
        {M::vimLeftDoubleClick, M::vimRightClickUp, false, false},
        {M::vimRightClickUp, M::vimDoubleClick, true, false},
        {M::vimRightClickUp, M::vimMouseDown, true, false},
        {M::vimRightClickUp, M::vimRightDoubleClick, true, false},
        {M::vimRightDoubleClick, M::vimClick, false, true},
        {M::vimRightDoubleClick, M::vimMouseUp, false, true},
        {M::vimRightDoubleClick, M::vimRightClickUp, false, true},
        {M::vimMouseDown, M::vimClick, false, false},
        {M::vimMouseUp, M::vimDoubleClick, false, false},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(std::to_string(static_cast<int>(row.pending)) + " then " +
                     std::to_string(static_cast<int>(row.arriving)));
        // Every trigger names the pending event, so acting on it shows in all three flags.
        const TTrayTriggers triggers{row.pending, row.pending, row.pending};
        TTrayTriggerMachine machine(0);
        // The first event, at tick 0, becomes pending, as the assertion checks.
        machine.HandleTrayEvent(row.pending, 0, kDoubleClickTime, triggers);
        ASSERT_EQ(machine.PendingEvent(), row.pending);
        // The second event comes 10 ms later, well inside the 500 ms double-click time, so
        // anything acted on now is due to its arrival, not to the time.
        const TTrayActions acted =
            machine.HandleTrayEvent(row.arriving, 10, kDoubleClickTime, triggers);
        const bool actedOnPending = acted.restore && acted.popup && acted.bubble;
        if (row.arrivingSwallowed) {
            // The pending event stays until its time is up.
            EXPECT_FALSE(actedOnPending);
            EXPECT_EQ(machine.PendingEvent(), row.pending);
            // Swallowing keeps the pending tick at 0, not the arrival's 10.
            EXPECT_EQ(machine.PendingTick(), 0u);
            // vimNone works as a plain time check: 511 ms after tick 0 is more than 500, so the
            // held event finally acts and nothing stays pending.
            const TTrayActions late =
                machine.HandleTrayEvent(M::vimNone, 511, kDoubleClickTime, triggers);
            EXPECT_TRUE(late.restore && late.popup && late.bubble);
            EXPECT_EQ(machine.PendingEvent(), M::vimNone);
        } else {
            // Otherwise the pending event was acted on or dropped as the row says, and the
            // arriving event takes its place from tick 10.
            EXPECT_EQ(actedOnPending, !row.pendingDropped);
            EXPECT_EQ(machine.PendingEvent(), row.arriving);
            EXPECT_EQ(machine.PendingTick(), 10u);
        }
    }
}

TEST(TrayTriggerMachine, ATriggerSetToNoneNeverActs) {
    const TTrayTriggers triggers{M::vimNone, M::vimNone, M::vimNone};
    TTrayTriggerMachine machine(0);
    // Even with the time long past and a click arriving, no trigger matches vimNone, so no action
    // is set.
    EXPECT_EQ(machine.HandleTrayEvent(M::vimNone, 1000, kDoubleClickTime, triggers),
              TTrayActions{});
    EXPECT_EQ(machine.HandleTrayEvent(M::vimClick, 1000, kDoubleClickTime, triggers),
              TTrayActions{});
}

TEST(TrayMouseMessages, EventsFireInTheOrderOfTheMessageTable) {
    const struct {
        std::uint32_t message;
        TShiftState keys;
        std::vector<std::string> expected;
    } cases[] = {
        {kLButtonDown, ssShift, {"enter", "down0/9"}},
        {kLButtonUp, 0, {"enter", "click", "up0/8"}},
        {kLButtonDblClk, 0, {"enter", "dblclick"}},
        {kRButtonDown, ssCtrl, {"enter", "down1/20"}},
        {kRButtonUp, 0, {"enter", "up1/16"}},
        {kMButtonDown, ssAlt, {"enter", "down2/34"}},
        {kMButtonDblClk, 0, {"enter", "dblclick"}},
        {kMouseMove, 0, {"enter", "move"}},
        {0x0210, 0, {}},
    };
    // The expected shift values include the pressed button's own flag: the left release with no
    // keys gives 8 and the left press with Shift 9, the right press with Ctrl 20 and the right
    // release 16, and the middle press with Alt 34. Each handled message logs enter first on a
    // fresh core, and a message outside the table logs nothing.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        TRecordingHost host;
        TKorTrayCore tray(host, 0);
        // All triggers off, so only the mouse events reach the log.
        tray.Triggers = TTrayTriggers{M::vimNone, M::vimNone, M::vimNone};
        tray.HandleCallback(c.message, 0, kDoubleClickTime, TPoint{3, 4}, c.keys);
        EXPECT_EQ(host.log, c.expected);
        // The position is checked only for handled messages.
        if (!c.expected.empty()) {
            EXPECT_EQ(tray.LastMousePos(), (TPoint{3, 4}));
        }
    }
}

TEST(TrayMouseMessages, MouseEnterFiresOnceUntilTheCursorLeaves) {
    TRecordingHost host;
    TKorTrayCore tray(host, 0);
    EXPECT_EQ(tray.LastMousePos(), (TPoint{32767, 32767}));
    tray.HandleCallback(kMouseMove, 0, kDoubleClickTime, TPoint{5, 5}, 0);
    tray.HandleCallback(kMouseMove, 1, kDoubleClickTime, TPoint{6, 5}, 0);
    // An idle check at the same point adds nothing to the log: enter came once, on the first move
    // only.
    EXPECT_TRUE(tray.ApplicationIdle(2, kDoubleClickTime, TPoint{6, 5}));
    EXPECT_EQ(host.log, (std::vector<std::string>{"enter", "move", "move"}));
    host.log.clear();
    // Away from the icon the first check returns false and the second true. Across these checks
    // and the one with no cursor position at all, exit is logged just once.
    EXPECT_FALSE(tray.ApplicationIdle(3, kDoubleClickTime, TPoint{100, 100}));
    EXPECT_TRUE(tray.ApplicationIdle(4, kDoubleClickTime, TPoint{100, 100}));
    EXPECT_TRUE(tray.ApplicationIdle(5, kDoubleClickTime, std::nullopt));
    EXPECT_EQ(host.log, (std::vector<std::string>{"exit"}));
    EXPECT_FALSE(tray.MouseInside());
    // Back at the last position: inside again.
    host.log.clear();
    tray.ApplicationIdle(6, kDoubleClickTime, TPoint{6, 5});
    EXPECT_EQ(host.log, (std::vector<std::string>{"enter"}));
    // Without an exit handler the check does not ask to run again.
    host.hasMouseExit = false;
    EXPECT_TRUE(tray.ApplicationIdle(7, kDoubleClickTime, TPoint{0, 0}));
    EXPECT_FALSE(tray.MouseInside());
}

TEST(TrayNotify, WhatReachesTheNotificationArea) {
    TRecordingHost host;
    TKorTrayCore tray(host, 0);
    tray.SetVisible(true);
    EXPECT_TRUE(host.calls.empty()) << "nothing is sent before loading ends";
    tray.Loaded();
    // Loading sends the add, then the version record, whose timeout field holds 3; the core built
    // without a version sends what version 5 sends in the next test.
    ASSERT_EQ(host.calls.size(), 2u);
    EXPECT_EQ(host.calls[0].first, TShellCommand::nimAdd);
    EXPECT_EQ(host.calls[1].first, TShellCommand::nimSetVersion);
    EXPECT_EQ(host.calls[1].second.timeout, 3);

    const std::string longHint = std::string(120, 'x') + "ščřžýáíéúů";
    tray.SetHint(longHint);
    ASSERT_TRUE(host.calls.back().second.hasTip);
    // The hint is 120 one-byte x's and ten two-byte letters, 140 bytes. The 127-byte limit would
    // end inside the fourth letter, so 126 bytes are kept.
    EXPECT_EQ(host.calls.back().second.tip, longHint.substr(0, 126)) << "no split character";
    tray.SetShowHint(false);
    EXPECT_FALSE(host.calls.back().second.hasTip);

    tray.SetBubbleText({"a", "b"});
    tray.SetBubbleIcon(VKorTrayIcon_BubbleIcon::vbiWarning);
    // An icon value outside the enumeration is ignored and the warning stays.
    tray.SetBubbleIcon(static_cast<VKorTrayIcon_BubbleIcon>(7));
    EXPECT_EQ(tray.BubbleIcon(), VKorTrayIcon_BubbleIcon::vbiWarning);
    host.calls.clear();
    tray.ShowBubble();
    ASSERT_EQ(host.calls.size(), 1u);
    EXPECT_TRUE(host.calls[0].second.withBalloon);
    EXPECT_EQ(host.calls[0].second.info, "a\rb");
    // An empty balloon title is sent as a single space, while the title read back stays empty.
    EXPECT_EQ(host.calls[0].second.infoTitle, " ");
    EXPECT_EQ(tray.BubbleTitle(), "");
    host.calls.clear();
    tray.ShowBubble(); // sent again although it was showing
    // The balloon still showing is first taken down with an empty text, then sent again.
    ASSERT_EQ(host.calls.size(), 2u);
    EXPECT_TRUE(host.calls[0].second.info.empty());
    EXPECT_EQ(host.calls[1].second.info, "a\rb");

    // A negative timeout throws ERangeError and leaves the 10000 in place.
    EXPECT_THROW(tray.SetBubbleTimeout(-1), ERangeError);
    EXPECT_EQ(tray.BubbleTimeout(), 10000);

    // The taskbar came back: delete, then add.
    host.calls.clear();
    tray.HandleWindowMessage(kTaskbarCreated);
    ASSERT_EQ(host.calls.size(), 2u);
    EXPECT_EQ(host.calls[0].first, TShellCommand::nimDelete);
    EXPECT_EQ(host.calls[1].first, TShellCommand::nimAdd);

    // The session ends: the icon goes, and nothing is sent afterwards.
    host.calls.clear();
    // Across the query and the end of the session only one delete reaches the host, and the icon
    // is no longer visible.
    EXPECT_EQ(tray.HandleWindowMessage(kQueryEndSession), 1);
    tray.HandleWindowMessage(kEndSession);
    ASSERT_EQ(host.calls.size(), 1u);
    EXPECT_EQ(host.calls[0].first, TShellCommand::nimDelete);
    EXPECT_FALSE(tray.Visible());
    // After the session has ended, setting visible and showing a balloon still send nothing.
    tray.SetVisible(true);
    tray.ShowBubble();
    EXPECT_EQ(host.calls.size(), 1u);
}

TEST(TrayNotify, ShellVersionsDecideTheRecord) {
    const struct {
        int version;
        std::size_t tipLength;
        std::size_t calls;
    } cases[] = {{5, 127, 3}, {4, 63, 2}, {0, 0, 0}};
    // Version 5 allows 127 tip bytes and sends the add, the version record and the later modify.
    // Version 4 allows 63 and sends no version record, and version 0 sends nothing. The hint set
    // before Loaded sends nothing by itself.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        TRecordingHost host;
        TKorTrayCore tray(host, 0, c.version);
        tray.SetVisible(true);
        tray.SetHint(std::string(200, 'h'));
        tray.Loaded(); // add (+ version on 5)
        tray.SetHint(std::string(201, 'h'));
        EXPECT_EQ(host.calls.size(), c.calls);
        if (!host.calls.empty()) {
            EXPECT_EQ(host.calls.back().second.tip.size(), c.tipLength);
        }
    }
}

TEST(TrayNotify, EndOfSessionClosesTheWindowThenHalts) {
    TRecordingHost host;
    TKorTrayCore tray(host, 0);
    // With HaltOnEndSession at its default, the main window is closed first, then the program is
    // halted.
    tray.SessionEnding();
    EXPECT_EQ(host.log, (std::vector<std::string>{"close", "halt"}));
    host.log.clear();
    tray.HaltOnEndSession = false;
    tray.SessionEnding();
    EXPECT_TRUE(host.log.empty());
    // This message halts even with HaltOnEndSession off, and it does not close the window first.
    tray.HandleWindowMessage(kSessionEnd3B);
    EXPECT_EQ(host.log, (std::vector<std::string>{"halt"}));
}

TEST(TrayAnimation, StepsThroughTheImagesAndTheApplicationIcon) {
    std::vector<int> shown;
    int index = -1;
    for (int i = 0; i < 6; ++i) {
        // With 3 images the index runs 0, 1, 2, then 3 for the application icon, then back to 0.
        index = NextAnimationIndex(index, 3);
        shown.push_back(index);
    }
    EXPECT_EQ(shown, (std::vector<int>{0, 1, 2, 3, 0, 1}));
    // A negative image count keeps the index at -1.
    EXPECT_EQ(NextAnimationIndex(2, -1), -1);
}

// A front-end whose main window is a flag: what the shared rules ask of the window, and the
// events, which fire only when assigned.
class TRecordingFront : public TKorTrayFront {
public:
    // Public flags let each case set whether a main window exists and whether it is minimised.
    TRecordingFront() : TKorTrayFront(0) {}
    bool hasForm = true, minimised = false;
    std::vector<std::string> log;

private:
    void ShellCall(TShellCommand, const TShellRecord&) override {}
    void RestoreApplication() override {}
    void ShowPopup() override {}
    void CloseMainForm() override {}
    void HaltProgram() override {}
    bool HasMainForm() const override { return hasForm; }
    bool MainFormMinimized() const override { return minimised; }
    void ShowMainForm() override { log.push_back("show"); }
    void HideMainForm() override { log.push_back("hide"); }
};

TEST(TrayFront, TheMainWindowFollowsVisibleAndHide) {
    // From the state given, the icon is shown ("show icon") or Hide is set ("hide on", "hide off").
    const struct {
        const char* name;
        bool hasForm, minimised, hide, visible;
        std::string change;
        std::vector<std::string> expected;
    } cases[] = {
        {"minimised window", true, true, true, false, "show icon", {"hide"}},
        {"open window", true, false, true, false, "show icon", {}},
        {"Hide off", true, true, false, false, "show icon", {"show"}},
        {"icon already shown", true, true, true, true, "show icon", {}},
        {"no main window", false, true, true, false, "show icon", {}},
        {"shown, minimised", true, true, false, true, "hide on", {"hide"}},
        {"shown, open", true, false, false, true, "hide on", {}},
        {"not shown", true, true, false, false, "hide on", {}},
        {"Hide already on", true, true, true, true, "hide on", {}},
        {"shown, Hide on", true, true, true, true, "hide off", {"show"}},
        {"not shown, Hide on", true, true, true, false, "hide off", {"show"}},
    };
    // Hide and Visible are set before minimised, and the log is cleared afterwards, so only the
    // change below is recorded, with the case's minimised state.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.change + ": " + c.name);
        TRecordingFront front;
        front.hasForm = c.hasForm;
        front.SetHide(c.hide);
        front.SetVisible(c.visible);
        front.minimised = c.minimised;
        front.log.clear();
        if (c.change == "show icon")
            front.SetVisible(true);
        else
            front.SetHide(c.change == "hide on");
        EXPECT_EQ(front.log, c.expected);
        // Visible changes only for "show icon"; setting Hide never changes it.
        EXPECT_EQ(front.Visible(), c.visible || c.change == "show icon");
    }
}

TEST(TrayFront, EventsFireOnlyWhenAssigned) {
    TRecordingFront front;
    std::vector<std::string> fired;
    front.OnClick = [&] { fired.push_back("click"); };
    front.OnMouseUp = [&](TMouseButton button, TShiftState shift, TPoint at) {
        fired.push_back("up" + std::to_string(static_cast<int>(button)) + "/" +
                        std::to_string(shift) + " at " + std::to_string(at.x) + "," +
                        std::to_string(at.y));
    };
    // A left click with Shift held; the mouse-down, enter and move events are not assigned.
    front.Core().HandleCallback(kMouseMove, 10, kDoubleClickTime, {7, 8}, ssShift);
    front.Core().HandleCallback(kLButtonDown, 20, kDoubleClickTime, {7, 8}, ssShift);
    // The release fires OnClick before OnMouseUp, and the up's shift adds the left-button flag to
    // the Shift that is held.
    front.Core().HandleCallback(kLButtonUp, 30, kDoubleClickTime, {7, 8}, ssShift);
    EXPECT_EQ(fired, (std::vector<std::string>{"click", "up0/" + std::to_string(ssShift | ssLeft) +
                                                            " at 7,8"}));
}

} // namespace
