/*
 * Turns the generator's argument list into a TGenCommandLine. ParseCommandLine reads the arguments
 * left to right; each option either sets a flag or takes the next argument as its value and checks
 * it with the small parsers here, for whole numbers, finite decimals, colon-separated fields,
 * dates and byte sizes. Every parser must consume its whole text, so trailing characters are
 * rejected, not ignored. A bad or missing value raises EGenError naming the option; checks that
 * span options, such as --silent with --target-size or a hive above the hive count, come later in
 * PlanSize and PlanRecord.
 */
#include "tools/GenOptions.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace korzuvgen {

// ParseCommandLine only records --help in Help; nothing in this file prints this text.
const char* const UsageText =
    "usage: korzuv-gen [options]\n"
    "Writes a realistic beehive-scale record (*.korzuv), the same bytes for the same options.\n"
    "  --hives N            hives on the scale (default 2)\n"
    "  --years Y            years of history, fractions allowed (default 1)\n"
    "  --seed S             seed of the simulation (default 1)\n"
    "  --start YYYY-MM-DD   first day of the history, UTC (default 2022-01-01)\n"
    "  --target-size SIZE   the largest record not over SIZE (5K, 100M, 1G, 2G; K, M, G are\n"
    "                       powers of 1024); chooses the hives and years not given, at most\n"
    "                       10 years when neither is given, and never over 2 GiB\n"
    "  --allow-over-2g      allow records over 2 GiB, which the indexer refuses (for tests)\n"
    "  --swarm-rate P       chance that a colony swarms in a year, 0..1 (default 0.3)\n"
    "  --device-name TEXT   the device's name (default \"Včelnice Pod Hájem\")\n"
    "  --silent HIVE:HOURS  the scale of hive HIVE reads nothing in the record's last HOURS\n"
    "                       hours (not with --target-size)\n"
    "  --robbing HIVE:YYYY-MM-DD:KG\n"
    "                       robbers take KG of honey from hive HIVE on that day (UTC), from\n"
    "                       late morning over five hours\n"
    "  --low-stores HIVE    hive HIVE goes into winter on low stores: a quarter of the usual\n"
    "                       syrup in autumn, none in late winter, a cluster that eats more\n"
    "  -o FILE              write to FILE instead of standard output\n"
    "  --truth FILE         also write what was simulated, per hive and season (1 March to the\n"
    "                       end of February), as JSON to FILE: the harvests, swarms and\n"
    "                       feedings with their times, dates and masses, and the nectar\n"
    "                       flows with their first and last days and masses; per hive the\n"
    "                       silent scale, robbing and low stores simulated, and the stores\n"
    "                       at the end with what the hive weighs without them\n"
    "  --progress           report progress on standard error\n"
    "  --help               this text\n";

namespace {

// strtod needs a NUL-terminated string, hence the copy. Empty text must be refused first: strtod
// would leave end at the start, which is then also the end, and "" would pass as 0. "1.5x" stops
// early and fails, and "inf" or "nan" fail isfinite.
bool ParseDouble(std::string_view text, double& value) {
    if (text.empty())
        return false;
    const std::string copy(text);
    char* end = nullptr;
    value = std::strtod(copy.c_str(), &end);
    return end == copy.c_str() + copy.size() && std::isfinite(value);
}

// from_chars takes no leading '+' or whitespace, and reports an out-of-range number as an error,
// so "99999999999" fails for an int; "12a" fails the end check.
template <class T> bool ParseInteger(std::string_view text, T& value) {
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && ptr == text.data() + text.size();
}

// A hive's number: a whole number from 1 to 100000.
bool ParseHive(std::string_view text, int& hive) {
    return ParseInteger(text, hive) && hive >= 1 && hive <= 100000;
}

// Splits text at its colons.
std::vector<std::string_view> Fields(std::string_view text) {
    // Empty fields are kept: "3::5" gives "3", "" and "5", and text without a colon gives one
    // field, so callers check the count.
    std::vector<std::string_view> fields;
    for (std::size_t at = 0;;) {
        const std::size_t colon = text.find(':', at);
        fields.push_back(text.substr(at, colon == std::string_view::npos ? colon : colon - at));
        if (colon == std::string_view::npos)
            return fields;
        at = colon + 1;
    }
}

} // namespace

std::optional<std::int64_t> ParseDate(std::string_view text) {
    int year = 0, month = 0, day = 0;
    // Only the exact form YYYY-MM-DD passes: ten characters with dashes at positions 4 and 7.
    if (text.size() != 10 || text[4] != '-' || text[7] != '-' ||
        !ParseInteger(text.substr(0, 4), year) || !ParseInteger(text.substr(5, 2), month) ||
        !ParseInteger(text.substr(8, 2), day))
        return std::nullopt;
    if (year < 1971 || year > 2200 || month < 1 || month > 12 || day < 1 || day > 31)
        return std::nullopt;
    // The ranges above are coarse; the round trip rejects days that do not exist, since
    // "2023-02-29" reads back as 1 March and the month differs.
    const std::int64_t days = DaysFromCivil(year, month, day);
    const TCivilDate back = CivilFromDays(days);
    if (back.Month != month || back.Day != day)
        return std::nullopt; // 31 April and the like
    return days;
}

