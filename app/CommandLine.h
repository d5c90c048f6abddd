// The program's command line: zuvraview [-h | --help] [--headless] [--] [FILE | CLOSE]
//
// The program's own options are taken only at the front: up to the first argument that is not
// one of them, or up to "--", which ends the options and is dropped. Everything after that is an
// argument, whatever it looks like, so a record file named like an option can still be given
// ("zuvraview -- --headless"). An unknown word starting with "-" is an argument too.
#pragma once

#include <string>
#include <vector>

inline constexpr const char* kUsage =
    "usage: zuvraview [-h | --help] [--headless] [--] [FILE | CLOSE]";

struct TCommandLine {
    bool Help = false;     // -h or --help
    bool Headless = false; // --headless
    // What follows the options: the arguments the window logic sees (FILE or CLOSE).
    std::vector<std::string> Arguments;
};

// args without the program name.
TCommandLine ParseCommandLine(const std::vector<std::string>& args);
