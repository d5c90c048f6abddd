/*
 * Holds the tray icon's behaviour as plain state. TKorTrayCore keeps the properties and, through
 * ShellNotify, turns each change into one record for the notification area; records are held back
 * until Loaded and stopped for good by RemoveFromTray. HandleCallback tracks the cursor, forwards
 * host events and feeds trigger events to TTrayTriggerMachine, whose actions restore, pop up or
 * show the balloon. ApplicationIdle settles a trigger left pending and notices the cursor leaving.
 */
#include "shell/KorTrayLogic.h"

#include "platform/SysUtils.h"
#include "platform/Ticks.h"

using M = VKorTrayIconMessage;

// Keeps one pending event with its tick. An incoming event may drop the pending one or be
// swallowed itself; then the pending event is matched against the triggers and the incoming one
// takes its place. Example with default triggers: a left release leaves vimLeftClickUp pending. An
// idle check after the double-click time shows the balloon, but a vimDoubleClick arriving first
// drops it.
TTrayActions TTrayTriggerMachine::HandleTrayEvent(M event, std::uint32_t now,
                                                  std::uint32_t doubleClickTime,
                                                  const TTrayTriggers& triggers) {
    if (event == M::vimNone && Pending_ == M::vimNone)
        return {};
    auto oneOf = [&](std::initializer_list<M> events) {
        for (M e : events)
            if (event == e)
                return true;
        return false;
    };
    // A pending click is dropped when a double click or a new press follows; the button-ups
    // that come after a double click are swallowed.
    switch (Pending_) {
    case M::vimClick:
        if (oneOf({M::vimDoubleClick, M::vimMouseDown}))
            Pending_ = M::vimNone;
        break;
    case M::vimDoubleClick:
        if (oneOf({M::vimClick, M::vimMouseUp, M::vimLeftClickUp, M::vimRightClickUp}))
            event = M::vimNone;
        break;
    case M::vimLeftClickUp:
        if (oneOf({M::vimDoubleClick, M::vimMouseDown, M::vimLeftDoubleClick}))
            Pending_ = M::vimNone;
        break;
    case M::vimLeftDoubleClick:
        if (oneOf({M::vimClick, M::vimMouseUp, M::vimLeftClickUp}))
            event = M::vimNone;
        break;
    case M::vimRightClickUp:
        if (oneOf({M::vimDoubleClick, M::vimMouseDown, M::vimRightDoubleClick}))
            Pending_ = M::vimNone;
        break;
    case M::vimRightDoubleClick:
        if (oneOf({M::vimClick, M::vimMouseUp, M::vimRightClickUp}))
            event = M::vimNone;
        break;
    case M::vimMouseDown:
    case M::vimMouseUp:
    case M::vimNone:
        break;
    }
    if (event == M::vimNone) {
        if (Pending_ == M::vimNone)
            return {};
        // An idle check or a swallowed event acts only once TicksElapsed judges the double-click
        // time passed since the pending tick. A real event resolves the pending one at once.
        if (!TicksElapsed(PendingTick_, doubleClickTime, now))
            return {};
    }
    TTrayActions actions;
    // A trigger set to vimNone never acts: vimNone is the idle check, not a mouse event.
    if (Pending_ != M::vimNone) {
        // Each action is matched on its own, so triggers set to the same event all fire.
        actions.restore = triggers.RestoreOn == Pending_;
        actions.popup = triggers.PopupMenuOn == Pending_;
        actions.bubble = triggers.BubbleShowOn == Pending_;
    }
    // After an elapsed idle check this stores vimNone, leaving nothing pending.
    Pending_ = event;
    PendingTick_ = now;
    return actions;
}

std::string CutUtf8(const std::string& text, std::size_t maxBytes) {
    if (text.size() <= maxBytes)
        return text;
    // text[end] is the first byte cut off; if it continues a character, the whole character goes.
    // Example: "aé" (61 C3 A9) with maxBytes 2 steps back from A9 to end 1 and gives "a".
    std::size_t end = maxBytes;
    // Step back over continuation bytes so that no character is split.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return text.substr(0, end);
}

// Loading_ starts true, so setters called before Loaded change state but send nothing.
TKorTrayCore::TKorTrayCore(TTrayHost& host, std::uint32_t now, int shellVersion)
    : Host_(host), Machine_(now), ShellVersion_(shellVersion) {}

void TKorTrayCore::Loaded() {
    Loading_ = false;
    ShellNotify(TShellCommand::nimAdd);
    // The add goes out only if Visible was set; the version command follows it only for the full
    // record.
    if (ShellVersion_ >= 5)
        ShellNotify(TShellCommand::nimSetVersion);
}

