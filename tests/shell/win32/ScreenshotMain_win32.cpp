// Starts the real window, waits until it is drawn, and saves what the screen shows of it (frame
// included) as a BMP (argv[1]) and the whole screen beside it (argv[1] with "-screen.bmp"). Run
// under Wine and Xvfb by screenshot_win32.sh.
#include "shell/win32/MainWindow_win32.h"

#include "platform/WideText.h"
#include "tests/shell/win32/Win32TestSupport.h"

#include <cstdio>
#include <filesystem>
#include <string>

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
