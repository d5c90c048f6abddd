/*
 * Checks for a display through environment variables and probes and execs the desktop program.
 * ProgramLoads runs its probe in a child through ChildSucceeds, so a loader failure cannot end
 * this process.
 */
#include "platform/Display.h"

#include "platform/ChildCheck.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

bool DisplayAvailable() {
    return std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY");
}

void ForgetDisplay() {
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
}

bool ProgramExists(const std::string& program) {
    return ::access(program.c_str(), X_OK) == 0;
}

bool ProgramLoads(const std::string& program, std::string& why) {
    return ChildSucceeds(
        [&program] {
            // Standard output goes to /dev/null and only piped standard error is read; if execl
            // returns, the message and code 127 become the reason.
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, STDOUT_FILENO);
            ::execl(program.c_str(), program.c_str(), "--help", static_cast<char*>(nullptr));
            std::fprintf(stderr, "%s cannot be run\n", program.c_str());
            ::_exit(127);
        },
        why);
}

void RunInPlace(const std::string& program, char** argv, std::string& why) {
    // argv now points into program, which must stay alive until the exec.
    argv[0] = const_cast<char*>(program.c_str());
    ::execv(program.c_str(), argv);
    why = std::strerror(errno);
}
