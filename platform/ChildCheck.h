// Trying something in a child process first, where a failure cannot take the program down: a
// toolkit that aborts when it cannot reach its display, a program whose libraries cannot be
// loaded. POSIX only (the Linux program's start); on Windows neither can happen that way.
#pragma once

#include <functional>
#include <string>

// Runs attempt in a forked child whose standard error goes into a pipe; the attempt ends the
// child itself (_exit, or an exec whose program exits). True when the child exited with 0.
// Otherwise false, and why holds the first line the child wrote on standard error, or how it
// ended when it wrote nothing.
bool ChildSucceeds(const std::function<void()>& attempt, std::string& why);
