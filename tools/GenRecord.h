// A whole record file: the device, the hives and every hive's history, and the choice of hives
// and days that brings a record close to a wanted size.
#pragma once

#include "tools/GenCalendar.h"
#include "tools/GenHive.h"
#include "tools/GenOutput.h"

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace korzuvgen {

// The indexer refuses records whose byte offsets do not fit a signed 32-bit number.
constexpr std::uint64_t MaxRecordSize = 2147483647u;

// The period a record covers when no length is asked for: at most this many years.
constexpr double MaxTargetYears = 10;

struct TGenOptions {
    int Hives = 2;
    bool HivesGiven = false;
    double Years = 1;
    bool YearsGiven = false;
    int Days = 0; // when above 0, the length in days; Years is then ignored
    std::uint64_t Seed = 1;
    std::int64_t StartDay = DaysFromCivil(2022, 1, 1);
    std::uint64_t TargetSize = 0; // 0 = none
    // The largest record written; --allow-over-2g lifts it.
    std::uint64_t SizeCap = MaxRecordSize;
    double SwarmRate = 0.3;
    std::string DeviceName = "Včelnice Pod Hájem";
    // What needs a beekeeper's attention, simulated on chosen hives (0 = none): a scale that
    // reads nothing in the record's last SilentHours hours, robbers taking RobbingKg of honey
    // on RobbingDay (days since 1970-01-01), a colony going into winter on low stores.
    int SilentHive = 0;
    double SilentHours = 0;
    int RobbingHive = 0;
    std::int64_t RobbingDay = 0;
    double RobbingKg = 0;
    int LowStoresHive = 0;
};

// What will be written: hive count, days, and the exact size when it was computed (0 if not).
struct TGenPlan {
    int Hives = 0;
    int Days = 0;
    std::uint64_t Size = 0;
};

// Messages of the generator's refusals.
struct EGenError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Days a number of years spans (at least one).
int YearsToDays(double years);

// Resolves the hive count and the period. With a target size the record is the largest one not
// over the target and not over SizeCap; the hives and years that were not given are chosen for
// it. Raises EGenError when the record would exceed SizeCap.
TGenPlan PlanRecord(const TGenOptions& options,
                    const std::function<void(const std::string&)>& progress = {});

// Writes the record of the plan. With truth given, it receives every hive's harvests, swarms,
// feedings, flows, the attention cases simulated on it and its stores at the end (hive n + 1 at
// index n).
void WriteRecord(const TGenOptions& options, const TGenPlan& plan, TGenOutput& out,
                 const std::function<void(const std::string&)>& progress = {},
                 std::vector<std::vector<TGenHappening>>* truth = nullptr);

} // namespace korzuvgen
