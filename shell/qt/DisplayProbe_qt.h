// Whether the desktop side can start: the GUI toolkit reaches the display (or whatever platform
// it is told to use).
//
// The toolkit ends a process that cannot reach its display (it aborts), so the attempt is made
// in a child process that only starts the toolkit and ends. The program itself starts the
// toolkit only after the child succeeded, and runs headless otherwise.
#pragma once

#include <string>

// True when a child process could start the toolkit. Otherwise false, and why holds the first
// line the toolkit wrote, or how the child ended when it wrote nothing. programName is argv[0].
bool DesktopCanStart(const char* programName, std::string& why);
