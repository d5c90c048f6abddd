#include "shell/win32/MainWindow_win32.h"

#include "app/UnitMain.h"
#include "platform/Shell.h"
#include "platform/SysUtils.h"
#include "platform/WideText.h"
#include "shell/FormEvents.h"
#include "shell/RefusalBalloon.h"
#include "shell/win32/KorTrayIcon_win32.h"
#include "shell/win32/Resources.h"

#include <commdlg.h>

#include <utility>

namespace {

// The client area, its place on the screen, and the controls' places (left, top, width, height),
// in pixels at 96 DPI; the window scales them to its screen's DPI. The place on the screen is
// kept as it is.
constexpr int kClientWidth = 161, kClientHeight = 105, kLeft = 916, kTop = 72;
constexpr RECT kLabel1{8, 8, 145, 25}, kBitBtn1{8, 40, 145, 25}, kBitBtn2{8, 72, 145, 25};
constexpr int kFontHeight = -11, kLabelFontHeight = -20;
constexpr COLORREF kYellow = RGB(255, 255, 0);
// A caption with the close button only, not resizable. Not a tool window: the program's only
// window has its taskbar button and its place in Alt+Tab under the title "Zuvraview" (the tray
// icon hides it while it is minimised).
constexpr DWORD kStyle = WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
constexpr DWORD kExStyle = WS_EX_APPWINDOW;
// Room for any path the dialog may give.
constexpr std::size_t kFileNameCapacity = 32768;

// The calls of Windows 10 (1607) and later, looked up so that the program still starts on an
// older Windows, where the screen's DPI is the system's.
template <typename F> F User32Call(const char* name) {
    return reinterpret_cast<F>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), name)));
}

UINT WindowDpi(HWND window) {
    static const auto getDpiForWindow = User32Call<UINT(WINAPI*)(HWND)>("GetDpiForWindow");
    if (getDpiForWindow)
        if (const UINT dpi = getDpiForWindow(window))
            return dpi;
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    return dpi > 0 ? static_cast<UINT>(dpi) : 96;
}

void AdjustFrame(RECT& rect, DWORD style, DWORD exStyle, UINT dpi) {
    static const auto adjustForDpi =
        User32Call<BOOL(WINAPI*)(LPRECT, DWORD, BOOL, DWORD, UINT)>("AdjustWindowRectExForDpi");
    if (!adjustForDpi || !adjustForDpi(&rect, style, FALSE, exStyle, dpi))
        AdjustWindowRectEx(&rect, style, FALSE, exStyle);
}

HFONT ShellDlgFont(int height) {
    return CreateFontW(height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                       OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                       DEFAULT_PITCH | FF_DONTCARE, L"MS Shell Dlg 2");
}

HICON ProgramIcon(int size) {
    const auto icon =
        static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDI_ZUVRAVIEW),
                                      IMAGE_ICON, size, size, LR_DEFAULTCOLOR));
    return icon ? icon : LoadIconW(nullptr, MAKEINTRESOURCEW(32512)); // IDI_APPLICATION
}

HWND CreateChild(HWND parent, const wchar_t* windowClass, const wchar_t* text, DWORD style,
                 const RECT& place, int id) {
    return CreateWindowExW(0, windowClass, text, WS_CHILD | WS_VISIBLE | style, place.left,
                           place.top, place.right, place.bottom, parent,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                           GetModuleHandleW(nullptr), nullptr);
}

// "Text (*.a)|*.a|..." as the dialog's list of NUL-terminated pairs, ending in two NULs.
std::wstring DialogFilter(const std::string& filter) {
    std::wstring pairs = WideFromUtf8(filter);
    for (wchar_t& c : pairs)
        if (c == L'|')
            c = L'\0';
    pairs.push_back(L'\0');
    pairs.push_back(L'\0');
    return pairs;
}

bool RunOpenFileDialog(HWND owner, const std::string& title, const std::string& filter,
                       std::string& fileName) {
    const std::wstring wideTitle = WideFromUtf8(title);
    const std::wstring wideFilter = DialogFilter(filter);
    std::wstring chosen(kFileNameCapacity, L'\0');
    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = owner;
    ofn.lpstrFilter = wideFilter.c_str();
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = chosen.data();
    ofn.nMaxFile = static_cast<DWORD>(chosen.size());
    ofn.lpstrTitle = wideTitle.c_str();
    // The program's working folder stays as it was, whatever folder the user visits.
    ofn.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_ENABLESIZING | OFN_NOCHANGEDIR;
    if (GetOpenFileNameW(&ofn)) {
        fileName = Utf8FromWide(chosen.c_str());
        return true;
    }
    // Cancelling gives no error code; anything else is a failure of the dialog itself.
    if (const DWORD error = CommDlgExtendedError())
        throw Exception("The open-file dialog failed (error " + std::to_string(error) + ")");
    return false;
}

} // namespace

