/*
 * Starts the GUI toolkit in a child process, so a toolkit that aborts without a display cannot end
 * this process.
 */
#include "shell/qt/DisplayProbe_qt.h"

#include "platform/ChildCheck.h"

#include <QGuiApplication>

bool DesktopCanStart(const char* programName, std::string& why) {
    return ChildSucceeds(
        [programName] {
            int argc = 1;
            char* argv[] = {const_cast<char*>(programName), nullptr};
            QGuiApplication toolkit(argc, argv);
        },
        why);
}
