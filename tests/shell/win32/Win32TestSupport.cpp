/*
 * Drives real Win32 windows from tests on the calling thread: PumpUntil and PumpFor dispatch the
 * thread's queue, and WhileModal starts a modal loop whose own dispatching fires a thread timer
 * that looks for the wanted window. The timer callback, WhileModal and FindModal share the state
 * of one call through the global Watch, so only one WhileModal may run at a time. Children and the
 * text helpers read windows for assertions. SaveScreenRect copies screen pixels into a DIB section
 * and writes it out as a BMP file.
 */
#include "tests/shell/win32/Win32TestSupport.h"

#include "platform/WideText.h"

#include <filesystem>
#include <fstream>
#include <thread>

namespace {

// The modal window looked for by WhileModal, watched by a timer that runs inside the modal loop.
struct TModalWatch {
    // The class compared with ClassName of each top-level window; it is not copied, so it must
    // outlive the WhileModal call.
    const wchar_t* windowClass;
    std::function<void(HWND)> act;
    // Set on the first match, so act runs at most once even if a tick is already queued when the
    // timer is killed.
    bool met = false;
};
// Points at WhileModal's local watch only while start() runs; null at any other time, so a stray
// tick does nothing.
TModalWatch* Watch = nullptr;

BOOL CALLBACK FindModal(HWND window, LPARAM result) {
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    if (process == GetCurrentProcessId() && IsWindowVisible(window) &&
        ClassName(window) == Watch->windowClass) {
        *reinterpret_cast<HWND*>(result) = window;
        // FALSE stops EnumWindows at the first match, so the first window in z-order wins.
        return FALSE;
    }
    return TRUE;
}

// A thread timer (no window), so it fires from whatever loop dispatches this thread's messages,
// including the modal loop inside start().
void CALLBACK WatchTick(HWND, UINT, UINT_PTR timer, DWORD) {
    if (!Watch || Watch->met)
        return;
    HWND found = nullptr;
    EnumWindows(FindModal, reinterpret_cast<LPARAM>(&found));
    if (!found)
        return;
    Watch->met = true;
    // The timer is killed before act runs, because act may open or end a modal loop that
    // dispatches further ticks.
    KillTimer(nullptr, timer);
    Watch->act(found);
}

BOOL CALLBACK AddChild(HWND child, LPARAM list) {
    TChild c{child, ClassName(child), WindowText(child), {}, GetDlgCtrlID(child)};
    GetWindowRect(child, &c.place);
    // GetWindowRect gives screen coordinates; mapping both corners as two POINTs turns them into
    // the parent's client coordinates, which TChild::place promises.
    MapWindowPoints(nullptr, GetParent(child), reinterpret_cast<POINT*>(&c.place), 2);
    reinterpret_cast<std::vector<TChild>*>(list)->push_back(c);
    return TRUE;
}

} // namespace

bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout, int* quits) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    int quitCount = 0;
    for (;;) {
        MSG msg;
        // A WM_QUIT is counted and kept out of dispatch so that pumping goes on; it is posted
        // again below once the loop ends.
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                ++quitCount;
                continue;
            }
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        if (done() || std::chrono::steady_clock::now() >= end)
            break;
        // Sleeps up to 10 ms or until input arrives, so the loop neither spins nor lets the
        // deadline slip far.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
    if (quits)
        *quits += quitCount;
    // Reposting after the loop keeps each quit for the caller's own loop; posting it inside the
    // loop would make PeekMessageW find it again at once.
    for (int i = 0; i < quitCount; ++i)
        PostQuitMessage(0);
    // done() is asked again, so a timeout that comes just as the condition turns true still
    // reports true.
    return done();
}

void PumpFor(std::chrono::milliseconds time, int* quits) {
    PumpUntil([] { return false; }, time, quits);
}

bool TakeQuit() {
    MSG msg;
    bool quit = false;
    while (PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE))
        quit = true;
    return quit;
}

std::wstring WindowText(HWND window) {
    // Room for the text plus its terminator; the resize then trims to the count GetWindowTextW
    // returns, which is 0 on failure.
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(
        GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return text;
}

std::wstring ClassName(HWND window) {
    wchar_t name[256];
    const int n = GetClassNameW(window, name, 256);
    // A failed GetClassNameW returns 0, giving an empty name rather than reading the uninitialised
    // buffer.
    return std::wstring(name, n > 0 ? static_cast<std::size_t>(n) : 0);
}

std::vector<TChild> Children(HWND parent) {
    std::vector<TChild> list;
    EnumChildWindows(parent, AddChild, reinterpret_cast<LPARAM>(&list));
    return list;
}

bool WhileModal(const wchar_t* windowClass, const std::function<void()>& start,
                const std::function<void(HWND)>& act, std::chrono::milliseconds timeout) {
    TModalWatch watch{windowClass, act};
    Watch = &watch;
    const UINT_PTR timer = SetTimer(nullptr, 0, 50, WatchTick);
    // A watchdog: a modal loop nobody ends must not hang the run.
    const UINT_PTR watchdog = SetTimer(nullptr, 0, static_cast<UINT>(timeout.count()),
                                       [](HWND, UINT, UINT_PTR id, DWORD) {
                                           KillTimer(nullptr, id);
                                           if (HWND active = GetActiveWindow())
                                               PostMessageW(active, WM_CLOSE, 0, 0);
                                           EndMenu();
                                       });
    start();
    // Both timers are killed whether or not a window was met, so none of them fires into a later
    // test.
    KillTimer(nullptr, timer);
    KillTimer(nullptr, watchdog);
    Watch = nullptr;
    return watch.met;
}

bool SaveScreenRect(const RECT& rect, const std::string& file) {
    const int width = rect.right - rect.left, height = rect.bottom - rect.top;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    // A positive biHeight makes the DIB bottom-up, the row order BMP files store, so the bits can
    // be written out unchanged.
    HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, width, height, screen, rect.left, rect.top, SRCCOPY);
    // Makes sure the batched BitBlt has finished before the bits are read directly.
    GdiFlush();
    // Rows are padded to 4 bytes: a width of 101 gives 303 bytes, rounded up to 304.
    const DWORD rowBytes = ((static_cast<DWORD>(width) * 3 + 3) / 4) * 4;
    const DWORD imageBytes = rowBytes * static_cast<DWORD>(height);
    BITMAPFILEHEADER header{};
    header.bfType = 0x4D42; // "BM"
    // Pixels follow the 14-byte file header and the 40-byte info header, at offset 54; no palette
    // is written for 24-bit colour.
    header.bfOffBits = sizeof header + sizeof info.bmiHeader;
    header.bfSize = header.bfOffBits + imageBytes;
    std::ofstream out(std::filesystem::path(WideFromUtf8(file)), std::ios::binary);
    out.write(reinterpret_cast<const char*>(&header), sizeof header);
    out.write(reinterpret_cast<const char*>(&info.bmiHeader), sizeof info.bmiHeader);
    out.write(static_cast<const char*>(bits), imageBytes);
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    // The result is the stream's state after the writes, so a file that could not be opened or
    // written gives false.
    return static_cast<bool>(out);
}
