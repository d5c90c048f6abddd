// The Windows window and tray icon, driven through the Win32 API as a user and the system would:
// controls found with FindWindowW and EnumChildWindows, buttons clicked with BM_CLICK, the tray's
// mouse messages posted to its hidden window, the open-file dialog and message boxes answered
// from inside their own modal loops.
#include "shell/win32/MainWindow_win32.h"

#include "app/UnitMain.h"
#include "platform/SysUtils.h"
#include "platform/Utf8Path.h"
#include "platform/WideText.h"
#include "shell/win32/KorTrayIcon_win32.h"
#include "tests/TempFolder.h"
#include "tests/shell/win32/Win32TestSupport.h"

#include <gtest/gtest.h>

#include <commdlg.h>
#include <dlgs.h>

#include <cstdlib>
#include <fstream>

using namespace std::chrono_literals;

namespace {

// The browser and the clock of the window logic are recorded; everything else is the system's.
class MainWindowTest : public ::testing::Test {
protected:
    std::vector<std::string> browsed_;
    bool dialogThrows_ = false;

    TFormServices Recorders() {
        TFormServices s;
        s.OpenBrowser = [this](const std::string& address, const std::string&) {
            browsed_.push_back(address);
        };
        if (dialogThrows_)
            s.ExecuteOpenDialog = [](const std::string&, const std::string&, std::string&) -> bool {
                throw Exception("Dialog failed");
            };
        return s;
    }