Form1::Form1(std::vector<std::string> args, TFormServices overrides,
             VKorTrayIcon::TShellNotify shellNotify) {
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    Icon_ = ProgramIcon(GetSystemMetrics(SM_CXICON));
    SmallIcon_ = ProgramIcon(GetSystemMetrics(SM_CXSMICON));
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    if (!GetClassInfoExW(instance, kWindowClass, &wc)) {
        wc = {};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = &Form1::WindowProc;
        wc.hInstance = instance;
        wc.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512)); // IDC_ARROW
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        wc.lpszClassName = kWindowClass;
        RegisterClassExW(&wc);
    }
    // Sized for its screen's DPI once it exists (ApplyDpi).
    Window_ = CreateWindowExW(kExStyle, kWindowClass, L"Zuvraview", kStyle, kLeft, kTop,
                              kClientWidth, kClientHeight, nullptr, nullptr, instance, this);
    if (!Window_)
        throw Exception("The window could not be created");
    SendMessageW(Window_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(Icon_));
    SendMessageW(Window_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(SmallIcon_));

    Logic_ = std::make_unique<TForm1>(WithDefaults(std::move(overrides), SystemServices()),
                                      ExecutableFolder(), std::move(args));
    CreateControls();
    ApplyDpi(WindowDpi(Window_), nullptr);
    CreateTray(std::move(shellNotify));
    Logic_->OnLoadFinished = [this](const TLoadFinished& finished) {
        ShowRefusalBalloon(VKorTrayIcon1_->Core(), finished);
    };
}

TFormServices Form1::SystemServices() {
    TFormServices services;
    services.TickCount = GetTickCount;
    services.SetTimerEnabled = [this](bool on) {
        if (on)
            SetTimer(Window_, kTimer1Id, TForm1::kTimerInterval, nullptr);
        else
            KillTimer(Window_, kTimer1Id);
    };
    services.WakeTimer = [this] { PostMessageW(Window_, kWakeTimerMessage, 0, 0); };
    services.ExecuteOpenDialog = [this](const std::string& title, const std::string& filter,
                                        std::string& fileName) {
        return RunOpenFileDialog(Window_, title, filter, fileName);
    };
    services.OpenBrowser = ShellOpen;
    // Posted, so that it also ends a loop that has not started yet ("CLOSE").
    services.Terminate = [] { PostQuitMessage(0); };
    services.ShowErrorBox = [this](const std::string& text, const std::string& caption) {
        MessageBoxW(Window_, WideFromUtf8(text).c_str(), WideFromUtf8(caption).c_str(),
                    MB_OK | MB_ICONERROR);
    };
    services.ReportError = [this](const std::string& text) { ReportError(text); };
    return services;
}

Form1::~Form1() {
    // The timer must not tick into a logic that is going away.
    if (IsWindow(Window_)) {
        KillTimer(Window_, kTimer1Id);
        SetWindowLongPtrW(Window_, GWLP_USERDATA, 0);
        DestroyWindow(Window_);
    }
    VKorTrayIcon1_.reset();
    if (PopupTrayMenu_)
        DestroyMenu(PopupTrayMenu_);
    DeleteObject(Font_);
    DeleteObject(LabelFont_);
    DeleteObject(LabelBrush_);
    DestroyIcon(Icon_);
    DestroyIcon(SmallIcon_);
}

void Form1::CreateControls() {
    LabelBrush_ = CreateSolidBrush(kYellow);
    // Centred both ways, on its own yellow background (WM_CTLCOLORSTATIC).
    Label1_ = CreateChild(Window_, L"STATIC", L"Zuvraview", SS_CENTER | SS_CENTERIMAGE, kLabel1,
                          kLabel1Id);
    // Created in tab order: "Nahrát data" first.
    BitBtn1_ = CreateChild(Window_, L"BUTTON", L"Nahrát data", WS_TABSTOP | BS_PUSHBUTTON, kBitBtn1,
                           kBitBtn1Id);
    BitBtn2_ = CreateChild(Window_, L"BUTTON", L"Spustit prohlížeč", WS_TABSTOP | BS_PUSHBUTTON,
                           kBitBtn2, kBitBtn2Id);
    Focused_ = BitBtn1_;
}

