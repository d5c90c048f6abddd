// What each Qt test program sets up first.
#pragma once

#include <QApplication>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdlib>

// Settings and documents go to the scratch home; the application is called "Zuvraview"; and a
// watchdog ends the run, so that a modal box nobody closes cannot hang it.
inline void SetUpQtTest(const QTemporaryDir& home) {
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
    QApplication::setApplicationDisplayName(QStringLiteral("Zuvraview"));
    QTimer::singleShot(60000, [] { std::abort(); });
}
