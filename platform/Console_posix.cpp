#include "platform/Console.h"

std::vector<std::string> ProgramArguments(int argc, char** argv) {
    return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

// POSIX streams carry bytes unchanged already.
void UseBinaryStandardOutput() {}

void ConnectParentConsole() {}
