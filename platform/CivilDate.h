// Civil dates in the proleptic Gregorian calendar, counted as days since 1970-01-01, for any day
// a 64-bit count holds (era arithmetic: 400-year cycles of 146097 days, years from March on).
#pragma once

#include <cstdint>

struct TCivilDate {
    std::int64_t Year;
    int Month; // 1..12
    int Day;   // 1..31
};

// Days since 1970-01-01 of a civil date.
constexpr std::int64_t DaysFromCivil(std::int64_t year, int month, int day) {
    const std::int64_t y = month <= 2 ? year - 1 : year;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yoe = y - era * 400;
    const std::int64_t mp = month > 2 ? month - 3 : month + 9;
    const std::int64_t doy = (153 * mp + 2) / 5 + day - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

// The civil date of a day number (days since 1970-01-01).
constexpr TCivilDate CivilFromDays(std::int64_t days) {
    days += 719468;
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const std::int64_t doe = days - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    const int day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    const int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    return {yoe + era * 400 + (month <= 2 ? 1 : 0), month, day};
}

// Day of the week of a day number, 0 for Sunday (1970-01-01 was a Thursday).
constexpr int WeekdayFromDays(std::int64_t days) {
    return static_cast<int>((days % 7 + 7 + 4) % 7);
}
