// The tray icon's behaviour without any GUI toolkit: the trigger state machine, the mouse
// messages of the icon, the idle check, the end of the session, and the record of what is sent
// to the notification area. VKorTrayIcon (KorTrayIcon.h) feeds it Qt's tray events and carries
// out what it asks for through TTrayHost; tests feed it message sequences and times directly.
//
// Time always comes in as a parameter (32-bit millisecond ticks), so nothing here sleeps.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The trigger values; also the events fed to HandleTrayEvent. vimNone is the idle check and,
// as a state, "nothing pending".
enum class VKorTrayIconMessage : std::int32_t {
    vimClick = 0,
    vimDoubleClick = 1,
    vimMouseDown = 2,
    vimMouseUp = 3,
    vimLeftClickUp = 4,
    vimLeftDoubleClick = 5,
    vimRightClickUp = 6,
    vimRightDoubleClick = 7,
    vimNone = 8,
};

enum class VKorTrayIcon_BubbleIcon : std::int32_t {
    vbiNone = 0,
    vbiInfo = 1,
    vbiWarning = 2,
    vbiError = 3
};

enum class TMouseButton { mbLeft = 0, mbRight = 1, mbMiddle = 2 };

// A set of shift keys and buttons.
using TShiftState = std::uint32_t;
inline constexpr TShiftState ssShift = 1, ssAlt = 2, ssCtrl = 4, ssLeft = 8, ssRight = 16,
                             ssMiddle = 32;

struct TPoint {
    int x = 0;
    int y = 0;
    bool operator==(const TPoint&) const = default;
};

// The icon's mouse messages, as the notification area reports them. The values are the system's;
// the names are not its macros, so that this header and windows.h can meet in one file.
namespace tray_msg {
inline constexpr std::uint32_t kMouseMove = 0x0200, kLButtonDown = 0x0201, kLButtonUp = 0x0202,
                               kLButtonDblClk = 0x0203, kRButtonDown = 0x0204, kRButtonUp = 0x0205,
                               kRButtonDblClk = 0x0206, kMButtonDown = 0x0207, kMButtonUp = 0x0208,
                               kMButtonDblClk = 0x0209, kContextMenu = 0x007B, kKeySelect = 0x0401;
// Messages of the icon's own window.
inline constexpr std::uint32_t kQueryEndSession = 0x0011, kEndSession = 0x0016,
                               kSessionEnd3B = 0x003B, kSessionEnd4B = 0x004B,
                               kTaskbarCreated = 0xC000;
} // namespace tray_msg

// What HandleTrayEvent asks to be done, in this order.
struct TTrayActions {
    bool restore = false;
    bool popup = false;
    bool bubble = false;
    bool operator==(const TTrayActions&) const = default;
};

struct TTrayTriggers {
    VKorTrayIconMessage RestoreOn = VKorTrayIconMessage::vimDoubleClick;
    VKorTrayIconMessage PopupMenuOn = VKorTrayIconMessage::vimRightClickUp;
    VKorTrayIconMessage BubbleShowOn = VKorTrayIconMessage::vimLeftClickUp;
};

// Actions are not run on the event that names them but when the next event arrives or, at the
// latest, on the first idle check after the double-click time: a click that turns into a
// double click is dropped, and the button-up events after a double click are swallowed.
class TTrayTriggerMachine {
public:
    explicit TTrayTriggerMachine(std::uint32_t now) : PendingTick_(now) {}

    TTrayActions HandleTrayEvent(VKorTrayIconMessage event, std::uint32_t now,
                                 std::uint32_t doubleClickTime, const TTrayTriggers& triggers);

    VKorTrayIconMessage PendingEvent() const { return Pending_; }
    std::uint32_t PendingTick() const { return PendingTick_; }

private:
    VKorTrayIconMessage Pending_ = VKorTrayIconMessage::vimNone;
    std::uint32_t PendingTick_;
};

// Commands to the notification area.
enum class TShellCommand { nimAdd = 0, nimModify = 1, nimDelete = 2, nimSetVersion = 4 };

// The most bytes of balloon text that reach the notification area.
inline constexpr std::size_t kBalloonTextMax = 255;

// What one call to the notification area carries.
struct TShellRecord {
    bool hasTip = false;
    std::string tip; // at most 127 bytes (63 with the short record)
    bool withBalloon = false;
    std::string infoTitle; // at most 63 bytes
    std::string info;      // the balloon text, lines joined with CR, at most kBalloonTextMax
    VKorTrayIcon_BubbleIcon infoIcon = VKorTrayIcon_BubbleIcon::vbiNone;
    std::int32_t timeout = 10000;
};

