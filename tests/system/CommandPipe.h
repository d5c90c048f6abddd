// The two system calls behind RunCommand, one source per platform.
#pragma once

#include <cstdio>
#include <string>

// Starts command through the system's command interpreter with its standard output readable as
// bytes from the pipe returned; null when it cannot be started.
std::FILE* OpenCommandPipe(const std::string& command);

// Waits for the command and closes its pipe: the command's exit code, -1 when it did not exit.
int CloseCommandPipe(std::FILE* pipe);