    void TearDown() override {
        PumpFor(50ms);
        TakeQuit();
    }
};

RECT ClientOf(HWND window) {
    RECT r;
    GetClientRect(window, &r);
    return r;
}

TEST_F(MainWindowTest, ControlsAndTextsAreFoundThroughTheSystem) {
    Form1 form({}, Recorders());
    form.Show();
    PumpFor(100ms);

    HWND window = FindWindowW(Form1::kWindowClass, L"Zuvraview");
    ASSERT_EQ(window, form.Handle());
    EXPECT_EQ(WindowText(window), L"Zuvraview");
    const RECT client = ClientOf(window);
    EXPECT_EQ(client.right - client.left, 161);
    EXPECT_EQ(client.bottom - client.top, 105);
    RECT frame;
    GetWindowRect(window, &frame);
    EXPECT_EQ(frame.left, 916);
    EXPECT_EQ(frame.top, 72);
    // Close button only, not resizable; not a tool window, so that the taskbar and Alt+Tab list
    // it (the display test checks that the X window is not kept off the taskbar either).
    const LONG style = GetWindowLongW(window, GWL_STYLE);
    EXPECT_FALSE(GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_TOOLWINDOW);
    EXPECT_TRUE(GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_APPWINDOW);
    EXPECT_TRUE(style & WS_SYSMENU);
    EXPECT_FALSE(style & (WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX));

    struct TExpected {
        std::wstring className, text;
        RECT place;
        int id;
    };
    const TExpected expected[] = {
        {L"Static", L"Zuvraview", {8, 8, 153, 33}, Form1::kLabel1Id},
        {L"Button", L"Nahrát data", {8, 40, 153, 65}, Form1::kBitBtn1Id},
        {L"Button", L"Spustit prohlížeč", {8, 72, 153, 97}, Form1::kBitBtn2Id},
    };
    const std::vector<TChild> children = Children(window);
    ASSERT_EQ(children.size(), std::size(expected));
    for (std::size_t i = 0; i < children.size(); ++i) {
        SCOPED_TRACE(Utf8FromWide(expected[i].text));
        EXPECT_EQ(_wcsicmp(children[i].className.c_str(), expected[i].className.c_str()), 0);
        EXPECT_EQ(children[i].text, expected[i].text);
        EXPECT_TRUE(EqualRect(&children[i].place, &expected[i].place));
        EXPECT_EQ(children[i].id, expected[i].id);
        EXPECT_TRUE(IsWindowVisible(children[i].handle));
    }
    // Tab goes from "Nahrát data" to "Spustit prohlížeč"; the first has the focus.
    HWND first = GetDlgItem(window, Form1::kBitBtn1Id);
    EXPECT_EQ(GetNextDlgTabItem(window, first, FALSE), GetDlgItem(window, Form1::kBitBtn2Id));
    EXPECT_EQ(GetFocus(), first);
    // The label stands on yellow, the window on the button face.
    HDC dc = GetDC(window);
    EXPECT_EQ(GetPixel(dc, 10, 10), RGB(255, 255, 0));
    EXPECT_EQ(GetPixel(dc, 3, 3), GetSysColor(COLOR_BTNFACE));
    ReleaseDC(window, dc);
    // The tray menu.
    HMENU menu = form.PopupTrayMenu();
    ASSERT_EQ(GetMenuItemCount(menu), 2);
    wchar_t item[64];
    GetMenuStringW(menu, 0, item, 64, MF_BYPOSITION);
    EXPECT_STREQ(item, L"Načíst");
    GetMenuStringW(menu, 1, item, 64, MF_BYPOSITION);
    EXPECT_STREQ(item, L"Ukončit");
}

// The window's sizes are those at 96 DPI scaled to its screen's DPI (ZUV_EXPECT_DPI names the
// DPI the run was started with), and follow a change of DPI to the place the system suggests.
TEST_F(MainWindowTest, TheWindowIsLaidOutForItsDpiAndFollowsAChange) {
    Form1 form({}, Recorders());
    form.Show();
    PumpFor(100ms);
    if (const char* expected = std::getenv("ZUV_EXPECT_DPI")) {
        EXPECT_EQ(form.Dpi(), static_cast<UINT>(std::atoi(expected)));
    }
    // The client area is checked at the screen's real DPI only: a change of DPI sent by the test
    // sizes the frame for a DPI the system does not draw it at.
    const auto expectLaidOutFor = [&](UINT dpi, bool realDpi) {
        SCOPED_TRACE(dpi);
        const auto scale = [dpi](int pixels) { return MulDiv(pixels, static_cast<int>(dpi), 96); };
        const RECT client = ClientOf(form.Handle());
        if (realDpi) {
            EXPECT_EQ(client.right - client.left, scale(161));
            EXPECT_EQ(client.bottom - client.top, scale(105));
        }
        const struct {
            int id;
            RECT place;
            int fontHeight;
        } controls[] = {{Form1::kLabel1Id, {8, 8, 145, 25}, -20},
                        {Form1::kBitBtn1Id, {8, 40, 145, 25}, -11},
                        {Form1::kBitBtn2Id, {8, 72, 145, 25}, -11}};
        for (const auto& c : controls) {
            HWND control = GetDlgItem(form.Handle(), c.id);
            RECT r;
            GetWindowRect(control, &r);
            MapWindowPoints(nullptr, form.Handle(), reinterpret_cast<POINT*>(&r), 2);
            EXPECT_EQ(r.left, scale(c.place.left)) << c.id;
            EXPECT_EQ(r.top, scale(c.place.top)) << c.id;
            EXPECT_EQ(r.right - r.left, scale(c.place.right)) << c.id;
            EXPECT_EQ(r.bottom - r.top, scale(c.place.bottom)) << c.id;
            LOGFONTW font{};
            GetObjectW(reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)),
                       sizeof font, &font);
            EXPECT_EQ(font.lfHeight, scale(c.fontHeight)) << c.id;
        }
    };
    expectLaidOutFor(form.Dpi(), true);

    RECT suggested{100, 50, 500, 400};
    SendMessageW(form.Handle(), WM_DPICHANGED, MAKEWPARAM(192, 192),
                 reinterpret_cast<LPARAM>(&suggested));
    EXPECT_EQ(form.Dpi(), 192u);
    expectLaidOutFor(192, false);
    RECT frame;
    GetWindowRect(form.Handle(), &frame);
    EXPECT_EQ(frame.left, 100);
    EXPECT_EQ(frame.top, 50);
}

