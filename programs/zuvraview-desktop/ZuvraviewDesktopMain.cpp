// zuvraview-desktop [-h | --help] [--headless] [--] [FILE | CLOSE]
//
// The program with its tool window and tray icon. zuvraview starts it in its own place when a
// display is available, so that the headless program never loads the window toolkit. When the
// toolkit cannot reach the display, or with "--headless", it runs the headless program instead.
#include "app/CommandLine.h"
#include "app/HeadlessProgram.h"
#include "platform/Display.h"
#include "shell/qt/DesktopMain_qt.h"
#include "shell/qt/DisplayProbe_qt.h"

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    const TCommandLine line = ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    if (line.Help) {
        std::printf("%s\n", kUsage);
        return 0;
    }
    if (line.Headless)
        return RunHeadless(line.Arguments);
    std::string why;
    if (!DesktopCanStart(argv[0], why)) {
        std::fprintf(stderr, "zuvraview: the desktop cannot start (%s); running headless\n",
                     why.c_str());
        // Nothing may try the display again: the browser is then not started either.
        ForgetDisplay();
        return RunHeadless(line.Arguments);
    }
    return RunDesktop(argv[0], line.Arguments);
}
