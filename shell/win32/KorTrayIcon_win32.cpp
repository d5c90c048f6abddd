#include "shell/win32/KorTrayIcon_win32.h"

#include "platform/WideText.h"

#include <cwchar>
#include <optional>

namespace {

// The icon's identity; one icon per hidden window, so one value is enough.
constexpr UINT kIconId = 1;
// The idle check's timer on the hidden window, and how often it runs.
constexpr UINT_PTR kIdleTimerId = 1;
constexpr UINT kIdleCheckInterval = 50;
// NOTIFYICON_VERSION: the callback's lParam is the mouse message itself.
constexpr UINT kNotifyIconVersion = 3;

// Copies text into a fixed field, cut so that its terminating NUL fits.
template <std::size_t N> void CopyField(wchar_t (&field)[N], const std::string& text) {
    const std::wstring wide = WideFromUtf8(text);
    const std::size_t n = wide.size() < N - 1 ? wide.size() : N - 1;
    std::wmemcpy(field, wide.data(), n);
    field[n] = L'\0';
}

TShiftState KeyState() {
    TShiftState s = 0;
    if (GetKeyState(VK_SHIFT) < 0)
        s |= ssShift;
    if (GetKeyState(VK_CONTROL) < 0)
        s |= ssCtrl;
    if (GetKeyState(VK_MENU) < 0)
        s |= ssAlt;
    return s;
}

std::optional<TPoint> CursorPos() {
    POINT p;
    if (!GetCursorPos(&p))
        return std::nullopt;
    return TPoint{p.x, p.y};
}

void RegisterWindowClass(HINSTANCE instance) {
    WNDCLASSEXW existing{};
    existing.cbSize = sizeof existing;
    if (GetClassInfoExW(instance, VKorTrayIcon::kWindowClass, &existing))
        return;
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = instance;
    wc.lpszClassName = VKorTrayIcon::kWindowClass;
    RegisterClassExW(&wc);
}

} // namespace

VKorTrayIcon::VKorTrayIcon(HWND mainForm, HICON icon, TShellNotify shellNotify)
    : TKorTrayFront(GetTickCount()), MainForm_(mainForm), Icon_(icon),
      ShellNotify_(shellNotify ? std::move(shellNotify)
                               : TShellNotify([](DWORD command, NOTIFYICONDATAW& data) {
                                     return Shell_NotifyIconW(command, &data);
                                 })),
      TaskbarCreated_(RegisterWindowMessageW(L"TaskbarCreated")) {
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    RegisterWindowClass(instance);
    // A top-level tool window of zero size, never shown: it receives what is broadcast to all
    // top-level windows (the taskbar's re-creation, the end of the session).
    Window_ = CreateWindowExW(WS_EX_TOOLWINDOW, kWindowClass, L"", WS_POPUP, 0, 0, 0, 0, nullptr,
                              nullptr, instance, nullptr);
    SetWindowLongPtrW(Window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    SetWindowLongPtrW(Window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&VKorTrayIcon::WindowProc));
}

VKorTrayIcon::~VKorTrayIcon() {
    if (Core_.Visible())
        Core_.ShellNotify(TShellCommand::nimDelete);
    SetWindowLongPtrW(Window_, GWLP_USERDATA, 0);
    DestroyWindow(Window_);
}

void VKorTrayIcon::Loaded() {
    Core_.Loaded();
}

void VKorTrayIcon::SetPopupMenu(HMENU menu, HWND owner) {
    PopupMenu_ = menu;
    PopupOwner_ = owner;
}

void VKorTrayIcon::ApplicationMinimized() {
    if (Hide() && Core_.Visible() && MainForm_)
        HideMainForm();
    if (OnMinimize)
        OnMinimize();
}

LRESULT CALLBACK VKorTrayIcon::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<VKorTrayIcon*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!self)
        return DefWindowProcW(window, message, wParam, lParam);
    return self->TrayWndProc(message, wParam, lParam);
}

