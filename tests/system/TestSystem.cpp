#include "TestSystem.h"

bool CommandRuns(const std::string& command) {
    int exitCode = -1;
    RunCommand(command, &exitCode);
    return exitCode == 0;
}