// The side effects of the tray logic, provided by the toolkit side (and by recorders in tests).
class TTrayHost {
public:
    virtual ~TTrayHost() = default;
    virtual void ShellCall(TShellCommand command, const TShellRecord& record) = 0;
    virtual void RestoreApplication() = 0;
    virtual void ShowPopup() = 0;
    virtual void MouseEnter() = 0;
    virtual void MouseExit() = 0;
    virtual bool HasMouseExit() const = 0;
    virtual void Click() = 0;
    virtual void DblClick() = 0;
    virtual bool HasMouseMove() const = 0;
    virtual void MouseMove(TShiftState shift, TPoint at) = 0;
    virtual void MouseDown(TMouseButton button, TShiftState shift, TPoint at) = 0;
    virtual void MouseUp(TMouseButton button, TShiftState shift, TPoint at) = 0;
    // Closes the main window (through its close handler).
    virtual void CloseMainForm() = 0;
    // Ends the program at once.
    virtual void HaltProgram() = 0;
};

// Cuts text to at most maxBytes bytes without splitting a UTF-8 character.
std::string CutUtf8(const std::string& text, std::size_t maxBytes);

class TKorTrayCore {
public:
    // shellVersion: 5 for the full record, 4 for the short one, 0 for no calls at all.
    TKorTrayCore(TTrayHost& host, std::uint32_t now, int shellVersion = 5);

    TTrayTriggers Triggers;
    bool HaltOnEndSession = true;

    // Properties that reach the notification area.
    bool Visible() const { return Visible_; }
    void SetVisible(bool visible);
    bool ShowHint() const { return ShowHint_; }
    void SetShowHint(bool show);
    const std::string& Hint() const { return Hint_; }
    void SetHint(const std::string& hint);
    const std::vector<std::string>& BubbleText() const { return BubbleText_; }
    void SetBubbleText(std::vector<std::string> lines);
    const std::string& BubbleTitle() const { return BubbleTitle_; }
    void SetBubbleTitle(const std::string& title);
    VKorTrayIcon_BubbleIcon BubbleIcon() const { return BubbleIcon_; }
    void SetBubbleIcon(VKorTrayIcon_BubbleIcon icon);
    std::int32_t BubbleTimeout() const { return BubbleTimeout_; }
    // Raises ERangeError for a negative value, keeping the old one.
    void SetBubbleTimeout(std::int32_t timeout);
    bool BubbleShowing() const { return BubbleShowing_; }
    void SetBubbleShowing(bool showing);
    void ShowBubble();
    int ShellVersion() const { return ShellVersion_; }

    // After all properties are set: adds the icon if Visible.
    void Loaded();
    // Sends command to the notification area if the icon is visible (nimDelete always).
    void ShellNotify(TShellCommand command, bool withBalloon = false);
    // Takes the icon away for good: no call reaches the notification area afterwards.
    void RemoveFromTray();

    // A mouse message of the icon, with the cursor position and the shift keys at that moment.
    void HandleCallback(std::uint32_t mouseMessage, std::uint32_t now,
                        std::uint32_t doubleClickTime, TPoint cursor, TShiftState keys);
    // A message of the icon's own window; returns the answer.
    std::intptr_t HandleWindowMessage(std::uint32_t message);
    // The application's session is ending.
    void SessionEnding();
    // The idle check: acts on a pending trigger whose time is up and notices the cursor
    // leaving. cursor is none when it cannot be read. Returns false when the check wants to
    // run again at once.
    bool ApplicationIdle(std::uint32_t now, std::uint32_t doubleClickTime,
                         std::optional<TPoint> cursor);

    const TTrayTriggerMachine& Machine() const { return Machine_; }
    bool MouseInside() const { return MouseInside_; }
    TPoint LastMousePos() const { return LastMousePos_; }

private:
    void HandleTrayEvent(VKorTrayIconMessage event, std::uint32_t now,
                         std::uint32_t doubleClickTime);
    void Track(TPoint cursor);
    void RebuildInfo();

    TTrayHost& Host_;
    TTrayTriggerMachine Machine_;
    bool Loading_ = true;
    bool Visible_ = false;
    bool ShowHint_ = true;
    std::string Hint_;
    std::vector<std::string> BubbleText_;
    std::string Info_;
    std::string BubbleTitle_;
    VKorTrayIcon_BubbleIcon BubbleIcon_ = VKorTrayIcon_BubbleIcon::vbiNone;
    std::int32_t BubbleTimeout_ = 10000;
    bool BubbleShowing_ = false;
    int ShellVersion_;
    TPoint LastMousePos_{32767, 32767};
    bool MouseInside_ = false;
};

// The animation step: the next image index of a list of count images (count < 0: no list).
// With three images: 0, 1, 2, 3 (out of range: the application's icon), 0, ...
int NextAnimationIndex(int iconIndex, int count);