// Builds the whole record from the current properties on every call. Nothing goes out while
// loading, and for a hidden icon only nimDelete goes out.
void TKorTrayCore::ShellNotify(TShellCommand command, bool withBalloon) {
    if (Loading_)
        return;
    if (command != TShellCommand::nimDelete && !Visible_)
        return;
    TShellRecord record;
    record.hasTip = ShowHint_ && !Hint_.empty();
    record.tip = record.hasTip ? CutUtf8(Hint_, ShellVersion_ == 4 ? 63 : 127) : std::string();
    record.timeout = command == TShellCommand::nimSetVersion ? 3 : BubbleTimeout_;
    record.infoIcon = BubbleIcon_;
    record.infoTitle = CutUtf8(BubbleTitle_, 63);
    record.info = Info_;
    if (withBalloon) {
        record.withBalloon = true;
        if (!BubbleShowing_) {
            // Empty texts take any balloon away.
            record.infoTitle.clear();
            record.info.clear();
        } else if (record.infoTitle.empty() && BubbleIcon_ != VKorTrayIcon_BubbleIcon::vbiNone) {
            // Without a title the icon would not show.
            record.infoTitle = " ";
        }
    }
    if (ShellVersion_ == 4) {
        // The short record carries no balloon.
        record.withBalloon = false;
        record.infoTitle.clear();
        record.info.clear();
    }
    // Any other version, including the 0 set by RemoveFromTray, sends nothing.
    if (ShellVersion_ == 4 || ShellVersion_ >= 5)
        Host_.ShellCall(command, record);
}

void TKorTrayCore::RemoveFromTray() {
    if (Visible_)
        ShellNotify(TShellCommand::nimDelete);
    // Also when the icon was not visible: nothing may reach the area any more.
    ShellVersion_ = 0;
    Visible_ = false;
}

void TKorTrayCore::SetVisible(bool visible) {
    if (visible == Visible_)
        return;
    Visible_ = visible;
    ShellNotify(visible ? TShellCommand::nimAdd : TShellCommand::nimDelete);
}

void TKorTrayCore::SetShowHint(bool show) {
    if (show == ShowHint_)
        return;
    ShowHint_ = show;
    ShellNotify(TShellCommand::nimModify);
}

void TKorTrayCore::SetHint(const std::string& hint) {
    if (hint == Hint_)
        return;
    Hint_ = hint;
    ShellNotify(TShellCommand::nimModify);
}

// Sends nothing; the rebuilt Info_ goes out with whatever record is built next, such as
// ShowBubble's.
void TKorTrayCore::SetBubbleText(std::vector<std::string> lines) {
    BubbleText_ = std::move(lines);
    RebuildInfo();
}

// {"ab", "cd"} becomes "ab\rcd", five bytes, then is cut to kBalloonTextMax.
void TKorTrayCore::RebuildInfo() {
    std::string joined;
    for (std::size_t i = 0; i < BubbleText_.size(); ++i) {
        if (i > 0)
            joined += '\r';
        joined += BubbleText_[i];
    }
    Info_ = CutUtf8(joined, kBalloonTextMax);
}

// Sends nothing; the title is cut to 63 bytes only when a record is built.
void TKorTrayCore::SetBubbleTitle(const std::string& title) {
    BubbleTitle_ = title;
}

void TKorTrayCore::SetBubbleIcon(VKorTrayIcon_BubbleIcon icon) {
    const auto value = static_cast<std::int32_t>(icon);
    // A value cast from outside 0 to 3 is ignored and the old icon kept.
    if (value < 0 || value > 3)
        return;
    BubbleIcon_ = icon;
}

void TKorTrayCore::SetBubbleTimeout(std::int32_t timeout) {
    if (timeout < 0)
        throw ERangeError();
    BubbleTimeout_ = timeout;
}

void TKorTrayCore::SetBubbleShowing(bool showing) {
    if (showing == BubbleShowing_)
        return;
    BubbleShowing_ = showing;
    // Rebuilding first makes the record carry the latest lines; turning the balloon off sends
    // empty texts, which take it away.
    RebuildInfo();
    ShellNotify(TShellCommand::nimModify, true);
}

// Off then on, so the balloon is sent again even while it shows: empty texts first, then the
// current ones. If it was already off, the first call does nothing.
void TKorTrayCore::ShowBubble() {
    SetBubbleShowing(false);
    SetBubbleShowing(true);
}

void TKorTrayCore::HandleTrayEvent(VKorTrayIconMessage event, std::uint32_t now,
                                   std::uint32_t doubleClickTime) {
    // Restore and popup each take the balloon away first; all three can fire for one event, in
    // this order.
    const TTrayActions actions = Machine_.HandleTrayEvent(event, now, doubleClickTime, Triggers);
    if (actions.restore) {
        SetBubbleShowing(false);
        Host_.RestoreApplication();
    }
    if (actions.popup) {
        SetBubbleShowing(false);
        Host_.ShowPopup();
    }
    if (actions.bubble)
        ShowBubble();
}

// MouseEnter fires once per stay; ApplicationIdle clears MouseInside_ when the cursor has gone.
void TKorTrayCore::Track(TPoint cursor) {
    LastMousePos_ = cursor;
    if (!MouseInside_) {
        Host_.MouseEnter();
        MouseInside_ = true;
    }
}

