#include "platform/ChildCheck.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

bool ChildSucceeds(const std::function<void()>& attempt, std::string& why) {
    int channel[2];
    if (::pipe2(channel, O_CLOEXEC) != 0) {
        why = "no pipe for the check";
        return false;
    }
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(channel[0]);
        ::close(channel[1]);
        why = "no process for the check";
        return false;
    }
    if (child == 0) {
        ::dup2(channel[1], STDERR_FILENO);
        attempt();
        ::_exit(0);
    }
    ::close(channel[1]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // Read after the child ended and without waiting for the end of the pipe: a helper the child
    // started (a message bus, say) may hold the pipe open much longer. What a failing start says
    // fits in the pipe's buffer many times over.
    std::string said;
    ::fcntl(channel[0], F_SETFL, O_NONBLOCK);
    char buffer[4096];
    for (ssize_t n; (n = ::read(channel[0], buffer, sizeof buffer)) > 0;)
        said.append(buffer, static_cast<std::size_t>(n));
    ::close(channel[0]);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
        return true;
    why = said.substr(0, said.find('\n'));
    if (why.empty())
        why = WIFSIGNALED(status) ? "it ended with signal " + std::to_string(WTERMSIG(status))
                                  : "it ended with code " + std::to_string(WEXITSTATUS(status));
    return false;
}
