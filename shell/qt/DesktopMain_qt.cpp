#include "shell/qt/DesktopMain_qt.h"

#include "shell/qt/MainWindow_qt.h"

#include <QApplication>
#include <QSystemTrayIcon>

#include <cstdio>

int RunDesktop(const char* programName, std::vector<std::string> args) {
    // The toolkit is given none of the arguments: its own options are not taken from the
    // command line, so every argument is the program's (the toolkit's environment variables
    // still apply).
    int toolkitArgc = 1;
    char* toolkitArgv[] = {const_cast<char*>(programName), nullptr};
    QApplication app(toolkitArgc, toolkitArgv);
    QApplication::setApplicationName(QStringLiteral("Zuvraview"));
    QApplication::setApplicationDisplayName(QStringLiteral("Zuvraview"));
    // The tray icon keeps the program running while the window is hidden.
    QApplication::setQuitOnLastWindowClosed(false);
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        std::fputs("zuvraview: no notification area; the tray icon appears when one does\n",
                   stderr);

    Form1 window(std::move(args));
    window.FormCreate();
    window.show();
    return QApplication::exec();
}
