#include "DesktopMain.h"

#include "MainWindow.h"

#include <QApplication>
#include <QSystemTrayIcon>

#include <cstdio>
#include <string>
#include <vector>

int RunDesktop(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Zuvraview"));
    QApplication::setApplicationDisplayName(QStringLiteral("Zuvraview"));
    // The tray icon keeps the program running while the window is hidden.
    QApplication::setQuitOnLastWindowClosed(false);
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        std::fputs("zuvraview: no notification area; the tray icon appears when one does\n",
                   stderr);

    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]) != "--headless")
            args.emplace_back(argv[i]);
    Form1 window(std::move(args));
    window.FormCreate();
    window.show();
    return QApplication::exec();
}
