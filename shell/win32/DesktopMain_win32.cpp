#include "shell/win32/DesktopMain_win32.h"

#include "shell/win32/MainWindow_win32.h"

#include <commctrl.h>

int RunWindowProgram(std::vector<std::string> args) {
    // The buttons take the system's visual style (the manifest asks for common controls 6).
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
    Form1 window(std::move(args));
    window.FormCreate();
    window.Show();
    return window.RunMessageLoop();
}
