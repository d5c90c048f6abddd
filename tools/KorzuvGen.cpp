// korzuv-gen: writes a realistic beehive-scale record, deterministically from a seed.
#include "GenOptions.h"
#include "GenRecord.h"
#include "GenTruth.h"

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
        std::vector<std::vector<TGenHappening>> truth;
        WriteRecord(line.Options, plan, out, progress, line.TruthPath.empty() ? nullptr : &truth);
        if (plan.Size != 0 && out.Total() != plan.Size)
            throw std::runtime_error("wrote " + std::to_string(out.Total()) +
                                     " bytes where sizing computed " + std::to_string(plan.Size));
        if (fd != STDOUT_FILENO && ::close(fd) != 0)
            throw std::runtime_error("closing the output failed");
        if (!line.TruthPath.empty()) {
            const int truthFd =
                ::open(line.TruthPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            if (truthFd < 0)
                throw std::runtime_error(line.TruthPath + ": cannot be written");
            TGenOutput truthOut(truthFd, 1u << 16);
            WriteTruth(line.Options.StartDay, plan.Days, truth, truthOut);
            if (::close(truthFd) != 0)
                throw std::runtime_error("closing " + line.TruthPath + " failed");
        }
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