TEST_F(MainWindowTest, TheOpenDialogHasItsTitleAndFilterAndItsChoiceIsRemembered) {
    TempFolder folder;
    const std::string record = folder.Write("Záznam úlu.korzuv", "{}");
    Form1 form({}, Recorders());
    form.Show();
    std::wstring title, filter;
    const bool met = WhileModal(
        L"#32770",
        [&] { SendMessageW(GetDlgItem(form.Handle(), Form1::kBitBtn1Id), BM_CLICK, 0, 0); },
        [&](HWND dialog) {
            title = WindowText(dialog);
            filter = WindowText(GetDlgItem(dialog, cmb1));
            SetDlgItemTextW(dialog, cmb13, WideFromUtf8(record).c_str());
            PostMessageW(dialog, WM_COMMAND, IDOK, 0);
        });
    ASSERT_TRUE(met);
    EXPECT_EQ(title, L"Vyberte záznam");
    EXPECT_EQ(filter, L"Záznamy ZUVRANY (*.korzuv)");
    EXPECT_EQ(form.Logic().RecordFileName, record);
    EXPECT_EQ(form.Logic().VKorAppInfo1.ReadSetting("Settings", "LastFile", ""), record);

    // "Načíst" in the tray menu shows the same dialog; cancelling it changes nothing.
    const bool metAgain = WhileModal(
        L"#32770", [&] { SendMessageW(form.Handle(), WM_COMMAND, Form1::kMenuItemTrayOpenId, 0); },
        [&](HWND dialog) { PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0); });
    EXPECT_TRUE(metAgain);
    EXPECT_EQ(form.Logic().RecordFileName, record);
}

TEST_F(MainWindowTest, ErrorsOfHandlersAreShownCaptionedWithTheProgramName) {
    dialogThrows_ = true;
    Form1 form({}, Recorders());
    form.Show();
    std::wstring caption, text;
    ASSERT_TRUE(WhileModal(
        L"#32770",
        [&] { SendMessageW(GetDlgItem(form.Handle(), Form1::kBitBtn1Id), BM_CLICK, 0, 0); },
        [&](HWND box) {
            caption = WindowText(box);
            text = WindowText(GetDlgItem(box, 0xFFFF)); // the message box's text
            PostMessageW(box, WM_COMMAND, IDOK, 0);
        }));
    EXPECT_EQ(caption, L"Zuvraview");
    EXPECT_EQ(text, L"Dialog failed");
    EXPECT_TRUE(IsWindow(form.Handle())); // the program goes on
}

TEST_F(MainWindowTest, TheTimerStartsTheServerLoadsTheRecordAndOpensTheBrowser) {
    TempFolder folder;
    const std::string record = folder.Write(
        "hives.korzuv", R"({"device":{"name":"Test","sn":"1"},"hives":[],"history":[]})");
    Form1 form({record}, Recorders());
    // Before the server runs, the button opens port 0.
    SendMessageW(GetDlgItem(form.Handle(), Form1::kBitBtn2Id), BM_CLICK, 0, 0);
    ASSERT_EQ(browsed_, std::vector<std::string>{"http://localhost:0"});
    form.FormCreate();
    form.Show();
    EXPECT_EQ(form.Logic().VKorAppInfo1.ReadSetting("Settings", "LastFile", ""), record);
    ASSERT_TRUE(PumpUntil([&] { return browsed_.size() == 2; }, 10s));
    EXPECT_EQ(form.Logic().LoadState, TLoadState::lsLoaded);
    const int port = form.Logic().IdHTTPServer1.Bindings[0].Port;
    EXPECT_GT(port, 0);
    EXPECT_EQ(browsed_[1], "http://localhost:" + std::to_string(port));
    // The timer stopped: no more launches.
    PumpFor(200ms);
    EXPECT_EQ(browsed_.size(), 2u);
}

