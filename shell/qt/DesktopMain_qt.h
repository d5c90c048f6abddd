// The program with a window: the tool window and the tray icon on Qt's event loop.
#pragma once

#include <string>
#include <vector>

// Runs the window until the program ends; programName is argv[0], args the arguments the window
// logic sees (FILE or CLOSE). The toolkit must be able to reach its display (DisplayProbe.h).
// Returns the exit code.
int RunDesktop(const char* programName, std::vector<std::string> args);
