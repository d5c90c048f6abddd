// The program with a window: the tool window and the tray icon on Qt's event loop.
#pragma once

// Runs the desktop program until it ends; argv as given to main (the program name first, the
// arguments as CommandLine.h reads them). When the toolkit cannot reach the display, or with
// "--headless", it runs the headless program instead. Returns the exit code.
int RunDesktop(int argc, char** argv);
