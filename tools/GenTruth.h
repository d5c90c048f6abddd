// What a generated record's simulation did, written beside the record for checking readers of
// it: for every hive and beekeeping season (1 March to the end of February) the harvests,
// swarms and feedings with their times, dates and masses, and the nectar flows with their first
// and last days and the honey they brought in.
#pragma once

#include "tools/GenHive.h"
#include "tools/GenOutput.h"

#include <cstdint>
#include <vector>

namespace korzuvgen {

// The happenings of every hive (hive n + 1 at index n) of a record that covers the days
// [firstDay, firstDay + days) (days since 1970-01-01, UTC), as JSON.
void WriteTruth(std::int64_t firstDay, int days,
                const std::vector<std::vector<TGenHappening>>& hives, TGenOutput& out);

} // namespace korzuvgen
