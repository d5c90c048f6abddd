// korzuv-gen: writes a realistic beehive-scale record, deterministically from a seed.
#include "GenOptions.h"
#include "GenRecord.h"

#include <chrono>
#include <cstdio>
#include <exception>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

using namespace korzuvgen;

int main(int argc, char** argv) {
    TGenCommandLine line;
    try {
        line = ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const EGenError& e) {
        std::fprintf(stderr, "korzuv-gen: %s\n%s", e.what(), UsageText);
        return 2;
    }
    if (line.Help) {
        std::fputs(UsageText, stdout);
        return 0;
    }

    const auto started = std::chrono::steady_clock::now();
    std::function<void(const std::string&)> progress;
    if (line.Progress)
        progress = [&](const std::string& text) {
            const double seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
            std::fprintf(stderr, "korzuv-gen: %6.1f s  %s\n", seconds, text.c_str());
        };

    int fd = STDOUT_FILENO;
    try {
        const TGenPlan plan = PlanRecord(line.Options, progress);
        if (progress)
            progress(std::to_string(plan.Hives) + " hives, " + std::to_string(plan.Days) + " days" +
                     (plan.Size ? ", " + std::to_string(plan.Size) + " bytes" : std::string()));
        if (!line.OutputPath.empty()) {
            fd = ::open(line.OutputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            if (fd < 0) {
                std::perror(("korzuv-gen: " + line.OutputPath).c_str());
                return 1;
            }
        }
        TGenOutput out(fd);
        WriteRecord(line.Options, plan, out, progress);
        if (plan.Size != 0 && out.Total() != plan.Size)
            throw std::runtime_error("wrote " + std::to_string(out.Total()) +
                                     " bytes where sizing computed " + std::to_string(plan.Size));
        if (fd != STDOUT_FILENO && ::close(fd) != 0)
            throw std::runtime_error("closing the output failed");
        if (progress) {
            const double seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
            progress("done: " + std::to_string(out.Total()) + " bytes, " +
                     std::to_string(static_cast<long>(out.Total() / 1e6 / seconds)) + " MB/s");
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "korzuv-gen: %s\n", e.what());
        if (fd != STDOUT_FILENO) {
            ::close(fd);
            ::unlink(line.OutputPath.c_str());
        }
        return 1;
    }
    return 0;
}
