// The program with a window: the tool window and the tray icon on Qt's event loop.
#pragma once

// Runs the desktop program until it ends; argv as given to main (the program name first,
// "--headless" ignored). Returns the exit code.
int RunDesktop(int argc, char** argv);