// The leading digits and dots are the number, the rest is the unit, compared in upper case: "1.5g"
// gives 1.5 times 1073741824, so 1610612736 bytes; "5K", "5kb" and "5KiB" all give 5120, and a
// bare "B" means bytes.
std::optional<std::uint64_t> ParseSize(std::string_view text) {
    std::size_t end = 0;
    while (end < text.size() && ((text[end] >= '0' && text[end] <= '9') || text[end] == '.'))
        ++end;
    double number = 0;
    // Fails on a missing number, as in "K", or on "1.2.3", where strtod stops at the second dot.
    if (!ParseDouble(text.substr(0, end), number))
        return std::nullopt;
    std::string unit(text.substr(end));
    for (char& c : unit)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    double scale = 1;
    if (!unit.empty() && (unit[0] == 'K' || unit[0] == 'M' || unit[0] == 'G')) {
        scale = unit[0] == 'K' ? 1024.0 : unit[0] == 'M' ? 1048576.0 : 1073741824.0;
        unit.erase(0, 1);
        if (unit == "IB" || unit == "B")
            unit.clear();
    } else if (unit == "B") {
        unit.clear();
    }
    // "iB" without K, M or G is never cleared and is refused here.
    if (!unit.empty())
        return std::nullopt;
    // Flooring to whole bytes turns "0.5" into 0, which the lower bound refuses.
    const double bytes = std::floor(number * scale);
    if (bytes < 1 || bytes > 1e15)
        return std::nullopt;
    return static_cast<std::uint64_t>(bytes);
}

// Giving an option twice keeps the last value, since each overwrites its field. --help does not
// stop the loop, so a later unknown argument still raises.
TGenCommandLine ParseCommandLine(const std::vector<std::string>& args) {
    TGenCommandLine line;
    TGenOptions& o = line.Options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Advancing i here keeps the loop from reading the value as an argument; an option that is
        // last in the list raises instead.
        const auto value = [&]() -> const std::string& {
            if (i + 1 >= args.size())
                throw EGenError(arg + " needs a value");
            return args[++i];
        };
        if (arg == "--hives") {
            const std::string& v = value();
            if (!ParseInteger(v, o.Hives) || o.Hives < 1 || o.Hives > 100000)
                throw EGenError("--hives wants a whole number from 1 to 100000, not '" + v + "'");
            // HivesGiven and YearsGiven tell PlanSize which of hives and years a target size may
            // still choose.
            o.HivesGiven = true;
        } else if (arg == "--years") {
            const std::string& v = value();
            if (!ParseDouble(v, o.Years) || o.Years <= 0 || o.Years > 200)
                throw EGenError("--years wants a number above 0 and at most 200, not '" + v + "'");
            o.YearsGiven = true;
        } else if (arg == "--seed") {
            const std::string& v = value();
            if (!ParseInteger(v, o.Seed))
                throw EGenError("--seed wants an unsigned whole number, not '" + v + "'");
        } else if (arg == "--start") {
            const std::string& v = value();
            const auto day = ParseDate(v);
            if (!day)
                throw EGenError("--start wants a date YYYY-MM-DD between 1971 and 2200, not '" + v +
                                "'");
            o.StartDay = *day;
        } else if (arg == "--target-size") {
            const std::string& v = value();
            const auto size = ParseSize(v);
            if (!size)
                throw EGenError("--target-size wants a size such as 5K, 100M or 2G, not '" + v +
                                "'");
            o.TargetSize = *size;
        } else if (arg == "--swarm-rate") {
            const std::string& v = value();
            if (!ParseDouble(v, o.SwarmRate) || o.SwarmRate < 0 || o.SwarmRate > 1)
                throw EGenError("--swarm-rate wants a number from 0 to 1, not '" + v + "'");
        } else if (arg == "--silent") {
            const std::string& v = value();
            const auto f = Fields(v);
            // Exactly two fields are needed; the parsers write straight into the options, but a
            // failure throws, so a half-parsed value is never kept.
            if (f.size() != 2 || !ParseHive(f[0], o.SilentHive) ||
                !ParseDouble(f[1], o.SilentHours) || o.SilentHours <= 0 || o.SilentHours > 1e6)
                throw EGenError("--silent wants HIVE:HOURS (hours above 0), not '" + v + "'");
        } else if (arg == "--robbing") {
            const std::string& v = value();
            const auto f = Fields(v);
            // A field count other than three leaves day empty, and as the condition tests it
            // first, f[0] and f[2] are never read from too short a list such as "2:5".
            const auto day = f.size() == 3 ? ParseDate(f[1]) : std::nullopt;
            if (!day || !ParseHive(f[0], o.RobbingHive) || !ParseDouble(f[2], o.RobbingKg) ||
                o.RobbingKg <= 0 || o.RobbingKg > 100)
                throw EGenError("--robbing wants HIVE:YYYY-MM-DD:KG (above 0, at most 100 kg), "
                                "not '" +
                                v + "'");
            o.RobbingDay = *day;
        } else if (arg == "--low-stores") {
            const std::string& v = value();
            if (!ParseHive(v, o.LowStoresHive))
                throw EGenError("--low-stores wants a hive's number, not '" + v + "'");
        } else if (arg == "--device-name") {
            // Any text is taken, empty included; WriteHeader writes it through PutJsonString.
            o.DeviceName = value();
        } else if (arg == "-o") {
            line.OutputPath = value();
            if (line.OutputPath.empty())
                throw EGenError("-o needs a file name");
        } else if (arg == "--truth") {
            line.TruthPath = value();
            if (line.TruthPath.empty())
                throw EGenError("--truth needs a file name");
        } else if (arg == "--allow-over-2g") {
            // Takes no value; lifting SizeCap to UINT64_MAX lets PlanSize accept any size.
            o.SizeCap = UINT64_MAX;
        } else if (arg == "--progress") {
            line.Progress = true;
        } else if (arg == "--help" || arg == "-h") {
            line.Help = true;
        } else {
            throw EGenError("unknown argument '" + arg + "'");
        }
    }
    return line;
}

} // namespace korzuvgen
