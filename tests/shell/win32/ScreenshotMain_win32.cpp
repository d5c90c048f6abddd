// Starts the real window, waits until it is drawn, and saves what the screen shows of it (frame
// included) as a BMP (argv[1]) and the whole screen beside it (argv[1] with "-screen.bmp"). Run
// under Wine and Xvfb by screenshot_win32.sh.
#include "MainWindow_win32.h"

#include "WideText.h"
#include "Win32TestSupport.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// The screen's pixels in rect as a 24-bit bottom-up BMP file.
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
    HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, width, height, screen, rect.left, rect.top, SRCCOPY);
    GdiFlush();
    const DWORD rowBytes = ((static_cast<DWORD>(width) * 3 + 3) / 4) * 4;
    const DWORD imageBytes = rowBytes * static_cast<DWORD>(height);
    BITMAPFILEHEADER header{};
    header.bfType = 0x4D42; // "BM"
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
    return static_cast<bool>(out);
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) {
        std::fputs("usage: shell_win32_screenshot OUT.bmp\n", stderr);
        return 2;
    }
    const std::string out = Utf8FromWide(argv[1]);
    std::error_code ignored; // a folder that cannot be made shows as a file that cannot be saved
    std::filesystem::create_directories(std::filesystem::path(argv[1]).parent_path(), ignored);
    TFormServices overrides;
    overrides.OpenBrowser = [](const std::string&, const std::string&) {};
    Form1 window({}, overrides);
    window.FormCreate();
    window.Show();
    PumpFor(std::chrono::milliseconds(1500));
    RECT frame;
    GetWindowRect(window.Handle(), &frame);
    const RECT screen{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    const bool saved = SaveScreenRect(frame, out) &&
                       SaveScreenRect(screen, out.substr(0, out.size() - 4) + "-screen.bmp");
    return saved ? 0 : 1;
}
