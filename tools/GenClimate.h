// The weather at the apiary, shared by all its hives: air temperature and relative humidity every
// 10 minutes with a daily and a seasonal cycle of a central-European lowland site, rain, how good
// the weather is for foraging, and the nectar flows of the year.
#pragma once

#include <cstdint>
#include <vector>

namespace korzuvgen {

constexpr int StepSeconds = 600;
constexpr int StepsPerDay = 86400 / StepSeconds;

struct TGenSite {
    double Latitude = 49.2093;  // degrees north
    double Longitude = 16.6852; // degrees east
};

struct TGenClimate {
    std::int64_t FirstDay = 0; // days since 1970-01-01 of step 0
    int DayCount = 0;
    double SolarOffsetHours = 0; // local solar time = UTC + this

    // Per step.
    std::vector<std::int16_t> Temp10; // air temperature, tenths of a degree Celsius
    std::vector<std::int16_t> Rh10;   // relative humidity, tenths of a percent (0..1000)
    std::vector<std::uint8_t> Fly;    // foraging weather and daylight, 0 (none) .. 255 (ideal)
    std::vector<std::uint8_t> Rain;   // 1 while it rains

    // Per day.
    std::vector<float> Flow;           // nectar a strong colony could bring in, kg per day
    std::vector<float> TempMax;        // the day's highest temperature, degrees Celsius
    std::vector<std::uint8_t> Rainy;   // 1 if it rains during the day's daylight hours
    std::vector<std::uint16_t> Doy;    // day of year, 0 = 1 January
    std::vector<std::uint8_t> Sunrise; // local solar hour of sunrise (rounded down)
};

// Builds dayCount days of weather starting on firstDay. The days are produced in order from one
// random stream, so a longer climate starts with exactly the days of a shorter one.
TGenClimate BuildClimate(std::uint64_t seed, std::int64_t firstDay, int dayCount,
                         const TGenSite& site);

} // namespace korzuvgen
