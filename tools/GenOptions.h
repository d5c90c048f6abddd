// The command line of korzuv-gen.
#pragma once

#include "tools/GenRecord.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korzuvgen {

struct TGenCommandLine {
    TGenOptions Options;
    std::string OutputPath; // empty = standard output
    std::string TruthPath;  // empty = none: where the simulated seasons go as JSON
    bool Progress = false;
    bool Help = false;
};

// Parses a size such as 5K, 100M, 1G, 2G, 1.5G or 123456 (K, M, G are powers of 1024; an
// optional trailing B or iB is accepted). Nothing for anything else.
std::optional<std::uint64_t> ParseSize(std::string_view text);

// Parses the arguments (without the program name); raises EGenError with a one-line reason.
TGenCommandLine ParseCommandLine(const std::vector<std::string>& args);

extern const char* const UsageText;

} // namespace korzuvgen
