// The program with a window on Windows: the tool window and the tray icon on the system's own
// message loop.
#pragma once

#include <string>
#include <vector>

// Runs the window program until it ends; args: the arguments the window logic sees (FILE or
// CLOSE). Returns the exit code.
int RunWindowProgram(std::vector<std::string> args);