// A damaged record: its balloon goes to the notification area once, in Czech, with the path
// shortened in its middle; later left clicks on the icon (the balloon's trigger) show nothing.
TEST_F(MainWindowTest, ARefusedRecordsBalloonIsShownOnce) {
    TempFolder folder;
    const std::string record = folder.PathOf(std::string(120, 'x')) + "poškozený.korzuv";
    std::ofstream(PathFromUtf8(record), std::ios::binary) << "{\"hives\":[],\n \"history\" []}";
    std::vector<std::wstring> balloons;
    const auto recordBalloons = [&](DWORD command, NOTIFYICONDATAW& data) {
        if ((data.uFlags & NIF_INFO) && data.szInfo[0] != L'\0') {
            EXPECT_STREQ(data.szInfoTitle, L"Zuvraview");
            EXPECT_EQ(data.dwInfoFlags & 3, static_cast<DWORD>(NIIF_ERROR));
            balloons.push_back(data.szInfo);
        }
        return Shell_NotifyIconW(command, &data);
    };
    Form1 form({record}, Recorders(), recordBalloons);
    form.FormCreate();
    form.Show();
    ASSERT_TRUE(PumpUntil([&] { return !balloons.empty(); }, 10s));
    EXPECT_EQ(form.Logic().LoadState, TLoadState::lsIdle);
    const std::wstring shown = balloons[0];
    EXPECT_EQ(shown.substr(0, shown.find(L'\r')), L"Záznam se nepodařilo načíst.");
    EXPECT_NE(shown.find(L"\rZa názvem položky chybí „:“ (řádek 2, sloupec 12).\r"),
              std::wstring::npos)
        << Utf8FromWide(shown);
    // The path keeps its drive and its name, and gives up the middle.
    EXPECT_EQ(shown.substr(shown.rfind(L'\r') + 1, 4), L"C:\\…");
    EXPECT_EQ(shown.substr(shown.size() - 16), L"poškozený.korzuv");

    for (int click = 0; click < 2; ++click) {
        PostMessageW(form.TrayIcon().Handle(), VKorTrayIcon::kCallbackMessage, 1, WM_LBUTTONDOWN);
        PostMessageW(form.TrayIcon().Handle(), VKorTrayIcon::kCallbackMessage, 1, WM_LBUTTONUP);
        PumpFor(std::chrono::milliseconds(GetDoubleClickTime() + 300));
    }
    EXPECT_EQ(balloons.size(), 1u);
}

TEST_F(MainWindowTest, CloseRunsTheCloseHandlerAndExitEndsTheLoopWithoutIt) {
    {
        Form1 form({}, Recorders());
        form.FormCreate();
        form.Show();
        ASSERT_TRUE(PumpUntil([&] { return form.Logic().IdHTTPServer1.Active(); }, 10s));
        // "Ukončit": the loop ends, the server runs on until the window goes.
        SendMessageW(form.Handle(), WM_COMMAND, Form1::kMenuItemTrayExitId, 0);
        EXPECT_TRUE(TakeQuit());
        EXPECT_TRUE(IsWindow(form.Handle()));
        EXPECT_TRUE(form.Logic().IdHTTPServer1.Active());
    }
    Form1 form({}, Recorders());
    form.FormCreate();
    form.Show();
    ASSERT_TRUE(PumpUntil([&] { return form.Logic().IdHTTPServer1.Active(); }, 10s));
    // The close button: the close handler stops the server, the window goes, the loop ends.
    SendMessageW(form.Handle(), WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_FALSE(form.Logic().IdHTTPServer1.Active());
    EXPECT_FALSE(IsWindow(form.Handle()));
    EXPECT_TRUE(TakeQuit());
}

TEST_F(MainWindowTest, CloseOnTheCommandLineEndsTheLoopBeforeItRuns) {
    Form1 form({"CLOSE"}, Recorders());
    form.FormCreate();
    EXPECT_EQ(form.Logic().LoadState, TLoadState::lsClosing);
    EXPECT_EQ(form.RunMessageLoop(), 0);
    EXPECT_FALSE(form.Logic().IdHTTPServer1.Active());
}

// The tray icon inside the window: real callback messages posted to its hidden window.
TEST_F(MainWindowTest, TrayClicksRestoreTheWindowAndARightClickPopsTheMenuUp) {
    Form1 form({}, Recorders());
    form.Show();
    VKorTrayIcon& tray = form.TrayIcon();
    ShowWindow(form.Handle(), SW_HIDE);
    PostMessageW(tray.Handle(), VKorTrayIcon::kCallbackMessage, 1, WM_LBUTTONDOWN);
    PostMessageW(tray.Handle(), VKorTrayIcon::kCallbackMessage, 1, WM_LBUTTONUP);
    // A left click restores the window when the button is released.
    EXPECT_TRUE(PumpUntil([&] { return IsWindowVisible(form.Handle()) != FALSE; }, 2s));

    // A right click pops the menu up once the double-click time has passed; "Načíst" is chosen
    // from it with the keyboard, and the dialog it opens is cancelled.
    std::wstring firstItem;
    bool dialogShown = false;
    const bool menuShown = WhileModal(
        L"#32768",
        [&] {
            PostMessageW(tray.Handle(), VKorTrayIcon::kCallbackMessage, 1, WM_RBUTTONDOWN);
            PostMessageW(tray.Handle(), VKorTrayIcon::kCallbackMessage, 1, WM_RBUTTONUP);
            PumpFor(std::chrono::milliseconds(GetDoubleClickTime() + 400));
        },
        [&](HWND menu) {
            wchar_t item[64] = L"";
            GetMenuStringW(form.PopupTrayMenu(), 0, item, 64, MF_BYPOSITION);
            firstItem = item;
            EndMenu();
        });
    EXPECT_TRUE(menuShown);
    EXPECT_EQ(firstItem, L"Načíst");
    // The menu's command reaches the window: "Načíst" opens the dialog.
    dialogShown = WhileModal(
        L"#32770",
        [&] {
            PostMessageW(form.Handle(), WM_COMMAND, Form1::kMenuItemTrayOpenId, 0);
            PumpFor(1s);
        },
        [&](HWND dialog) { PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0); });
    EXPECT_TRUE(dialogShown);
}

