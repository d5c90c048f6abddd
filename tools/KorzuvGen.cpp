// korzuv-gen: writes a realistic beehive-scale record, deterministically from a seed.
#include "platform/Console.h"
#include "platform/FileApi.h"
#include "platform/Utf8Path.h"
#include "tools/GenOptions.h"
#include "tools/GenRecord.h"
#include "tools/GenTruth.h"

#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

using namespace korzuvgen;

namespace {

// Creates (or empties) the file at path for writing; raises std::runtime_error when it cannot.
HANDLE CreateOutput(const std::string& path) {
    const HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, CREATE_ALWAYS, 0);
    if (file == INVALID_HANDLE_VALUE)
        throw std::runtime_error(path + ": cannot be written");
    return file;
}

void CloseOutput(HANDLE file, const std::string& path) {
    // Raised so that main's handler reports it and removes the record file.
    if (!CloseHandle(file))
        throw std::runtime_error("closing " + path + " failed");
}

} // namespace

int main(int argc, char** argv) {
    UseBinaryStandardOutput();
    TGenCommandLine line;
    try {
        // A parse error prints its reason followed by the usage text and exits with 2.
        line = ParseCommandLine(ProgramArguments(argc, argv));
    } catch (const EGenError& e) {
        std::fprintf(stderr, "korzuv-gen: %s\n%s", e.what(), UsageText);
        return 2;
    }
    if (line.Help) {
        std::fputs(UsageText, stdout);
        return 0;
    }

    const auto started = std::chrono::steady_clock::now();
    // Stays empty unless progress was asked for. PlanRecord and WriteRecord receive it either way,
    // and each local use checks it first.
    std::function<void(const std::string&)> progress;
    if (line.Progress)
        progress = [&](const std::string& text) {
            const double seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
            std::fprintf(stderr, "korzuv-gen: %6.1f s  %s\n", seconds, text.c_str());
        };

    // A record file made here is removed when the run fails: no half-written record is left.
    HANDLE file = StandardOutputHandle();
    // created marks a file this run made, which must be removed on failure. open marks a handle
    // still to close. Standard output is neither.
    bool created = false, open = false;
    try {
        const TGenPlan plan = PlanRecord(line.Options, progress);
        if (progress)
            progress(std::to_string(plan.Hives) + " hives, " + std::to_string(plan.Days) + " days" +
                     (plan.Size ? ", " + std::to_string(plan.Size) + " bytes" : std::string()));
        if (!line.OutputPath.empty()) {
            // The file is created only after planning succeeds, so a refused size leaves no file
            // behind.
            file = CreateOutput(line.OutputPath);
            created = open = true;
        }
        TGenOutput out(file);
        std::vector<std::vector<TGenHappening>> truth;
        WriteRecord(line.Options, plan, out, progress, line.TruthPath.empty() ? nullptr : &truth);
        // When planning computed an exact size, the written total must match it; a mismatch fails
        // the run and removes the record.
        if (plan.Size != 0 && out.Total() != plan.Size)
            throw std::runtime_error("wrote " + std::to_string(out.Total()) +
                                     " bytes where sizing computed " + std::to_string(plan.Size));
        if (open) {
            // open is cleared before closing, so a failing close is not followed by a second
            // CloseHandle in the handler.
            open = false;
            CloseOutput(file, line.OutputPath);
        }
        if (!line.TruthPath.empty()) {
            // Written only after the record is complete and closed, from the truth that
            // WriteRecord filled. A failure here still removes the record, because created stays
            // set.
            const HANDLE truthFile = CreateOutput(line.TruthPath);
            TGenOutput truthOut(truthFile, 1u << 16);
            WriteTruth(line.Options.StartDay, plan.Days, truth, truthOut);
            CloseOutput(truthFile, line.TruthPath);
        }
        if (progress) {
            const double seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
            // Throughput counts only record bytes, in decimal megabytes, truncated to whole MB/s.
            const double megabytes = static_cast<double>(out.Total()) / 1e6;
            progress("done: " + std::to_string(out.Total()) + " bytes, " +
                     std::to_string(static_cast<long>(megabytes / seconds)) + " MB/s");
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "korzuv-gen: %s\n", e.what());
        if (open)
            CloseHandle(file);
        if (created) {
            std::error_code ignored;
            // A removal error is ignored, because the first error has already been reported and
            // the exit code stays 1.
            std::filesystem::remove(PathFromUtf8(line.OutputPath), ignored);
        }
        return 1;
    }
    return 0;
}
