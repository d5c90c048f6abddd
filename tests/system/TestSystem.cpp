/*
 * RunCommand and CommandRuns on top of the per-platform command pipe.
 */
#include "tests/system/TestSystem.h"

#include "tests/system/CommandPipe.h"

std::string RunCommand(const std::string& command, int* exitCode) {
    std::string out;
    std::FILE* pipe = OpenCommandPipe(command);
    int status = -1;
    if (pipe) {
        char buffer[4096];
        std::size_t n;
        // fread returns 0 at end of output or on error; either way the pipe is then closed for the
        // exit code.
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            out.append(buffer, n);
        // status stays -1 when the pipe could not be opened.
        status = CloseCommandPipe(pipe);
    }
    if (exitCode)
        *exitCode = status;
    return out;
}

bool CommandRuns(const std::string& command) {
    int exitCode = -1;
    RunCommand(command, &exitCode);
    return exitCode == 0;
}
