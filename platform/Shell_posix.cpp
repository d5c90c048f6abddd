#include "platform/Shell.h"

#include "platform/Display.h"

#include <limits.h>
#include <sys/wait.h>
#include <unistd.h>

std::string ExecutableFile() {
    char path[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    return n > 0 ? std::string(path, static_cast<std::size_t>(n)) : std::string();
}

std::string ExecutableFolder() {
    const std::string exe = ExecutableFile();
    if (exe.empty())
        return "./";
    return exe.substr(0, exe.rfind('/') + 1);
}

void ShellOpen(const std::string& target, const std::string& folder) {
    if (!DisplayAvailable())
        return;
    // Fork twice so that the handler is adopted by init and never left as a zombie; between
    // fork and exec only async-signal-safe calls are made.
    const pid_t child = ::fork();
    if (child < 0)
        return;
    if (child == 0) {
        if (::fork() == 0) {
            ::setsid();
            if (::chdir(folder.c_str()) != 0) {
                // Keep the inherited working folder.
            }
            ::execlp("xdg-open", "xdg-open", target.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
}
