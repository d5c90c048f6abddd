#include "app/CommandLine.h"

#include <gtest/gtest.h>

namespace {

TEST(CommandLine, OptionsAreTakenOnlyBeforeTheFirstArgumentAndBeforeDashDash) {
    using Args = std::vector<std::string>;
    const struct {
        Args given;
        bool help, headless;
        Args arguments;
    } cases[] = {
        {{}, false, false, {}},
        {{"r.korzuv"}, false, false, {"r.korzuv"}},
        {{"--headless", "r.korzuv"}, false, true, {"r.korzuv"}},
        {{"-h"}, true, false, {}},
        {{"--headless", "--help"}, true, true, {}},
        // After the first argument every word is an argument.
        {{"r.korzuv", "--headless"}, false, false, {"r.korzuv", "--headless"}},
        {{"CLOSE", "-h"}, false, false, {"CLOSE", "-h"}},
        // "--" ends the options and is dropped; only the first one.
        {{"--", "--headless"}, false, false, {"--headless"}},
        {{"--headless", "--", "-h"}, false, true, {"-h"}},
        {{"--", "--", "x"}, false, false, {"--", "x"}},
        {{"r.korzuv", "--", "x"}, false, false, {"r.korzuv", "--", "x"}},
        // A word that is not one of the options is an argument, dashes or not.
        {{"-x", "--headless"}, false, false, {"-x", "--headless"}},
        {{"-", "--help"}, false, false, {"-", "--help"}},
        {{"--HEADLESS"}, false, false, {"--HEADLESS"}},
    };
    for (const auto& c : cases) {
        std::string shown;
        for (const std::string& word : c.given)
            shown += "[" + word + "]";
        const TCommandLine line = ParseCommandLine(c.given);
        EXPECT_EQ(line.Help, c.help) << shown;
        EXPECT_EQ(line.Headless, c.headless) << shown;
        EXPECT_EQ(line.Arguments, c.arguments) << shown;
    }
}

} // namespace
