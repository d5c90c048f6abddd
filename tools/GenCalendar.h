// Calendar helpers of the generator, over the civil dates of platform/CivilDate.h.
#pragma once

#include "platform/CivilDate.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace korzuvgen {

// Day of the year, 0 for 1 January.
constexpr int DayOfYear(std::int64_t days) {
    const TCivilDate date = CivilFromDays(days);
    return static_cast<int>(days - DaysFromCivil(date.Year, 1, 1));
}

// Parses YYYY-MM-DD (a real date between 1971 and 2200); nothing for anything else.
std::optional<std::int64_t> ParseDate(std::string_view text);

} // namespace korzuvgen