// A tray icon on its own, its calls to the notification area recorded and passed on.
class TrayIconTest : public ::testing::Test {
protected:
    struct TCall {
        DWORD command;
        UINT flags;
        std::wstring tip, info, title;
        BOOL result;
    };
    std::vector<TCall> calls_;
    HWND main_ = CreateWindowExW(0, L"Static", L"main", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100,
                                 nullptr, nullptr, nullptr, nullptr);
    HICON icon_ = LoadIconW(nullptr, MAKEINTRESOURCEW(32512));

    VKorTrayIcon::TShellNotify Recorder() {
        return [this](DWORD command, NOTIFYICONDATAW& data) {
            const BOOL result = Shell_NotifyIconW(command, &data);
            calls_.push_back(
                {command, data.uFlags, data.szTip, data.szInfo, data.szInfoTitle, result});
            return result;
        };
    }
    void Post(VKorTrayIcon& tray, UINT mouseMessage) {
        PostMessageW(tray.Handle(), VKorTrayIcon::kCallbackMessage, 1, mouseMessage);
    }
    void TearDown() override {
        DestroyWindow(main_);
        PumpFor(20ms);
        TakeQuit();
    }
};

TEST_F(TrayIconTest, TheIconIsAddedWithItsTipAndVersionAndPutBackWhenTheTaskbarReturns) {
    VKorTrayIcon tray(main_, icon_, Recorder());
    tray.SetHint("Zuvraview – úly");
    tray.SetVisible(true);
    tray.Loaded();
    ASSERT_EQ(calls_.size(), 2u);
    EXPECT_EQ(calls_[0].command, static_cast<DWORD>(NIM_ADD));
    EXPECT_TRUE(calls_[0].result) << "the notification area refused the icon";
    EXPECT_EQ(calls_[0].flags, static_cast<UINT>(NIF_MESSAGE | NIF_ICON | NIF_TIP));
    EXPECT_EQ(calls_[0].tip, L"Zuvraview – úly");
    EXPECT_EQ(calls_[1].command, static_cast<DWORD>(NIM_SETVERSION));

    // Explorer restarted: the broadcast message re-adds the icon.
    calls_.clear();
    PostMessageW(tray.Handle(), RegisterWindowMessageW(L"TaskbarCreated"), 0, 0);
    PumpFor(50ms);
    ASSERT_EQ(calls_.size(), 2u);
    EXPECT_EQ(calls_[0].command, static_cast<DWORD>(NIM_DELETE));
    EXPECT_EQ(calls_[1].command, static_cast<DWORD>(NIM_ADD));

    // The balloon carries its title and text.
    calls_.clear();
    tray.SetBubbleTitle("Zuvraview");
    tray.SetBubbleText({"a", "b"});
    tray.ShowBubble();
    ASSERT_FALSE(calls_.empty());
    EXPECT_TRUE(calls_.back().flags & NIF_INFO);
    EXPECT_EQ(calls_.back().title, L"Zuvraview");
    EXPECT_EQ(calls_.back().info, L"a\rb");
}

