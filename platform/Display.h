// Whether this process has a desktop to show windows on, and the hand-over of the Linux program
// to its desktop program.
//
// On Linux the window is a program of its own (zuvraview-desktop), so that the headless program
// never loads the window toolkit: zuvraview checks that it is there and can be loaded, then runs
// it in its own place. On Windows the window is in the program itself, and the checks and the
// hand-over are not needed.
#pragma once

#include <string>

// True when a desktop is there: on Linux a display named by DISPLAY or WAYLAND_DISPLAY; on
// Windows a window station that is shown to a user (not a service's).
bool DisplayAvailable();

// POSIX only. Forgets the display for this process and the programs it starts, so that nothing
// tries to reach it again (the browser included).
void ForgetDisplay();
// POSIX only. True when program is a file this process may run.
bool ProgramExists(const std::string& program);
// POSIX only. True when program can be loaded and run: it is run once, in a child, for its help
// text ("--help"). A program whose libraries are missing ends at once, with the loader's message
// in why.
bool ProgramLoads(const std::string& program, std::string& why);
// POSIX only. Runs program in this process's place with argv (argv[0] becomes program). Returns
// only when it could not be started, with why.
void RunInPlace(const std::string& program, char** argv, std::string& why);