void TKorTrayCore::HandleCallback(std::uint32_t mouseMessage, std::uint32_t now,
                                  std::uint32_t doubleClickTime, TPoint cursor, TShiftState keys) {
    using namespace tray_msg;
    // Only Shift, Alt and Ctrl are kept; each case adds its button's bit. at refers to
    // LastMousePos_, which Track has just set to cursor.
    keys &= ssShift | ssAlt | ssCtrl;
    auto event = [&](M e) { HandleTrayEvent(e, now, doubleClickTime); };
    const TPoint& at = LastMousePos_;
    switch (mouseMessage) {
    case kMouseMove:
        Track(cursor);
        if (Host_.HasMouseMove())
            Host_.MouseMove(keys, at);
        break;
    case kLButtonDown:
        Track(cursor);
        event(M::vimMouseDown);
        Host_.MouseDown(TMouseButton::mbLeft, keys | ssLeft, at);
        break;
    case kLButtonUp:
        Track(cursor);
        event(M::vimClick);
        Host_.Click();
        event(M::vimMouseUp);
        Host_.MouseUp(TMouseButton::mbLeft, keys | ssLeft, at);
        event(M::vimLeftClickUp);
        break;
    case kLButtonDblClk:
        Track(cursor);
        event(M::vimDoubleClick);
        Host_.DblClick();
        event(M::vimLeftDoubleClick);
        break;
    case kRButtonDown:
        Track(cursor);
        event(M::vimMouseDown);
        Host_.MouseDown(TMouseButton::mbRight, keys | ssRight, at);
        break;
    case kRButtonUp:
        Track(cursor);
        event(M::vimMouseUp);
        Host_.MouseUp(TMouseButton::mbRight, keys | ssRight, at);
        event(M::vimClick);
        event(M::vimRightClickUp);
        break;
    case kRButtonDblClk:
        Track(cursor);
        event(M::vimDoubleClick);
        Host_.DblClick();
        event(M::vimRightDoubleClick);
        break;
    case kMButtonDown:
        Track(cursor);
        Host_.MouseDown(TMouseButton::mbMiddle, keys | ssMiddle, at);
        break;
    case kMButtonUp:
        Track(cursor);
        event(M::vimMouseUp);
        Host_.MouseUp(TMouseButton::mbMiddle, keys | ssMiddle, at);
        break;
    case kMButtonDblClk:
        Track(cursor);
        event(M::vimDoubleClick);
        Host_.DblClick();
        break;
    case kContextMenu:
        // With a right release pending, the menu is left to the trigger machine, so with the
        // default PopupMenuOn it does not open twice.
        if (Machine_.PendingEvent() != M::vimRightClickUp)
            Host_.ShowPopup();
        break;
    case kKeySelect:
        Host_.ShowPopup();
        break;
    default:
        break;
    }
}

std::intptr_t TKorTrayCore::HandleWindowMessage(std::uint32_t message) {
    using namespace tray_msg;
    switch (message) {
    // Answers 1 here; every other message answers 0.
    case kQueryEndSession:
        return 1;
    case kEndSession:
    case kSessionEnd4B:
        RemoveFromTray();
        return 0;
    case kSessionEnd3B:
        RemoveFromTray();
        Host_.HaltProgram();
        return 0;
    case kTaskbarCreated:
        // Re-registers the icon: the delete goes out whenever calls are allowed, the add only for
        // a visible icon.
        ShellNotify(TShellCommand::nimDelete);
        ShellNotify(TShellCommand::nimAdd);
        return 0;
    default:
        return 0;
    }
}

void TKorTrayCore::SessionEnding() {
    if (!HaltOnEndSession)
        return;
    // The main window's close handler runs before the program halts.
    Host_.CloseMainForm();
    Host_.HaltProgram();
}

bool TKorTrayCore::ApplicationIdle(std::uint32_t now, std::uint32_t doubleClickTime,
                                   std::optional<TPoint> cursor) {
    HandleTrayEvent(M::vimNone, now, doubleClickTime);
    if (!cursor)
        return true;
    bool done = true;
    // LastMousePos_ changes only with the icon's mouse messages, so a differing cursor counts as
    // having left. The result is false only when a MouseExit handler ran.
    if (*cursor == LastMousePos_) {
        if (!MouseInside_) {
            Host_.MouseEnter();
            MouseInside_ = true;
        }
    } else if (MouseInside_) {
        if (Host_.HasMouseExit()) {
            Host_.MouseExit();
            done = false;
        }
        MouseInside_ = false;
    }
    return done;
}

int NextAnimationIndex(int iconIndex, int count) {
    // With count 3, index 2 gives 3 and 3 gives 0; with count 0, index 0 gives 0.
    if (count < 0)
        return -1;
    return iconIndex < count ? iconIndex + 1 : 0;
}
