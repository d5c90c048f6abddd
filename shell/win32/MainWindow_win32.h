// Form1 on Windows: the program's tool window on the Win32 API. It only wires the system to the
// window logic TForm1 of app/: the 20 ms timer (SetTimer), the two buttons, the tray icon and its
// menu, the open-file dialog (GetOpenFileNameW), the browser (ShellExecuteW), message boxes and
// the close button.
//
// The window class is "TForm1" and the caption "Zuvraview"; the controls are children with the
// ids below, so that they can be found with FindWindowW and GetDlgItem.
#pragma once

#include "app/FormServices.h"
#include "shell/win32/KorTrayIcon_win32.h"

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

class TForm1;

class Form1 {
public:
    static constexpr const wchar_t* kWindowClass = L"TForm1";
    static constexpr int kLabel1Id = 100, kBitBtn1Id = 101, kBitBtn2Id = 102;
    static constexpr UINT kMenuItemTrayOpenId = 201, kMenuItemTrayExitId = 202;
    static constexpr UINT_PTR kTimer1Id = 1;
    // Posted by any thread to switch Timer1 on (a timer belongs to its window's thread).
    static constexpr UINT kWakeTimerMessage = WM_APP + 1;

    // args: the command-line arguments without the program name. Functions set in overrides
    // replace the system's own (tests use this for the browser); so does shellNotify the tray
    // icon's Shell_NotifyIconW.
    explicit Form1(std::vector<std::string> args, TFormServices overrides = {},
                   VKorTrayIcon::TShellNotify shellNotify = {});
    ~Form1();
    Form1(const Form1&) = delete;
    Form1& operator=(const Form1&) = delete;

    // Runs the logic's FormCreate (reads the last record, applies the command line, starts the
    // timer); errors go to the error report.
    void FormCreate();
    // Shows the window and gives the first button the focus.
    void Show();

    HWND Handle() const { return Window_; }
    // The DPI the window is laid out for: its screen's (96 where the system has no such notion).
    UINT Dpi() const { return Dpi_; }
    HMENU PopupTrayMenu() const { return PopupTrayMenu_; }
    TForm1& Logic() { return *Logic_; }
    VKorTrayIcon& TrayIcon() { return *VKorTrayIcon1_; }

    // The application's error report: a message box with the text, captioned "Zuvraview".
    void ReportError(const std::string& text);

    // Runs the message loop until WM_QUIT; returns its exit code. Keyboard navigation between
    // the buttons (Tab, Space) is handled for the window.
    int RunMessageLoop();

private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);
    void CreateControls();
    // Lays the window out for dpi: the sizes and fonts scaled from 96 DPI, the window at
    // suggested (from WM_DPICHANGED) or where it is.
    void ApplyDpi(UINT dpi, const RECT* suggested);
    void CreateTray(VKorTrayIcon::TShellNotify shellNotify);
    void Command(UINT id);
    TFormServices SystemServices();

    HWND Window_ = nullptr;
    HWND Label1_ = nullptr;
    HWND BitBtn1_ = nullptr;
    HWND BitBtn2_ = nullptr;
    HWND Focused_ = nullptr;
    UINT Dpi_ = 96;
    HFONT Font_ = nullptr;
    HFONT LabelFont_ = nullptr;
    HBRUSH LabelBrush_ = nullptr;
    HICON Icon_ = nullptr;
    HICON SmallIcon_ = nullptr;
    HMENU PopupTrayMenu_ = nullptr;
    std::unique_ptr<TForm1> Logic_;
    std::unique_ptr<VKorTrayIcon> VKorTrayIcon1_;
};
