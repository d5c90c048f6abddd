#include "shell/DesktopMain.h"

#include "app/CommandLine.h"
#include "app/HeadlessProgram.h"
#include "shell/DisplayProbe.h"
#include "shell/MainWindow.h"

#include <QApplication>
#include <QSystemTrayIcon>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

int RunDesktop(int argc, char** argv) {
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
        ::unsetenv("DISPLAY");
        ::unsetenv("WAYLAND_DISPLAY");
        return RunHeadless(line.Arguments);
    }
    // The toolkit is given none of the arguments: its own options are not taken from the
    // command line, so every argument is the program's (the toolkit's environment variables
    // still apply).
    int toolkitArgc = 1;
    char* toolkitArgv[] = {argv[0], nullptr};
    QApplication app(toolkitArgc, toolkitArgv);
    QApplication::setApplicationName(QStringLiteral("Zuvraview"));
    QApplication::setApplicationDisplayName(QStringLiteral("Zuvraview"));
    // The tray icon keeps the program running while the window is hidden.
    QApplication::setQuitOnLastWindowClosed(false);
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        std::fputs("zuvraview: no notification area; the tray icon appears when one does\n",
                   stderr);

    Form1 window(line.Arguments);
    window.FormCreate();
    window.show();
    return QApplication::exec();
}
