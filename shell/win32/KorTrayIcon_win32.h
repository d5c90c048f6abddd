// VKorTrayIcon on Windows: the application's icon in the notification area, through
// Shell_NotifyIconW.
//
// The behaviour lives in TKorTrayCore (KorTrayLogic.h), the same plain code the Qt front-end
// runs; this class only gives it a window and carries out what it asks for. The icon has a
// hidden top-level window of its own (zero size, never shown; not a message-only window, which
// would miss the "TaskbarCreated" broadcast). Its messages are decoded in one place:
//
//   kCallbackMessage (WM_USER + 2)   the icon's mouse message in lParam (NOTIFYICON_VERSION 3):
//                                    moves, downs, ups and double clicks of all three buttons,
//                                    WM_CONTEXTMENU, NIN_KEYSELECT
//   "TaskbarCreated"                 Explorer restarted: the icon is deleted and added again
//   WM_QUERYENDSESSION               answered with 1
//   WM_ENDSESSION (session ending)   the icon is removed for good, the main window is closed
//                                    through its close handler, the message loop ends
//   WM_TIMER                         the idle check, every 50 ms while a trigger is pending or
//                                    the cursor is over the icon
//
// Texts are UTF-8; they become UTF-16 only in the record handed to the shell.
#pragma once

#include "shell/KorTrayFront.h"

// windows.h first: the shell header builds on it.
#include <windows.h>

#include <shellapi.h>

#include <functional>
#include <string>
#include <vector>

class VKorTrayIcon : public TKorTrayFront {
public:
    // The icon's callback message.
    static constexpr UINT kCallbackMessage = WM_USER + 2;
    // The class name of the hidden window.
    static constexpr const wchar_t* kWindowClass = L"VKorTrayIconWindow";

    // The call to the notification area; tests put a recorder in its place.
    using TShellNotify = std::function<BOOL(DWORD command, NOTIFYICONDATAW& data)>;

    // mainForm: the window that is restored from and minimised to the tray (may be null).
    // icon: the icon shown (not owned). shellNotify: Shell_NotifyIconW when empty.
    VKorTrayIcon(HWND mainForm, HICON icon, TShellNotify shellNotify = {});
    ~VKorTrayIcon() override;
    VKorTrayIcon(const VKorTrayIcon&) = delete;
    VKorTrayIcon& operator=(const VKorTrayIcon&) = delete;

    // Call once all properties are set: adds the icon when Visible.
    void Loaded();

    // The menu popped up by the popup trigger; its commands go to owner as WM_COMMAND.
    void SetPopupMenu(HMENU menu, HWND owner);

    // The main window was minimised: hides it while the icon stands for it (Hide and Visible).
    void ApplicationMinimized();

    // The hidden window that receives the icon's messages.
    HWND Handle() const { return Window_; }

private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT TrayWndProc(UINT message, WPARAM wParam, LPARAM lParam);
    void ScheduleIdleCheck();
    void IdleCheck();

    void ShellCall(TShellCommand command, const TShellRecord& record) override;
    void RestoreApplication() override;
    void ShowPopup() override;
    void CloseMainForm() override;
    bool HasMainForm() const override { return MainForm_ != nullptr; }
    bool MainFormMinimized() const override { return IsIconic(MainForm_); }
    void ShowMainForm() override { ShowWindow(MainForm_, SW_SHOWNA); }
    void HideMainForm() override { ShowWindow(MainForm_, SW_HIDE); }
    // OnHalt, or else posts WM_QUIT.
    void HaltProgram() override;

    HWND MainForm_;
    HICON Icon_;
    TShellNotify ShellNotify_;
    HMENU PopupMenu_ = nullptr;
    HWND PopupOwner_ = nullptr;
    bool IdleTimerOn_ = false;
    UINT TaskbarCreated_;
    HWND Window_ = nullptr;
};