LRESULT VKorTrayIcon::TrayWndProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case kCallbackMessage:
        // NOTIFYICON_VERSION 3 puts the mouse message in lParam; the cursor position and the
        // shift keys are read as the message is handled.
        Core_.HandleCallback(LOWORD(lParam), GetTickCount(), GetDoubleClickTime(),
                             CursorPos().value_or(Core_.LastMousePos()), KeyState());
        ScheduleIdleCheck();
        return 0;
    case WM_TIMER:
        if (wParam == kIdleTimerId)
            IdleCheck();
        return 0;
    case WM_QUERYENDSESSION:
        return Core_.HandleWindowMessage(tray_msg::kQueryEndSession);
    case WM_ENDSESSION:
        // wParam FALSE: the end of the session was cancelled, and the program goes on as it was.
        if (wParam) {
            Core_.HandleWindowMessage(tray_msg::kEndSession);
            Core_.SessionEnding();
        }
        return 0;
    default:
        break;
    }
    if (message == TaskbarCreated_) {
        Core_.HandleWindowMessage(tray_msg::kTaskbarCreated);
        return 0;
    }
    return DefWindowProcW(Window_, message, wParam, lParam);
}

void VKorTrayIcon::ScheduleIdleCheck() {
    if (IdleTimerOn_)
        return;
    if (Core_.Machine().PendingEvent() != VKorTrayIconMessage::vimNone || Core_.MouseInside())
        IdleTimerOn_ = SetTimer(Window_, kIdleTimerId, kIdleCheckInterval, nullptr) != 0;
}

void VKorTrayIcon::IdleCheck() {
    Core_.ApplicationIdle(GetTickCount(), GetDoubleClickTime(), CursorPos());
    if (Core_.Machine().PendingEvent() == VKorTrayIconMessage::vimNone && !Core_.MouseInside()) {
        KillTimer(Window_, kIdleTimerId);
        IdleTimerOn_ = false;
    }
}

void VKorTrayIcon::ShellCall(TShellCommand command, const TShellRecord& record) {
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof data;
    data.hWnd = Window_;
    data.uID = kIconId;
    data.uFlags = NIF_MESSAGE | NIF_ICON;
    data.uCallbackMessage = kCallbackMessage;
    data.hIcon = Icon_;
    if (record.hasTip) {
        data.uFlags |= NIF_TIP;
        CopyField(data.szTip, record.tip);
    }
    if (record.withBalloon) {
        data.uFlags |= NIF_INFO;
        CopyField(data.szInfo, record.info);
        CopyField(data.szInfoTitle, record.infoTitle);
        data.dwInfoFlags = static_cast<DWORD>(record.infoIcon);
    }
    if (command == TShellCommand::nimSetVersion)
        data.uVersion = kNotifyIconVersion;
    else
        data.uTimeout = static_cast<UINT>(record.timeout);
    // A failing call is ignored: the icon's state stays as the logic set it.
    ShellNotify_(static_cast<DWORD>(command), data);
}

void VKorTrayIcon::RestoreApplication() {
    if (MainForm_) {
        ShowWindow(MainForm_, IsIconic(MainForm_) ? SW_RESTORE : SW_SHOW);
        SetForegroundWindow(MainForm_);
    }
    if (OnRestore)
        OnRestore();
}

void VKorTrayIcon::ShowPopup() {
    if (!PopupMenu_)
        return;
    POINT at{};
    GetCursorPos(&at);
    // The menu's owner must be in the foreground, or the menu stays open when the user clicks
    // elsewhere; the message posted afterwards lets it close at once when it is dismissed.
    SetForegroundWindow(PopupOwner_);
    TrackPopupMenu(PopupMenu_, TPM_RIGHTBUTTON, at.x, at.y, 0, PopupOwner_, nullptr);
    PostMessageW(PopupOwner_, WM_NULL, 0, 0);
}

void VKorTrayIcon::CloseMainForm() {
    // Through the window's close handler, as the close button does.
    if (MainForm_ && IsWindow(MainForm_))
        SendMessageW(MainForm_, WM_CLOSE, 0, 0);
}

void VKorTrayIcon::HaltProgram() {
    if (OnHalt)
        OnHalt();
    else
        PostQuitMessage(0);
}