void Form1::ApplyDpi(UINT dpi, const RECT* suggested) {
    Dpi_ = dpi;
    const auto scale = [dpi](int pixels) { return MulDiv(pixels, static_cast<int>(dpi), 96); };
    const HFONT oldFont = Font_, oldLabelFont = LabelFont_;
    Font_ = ShellDlgFont(scale(kFontHeight));
    LabelFont_ = ShellDlgFont(scale(kLabelFontHeight));
    SendMessageW(Window_, WM_SETFONT, reinterpret_cast<WPARAM>(Font_), FALSE);
    SendMessageW(Label1_, WM_SETFONT, reinterpret_cast<WPARAM>(LabelFont_), FALSE);
    for (HWND button : {BitBtn1_, BitBtn2_})
        SendMessageW(button, WM_SETFONT, reinterpret_cast<WPARAM>(Font_), FALSE);
    DeleteObject(oldFont);
    DeleteObject(oldLabelFont);
    for (const auto& [control, place] : {std::pair{Label1_, kLabel1}, std::pair{BitBtn1_, kBitBtn1},
                                         std::pair{BitBtn2_, kBitBtn2}})
        MoveWindow(control, scale(place.left), scale(place.top), scale(place.right),
                   scale(place.bottom), FALSE);
    RECT frame{0, 0, scale(kClientWidth), scale(kClientHeight)};
    AdjustFrame(frame, kStyle, kExStyle, dpi);
    RECT now;
    GetWindowRect(Window_, &now);
    const POINT at = suggested ? POINT{suggested->left, suggested->top} : POINT{now.left, now.top};
    SetWindowPos(Window_, nullptr, at.x, at.y, frame.right - frame.left, frame.bottom - frame.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    InvalidateRect(Window_, nullptr, TRUE);
}

void Form1::CreateTray(VKorTrayIcon::TShellNotify shellNotify) {
    PopupTrayMenu_ = CreatePopupMenu();
    AppendMenuW(PopupTrayMenu_, MF_STRING, kMenuItemTrayOpenId, L"Načíst");
    AppendMenuW(PopupTrayMenu_, MF_STRING, kMenuItemTrayExitId, L"Ukončit");
    VKorTrayIcon1_ = std::make_unique<VKorTrayIcon>(Window_, SmallIcon_, std::move(shellNotify));
    VKorTrayIcon1_->SetPopupMenu(PopupTrayMenu_, Window_);
    VKorTrayIcon1_->Triggers().RestoreOn = VKorTrayIconMessage::vimClick;
    VKorTrayIcon1_->SetVisible(true);
    VKorTrayIcon1_->Loaded();
}

void Form1::FormCreate() {
    Guarded([this] { Logic_->FormCreate(); }, [this](const std::string& e) { ReportError(e); });
}

void Form1::Show() {
    ShowWindow(Window_, SW_SHOWNORMAL);
    UpdateWindow(Window_);
    SetFocus(Focused_);
}

void Form1::ReportError(const std::string& text) {
    MessageBoxW(Window_, WideFromUtf8(text).c_str(), L"Zuvraview", MB_OK | MB_ICONERROR);
}

int Form1::RunMessageLoop() {
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        if (IsWindow(Window_) && IsDialogMessageW(Window_, &msg))
            continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return static_cast<int>(msg.wParam);
}

LRESULT CALLBACK Form1::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* self = reinterpret_cast<Form1*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!self || !self->Logic_)
        return DefWindowProcW(window, message, wParam, lParam);
    return self->Handle(message, wParam, lParam);
}

LRESULT Form1::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
    const TErrorReport report = [this](const std::string& text) { ReportError(text); };
    switch (message) {
    case kWakeTimerMessage:
        SetTimer(Window_, kTimer1Id, TForm1::kTimerInterval, nullptr);
        return 0;
    case WM_TIMER:
        if (wParam == kTimer1Id)
            Guarded([this] { Logic_->Timer1Timer(); }, report);
        return 0;
    case WM_COMMAND:
        Command(LOWORD(wParam));
        return 0;
    case WM_CTLCOLORSTATIC:
        if (reinterpret_cast<HWND>(lParam) == Label1_) {
            const auto dc = reinterpret_cast<HDC>(wParam);
            SetBkColor(dc, kYellow);
            SetTextColor(dc, RGB(0, 0, 0));
            return reinterpret_cast<LRESULT>(LabelBrush_);
        }
        break;
    case WM_ACTIVATE:
        // The control that had the focus gets it back when the window is activated again.
        if (LOWORD(wParam) == WA_INACTIVE) {
            if (HWND focus = GetFocus(); focus && IsChild(Window_, focus))
                Focused_ = focus;
        } else if (Focused_) {
            SetFocus(Focused_);
        }
        return 0;
    case WM_DPICHANGED:
        // Moved to a screen of another DPI (or its scale changed): sizes and fonts follow, at
        // the place the system suggests.
        ApplyDpi(LOWORD(wParam), reinterpret_cast<const RECT*>(lParam));
        return 0;
    case WM_SIZE:
        if (wParam == SIZE_MINIMIZED)
            VKorTrayIcon1_->ApplicationMinimized();
        break;
    case WM_CLOSE:
        // The close button: stop the server ("Chyba" when that fails), then the window goes and
        // the program ends with it.
        Guarded([this] { Logic_->FormClose(); }, report);
        KillTimer(Window_, kTimer1Id);
        DestroyWindow(Window_);
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        break;
    }
    return DefWindowProcW(Window_, message, wParam, lParam);
}

void Form1::Command(UINT id) {
    const TErrorReport report = [this](const std::string& text) { ReportError(text); };
    switch (id) {
    case kBitBtn1Id:
        Guarded([this] { Logic_->BitBtn1Click(); }, report);
        break;
    case kBitBtn2Id:
        Guarded([this] { Logic_->BitBtn2Click(); }, report);
        break;
    case kMenuItemTrayOpenId:
        Guarded([this] { Logic_->MenuItemTrayOpenClick(); }, report);
        break;
    case kMenuItemTrayExitId:
        // Ends the program without the close handler and its message box; the server stops
        // when the window and its logic are destroyed.
        PostQuitMessage(0);
        break;
    default:
        break;
    }
}