TEST_F(TrayIconTest, RealMouseMessagesReachTheEventsAndTheTriggerMachine) {
    VKorTrayIcon tray(main_, icon_, Recorder());
    std::vector<std::string> events;
    tray.OnMouseDown = [&](TMouseButton b, TShiftState, TPoint) {
        events.push_back("down" + std::to_string(static_cast<int>(b)));
    };
    tray.OnMouseUp = [&](TMouseButton b, TShiftState, TPoint) {
        events.push_back("up" + std::to_string(static_cast<int>(b)));
    };
    tray.OnMouseMove = [&](TShiftState, TPoint) { events.push_back("move"); };
    tray.OnClick = [&] { events.push_back("click"); };
    tray.OnDblClick = [&] { events.push_back("dblclick"); };
    tray.OnMouseEnter = [&] { events.push_back("enter"); };
    int restored = 0;
    tray.OnRestore = [&] { ++restored; };
    tray.SetVisible(true);
    tray.Loaded();

    struct TCase {
        const char* name;
        std::vector<UINT> messages;
        std::vector<std::string> events;
        int restores; // with the default trigger, a double click
    };
    const TCase cases[] = {
        {"move", {WM_MOUSEMOVE}, {"enter", "move"}, 0},
        {"left click", {WM_LBUTTONDOWN, WM_LBUTTONUP}, {"enter", "down0", "click", "up0"}, 0},
        {"left double click",
         {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP},
         {"enter", "down0", "click", "up0", "dblclick", "click", "up0"},
         1},
        {"right double click",
         {WM_RBUTTONDOWN, WM_RBUTTONUP, WM_RBUTTONDBLCLK, WM_RBUTTONUP},
         {"enter", "down1", "up1", "dblclick", "up1"},
         1},
        {"middle click", {WM_MBUTTONDOWN, WM_MBUTTONUP}, {"enter", "down2", "up2"}, 0},
        {"middle double click", {WM_MBUTTONDBLCLK}, {"enter", "dblclick"}, 1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        events.clear();
        restored = 0;
        // The cursor is away from the icon between cases, so each one enters it again.
        SetCursorPos(5, 5);
        for (UINT m : c.messages)
            Post(tray, m);
        PumpFor(20ms);
        SetCursorPos(300, 300);
        PumpFor(std::chrono::milliseconds(GetDoubleClickTime() + 200));
        EXPECT_EQ(events, c.events);
        EXPECT_EQ(restored, c.restores);
    }
}

TEST_F(TrayIconTest, TheEndOfTheSessionEndsTheProgramOnlyWhenTheSessionReallyEnds) {
    VKorTrayIcon tray(main_, icon_, Recorder());
    int halts = 0;
    tray.OnHalt = [&] { ++halts; };
    tray.SetVisible(true);
    tray.Loaded();
    calls_.clear();

    EXPECT_EQ(SendMessageW(tray.Handle(), WM_QUERYENDSESSION, 0, 0), 1);
    // Cancelled by another program: nothing changes.
    SendMessageW(tray.Handle(), WM_ENDSESSION, FALSE, 0);
    EXPECT_TRUE(tray.Visible());
    EXPECT_TRUE(IsWindow(main_));
    EXPECT_EQ(halts, 0);
    // The session ends: the icon goes for good, the main window is closed, the program halts.
    SendMessageW(tray.Handle(), WM_ENDSESSION, TRUE, 0);
    ASSERT_EQ(calls_.size(), 1u);
    EXPECT_EQ(calls_[0].command, static_cast<DWORD>(NIM_DELETE));
    EXPECT_FALSE(tray.Visible());
    EXPECT_FALSE(IsWindow(main_));
    EXPECT_EQ(halts, 1);
    tray.SetVisible(true);
    EXPECT_EQ(calls_.size(), 1u); // nothing reaches the notification area any more
}

TEST_F(MainWindowTest, TheEndOfTheSessionClosesTheWindowThroughItsCloseHandler) {
    Form1 form({}, Recorders());
    form.FormCreate();
    form.Show();
    ASSERT_TRUE(PumpUntil([&] { return form.Logic().IdHTTPServer1.Active(); }, 10s));
    EXPECT_NE(SendMessageW(form.Handle(), WM_QUERYENDSESSION, 0, 0), 0);
    SendMessageW(form.TrayIcon().Handle(), WM_ENDSESSION, TRUE, 0);
    EXPECT_FALSE(form.Logic().IdHTTPServer1.Active());
    EXPECT_FALSE(IsWindow(form.Handle()));
    EXPECT_TRUE(TakeQuit());
}

} // namespace
