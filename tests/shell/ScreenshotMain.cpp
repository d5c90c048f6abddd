// Starts the real window, waits until it is drawn, and saves it as a PNG (argv[1]) and the
// whole screen beside it (argv[1] with "-screen.png"). Run under Xvfb by screenshot.sh.
#include "shell/qt/MainWindow_qt.h"

#include <QApplication>
#include <QPixmap>
#include <QScreen>
#include <QTimer>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fputs("usage: shell_screenshot OUT.png\n", stderr);
        return 2;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("Zuvraview"));
    QApplication::setQuitOnLastWindowClosed(false);
    const QString out = QString::fromLocal8Bit(argv[1]);
    TFormServices overrides;
    overrides.OpenBrowser = [](const std::string&, const std::string&) {};
    Form1 window({}, overrides);
    window.FormCreate();
    window.show();
    int status = 1;
    QTimer::singleShot(1500, [&] {
        const bool saved = window.grab().save(out, "PNG");
        QString screenFile = out;
        screenFile.replace(QStringLiteral(".png"), QStringLiteral("-screen.png"));
        QGuiApplication::primaryScreen()->grabWindow(0).save(screenFile, "PNG");
        status = saved ? 0 : 1;
        QApplication::quit();
    });
    QApplication::exec();
    return status;
}
