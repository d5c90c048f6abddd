/*
 * Scans options from the front, stopping at "--" or the first other word, and keeps the rest as
 * Arguments.
 */
#include "app/CommandLine.h"

TCommandLine ParseCommandLine(const std::vector<std::string>& args) {
    TCommandLine line;
    std::size_t next = 0;
    for (; next < args.size(); ++next) {
        const std::string& arg = args[next];
        if (arg == "-h" || arg == "--help")
            line.Help = true;
        else if (arg == "--headless")
            line.Headless = true;
        else if (arg == "--") {
            // Steps past "--" so that it is not kept as an argument.
            ++next;
            break;
        } else {
            break;
        }
    }
    line.Arguments.assign(args.begin() + static_cast<std::ptrdiff_t>(next), args.end());
    return line;
}
