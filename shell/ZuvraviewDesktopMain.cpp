// zuvraview-desktop: the program with its tool window and tray icon. zuvraview starts it in
// its own place when a display is available, so that the headless program never loads Qt.
#include "shell/DesktopMain.h"

int main(int argc, char** argv) {
    return RunDesktop(argc, argv);
}
