// The program's command line and standard streams as the system hands them over.
//
// Arguments are UTF-8 on every platform (on Windows they are read as UTF-16 from
// GetCommandLineW, so that file names with any letters arrive whole). Standard output carries
// bytes unchanged: on Windows it is switched to binary mode, so "\n" is not written as "\r\n".
#pragma once

#include <string>
#include <vector>

// The program's arguments without the program name, in UTF-8. argc and argv are main's.
std::vector<std::string> ProgramArguments(int argc, char** argv);

// Makes standard output and standard error write bytes exactly as given.
void UseBinaryStandardOutput();

// For a window program that was asked to write to the console: standard output and standard
// error that already lead somewhere (a pipe or a file, as scripts and tests give them) are kept;
// otherwise they are connected to the console of the parent process, if it has one. On POSIX
// the standard streams are always the inherited ones, so there is nothing to connect.
void ConnectParentConsole();
