// The desktop shell's services: the program's own folder and opening an address in the user's
// browser.
#pragma once

#include <string>

// The path of the running program file ("" when it cannot be found).
std::string ExecutableFile();
// The folder of the running program file, with a trailing "/".
std::string ExecutableFolder();

// Opens target with the desktop's default handler — the shell's "open" verb (ShellExecuteW) on
// Windows, xdg-open on Linux — without waiting for it; the outcome is not examined. folder
// becomes the handler's working folder. On Linux without a display nothing is started (a terminal
// browser would take over the console).
void ShellOpen(const std::string& target, const std::string& folder);
