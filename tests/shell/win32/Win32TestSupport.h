// Helpers for tests that drive real Win32 windows: pumping the thread's messages, finding windows
// by class and text, and acting on a modal window (dialog, message box, menu) from inside its own
// message loop.
#pragma once

#include <windows.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

// Dispatches the thread's messages until done() holds or timeout passes; true when done() held.
// A WM_QUIT met on the way is put back and counted in quits.
bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout,
               int* quits = nullptr);
// Dispatches the thread's messages for the given time.
void PumpFor(std::chrono::milliseconds time, int* quits = nullptr);
// Takes a WM_QUIT out of the queue; true when there was one.
bool TakeQuit();

std::wstring WindowText(HWND window);
std::wstring ClassName(HWND window);

struct TChild {
    HWND handle;
    std::wstring className;
    std::wstring text;
    RECT place; // in the parent's client coordinates
    int id;
};
std::vector<TChild> Children(HWND parent);

// Runs act(window) on the first visible top-level window of windowClass ("#32770" for dialogs and
// message boxes, "#32768" for menus) of this process that appears while start() runs its modal
// loop; gives up after timeout. Returns whether such a window was met.
bool WhileModal(const wchar_t* windowClass, const std::function<void()>& start,
                const std::function<void(HWND)>& act,
                std::chrono::milliseconds timeout = std::chrono::seconds(20));

// Saves the screen's pixels in rect as a 24-bit bottom-up BMP file; false when it cannot.
bool SaveScreenRect(const RECT& rect, const std::string& file);
