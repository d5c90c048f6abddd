/*
 * Builds the apiary's weather in two passes, each drawing from its own random stream derived from
 * one seed. The first pass draws day-level values (mean temperature, cloud, rain window, dew
 * depression, sunrise, sunset, nectar flow) for dayCount + 1 days into TDayWeather, with the flow
 * sources redrawn each calendar year. The second pass walks every 10-minute step, blending each
 * day toward the next. It writes temperature, humidity, foraging weather and rain per step, plus
 * the per-day summaries. Each day makes the same sequence of random calls whatever the outcome,
 * which keeps a shorter climate's days a prefix of a longer one.
 */
#include "tools/GenClimate.h"

#include "tools/GenCalendar.h"
#include "tools/GenRandom.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace korzuvgen {

namespace {

constexpr double Pi = std::numbers::pi;
// Mean length of a Gregorian year in days, used as the period of the seasonal cosines.
constexpr double YearDays = 365.2425;

// A nectar source: centre (day of year), spread (days) and strength (kg per day at the peak).
struct TFlowSource {
    // Day of year of the peak.
    double Centre;
    // Standard deviation of the Gaussian bump, in days.
    double Spread;
    double Strength;
};

// Early spring (willow, fruit trees), rapeseed, black locust, lime, forest honeydew, late summer.
constexpr TFlowSource FlowSources[] = {
    {105, 9, 0.6}, {122, 8, 2.0}, {146, 5, 2.6}, {172, 7, 1.8}, {200, 12, 0.9}, {240, 15, 0.35},
};
// Number of entries in FlowSources, computed from the array size.
constexpr int FlowSourceCount = sizeof(FlowSources) / sizeof(FlowSources[0]);

// 0 in midwinter, 1 in midsummer.
double Summerness(int doy) {
    // The cosine has its minimum at day 17, giving 0, and its maximum about half a year later,
    // near day 200, giving 1.
    return 0.5 - 0.5 * std::cos(2 * Pi * (doy - 17) / YearDays);
}

// Saturation vapour pressure factor (Magnus formula, exponent only).
double MagnusExponent(double tempC) {
    // Relative humidity comes out as 100 * exp(exponent(dew) - exponent(temp)), because the shared
    // prefactor of the Magnus formula cancels in the ratio.
    return 17.62 * tempC / (243.12 + tempC);
}

// Day-level values that the step pass blends from one day to the next.
struct TDayWeather {
    double MeanTemp;  // daily mean, degrees Celsius
    double Amplitude; // half the day's range
    double DewDepression;
    double Cloud;   // 0 clear .. 1 overcast
    double Sunrise; // local solar hours
    double Sunset;
    int RainStart; // step of the day, -1 for a dry day
    int RainSteps;
    double Flow;
};

} // namespace

TGenClimate BuildClimate(std::uint64_t seed, std::int64_t firstDay, int dayCount,
                         const TGenSite& site) {
    TGenClimate climate;
    climate.FirstDay = firstDay;
    climate.DayCount = dayCount;
    // The sun moves 15 degrees of longitude per hour, so the default 16.6852 degrees east gives
    // about 1.11 hours.
    climate.SolarOffsetHours = site.Longitude / 15.0;

    // Day-level weather from one stream, one extra day so that the last day can be interpolated.
    TGenRandom dayRandom(MixSeed(seed, 0x57454154u));
    // The extra day lets the last output day blend toward a following day.
    std::vector<TDayWeather> days(static_cast<std::size_t>(dayCount) + 1);
    // Temperature anomaly and cloud carry over from day to day; year -1 forces the flow sources to
    // be drawn on the first day.
    double anomaly = 0;
    double cloud = 0.6;
    std::int64_t year = -1;
    TFlowSource flows[FlowSourceCount];
    const double latitude = site.Latitude * Pi / 180;
    for (int d = 0; d <= dayCount; ++d) {
        const std::int64_t day = firstDay + d;
        const TCivilDate date = CivilFromDays(day);
        const int doy = DayOfYear(day);
        // Both the first day and each 1 January redraw the sources, before that day's weather
        // draws.
        if (date.Year != year) {
            // Each year has its own flow dates and strengths, the same for every hive.
            year = date.Year;
            for (int i = 0; i < FlowSourceCount; ++i) {
                flows[i] = FlowSources[i];
                // Peaks shift by a normal draw of 4 days, clamped to 9 days either way; strengths
                // are scaled by 0.35 to 1.35.
                flows[i].Centre += std::clamp(dayRandom.Normal() * 4.0, -9.0, 9.0);
                flows[i].Strength *= dayRandom.Uniform(0.35, 1.35);
            }
        }
        const double summer = Summerness(doy);
        // Mean temperature runs from 9.4 - 10.6 = -1.2 degrees at day 17 to 20 degrees half a year
        // later.
        const double seasonal = 9.4 - 10.6 * std::cos(2 * Pi * (doy - 17) / YearDays);
        // Each day keeps 0.78 of yesterday's anomaly and adds noise with a spread of 2.0 in summer
        // and up to 2.5 in winter.
        anomaly = 0.78 * anomaly + (2.0 + 0.5 * (1 - summer)) * dayRandom.Normal();
        const double cloudMean = 0.72 - 0.27 * summer;
        // Half of yesterday's cloud is kept; the result is clamped to 0..1.
        cloud = std::clamp(0.5 * cloud + 0.5 * (cloudMean + 0.35 * dayRandom.Normal()), 0.0, 1.0);

        TDayWeather& w = days[static_cast<std::size_t>(d)];
        w.MeanTemp = seasonal + anomaly;
        w.Cloud = cloud;
        w.RainStart = -1;
        w.RainSteps = 0;
        // There is no rain at cloud 0.55 or less, and at most a chance of (1 - 0.55) * 1.7 = 0.765
        // at full cloud.
        const double rainChance = cloud > 0.55 ? (cloud - 0.55) * 1.7 : 0.0;
        const double rainDraw = dayRandom.Uniform();
        // The rain start and length are drawn even on a dry day, so every day uses the stream the
        // same way.
        const int rainStart = dayRandom.Int(0, StepsPerDay - 1);
        const int rainSteps = dayRandom.Int(6, 48);
        if (rainDraw < rainChance) {
            w.RainStart = rainStart;
            // Rain is cut at the day's end: with 144 steps a day, start 140 and length 48 leave 4
            // steps.
            w.RainSteps = std::min(rainSteps, StepsPerDay - rainStart);
        }
        const bool rainy = w.RainStart >= 0;
        // A clear summer day swings up to 6.5 degrees either side of the mean; cloud and rain
        // shrink the swing.
        w.Amplitude = (2.2 + 4.3 * summer) * (1 - 0.55 * cloud) * (rainy ? 0.7 : 1.0);
        // The gap between air and dew point never drops below 0.6 degrees, and rain caps it at
        // 1.2, which pushes the humidity toward saturation.
        w.DewDepression =
            std::max(0.6, (1.5 + 6.0 * summer) * (1 - 0.5 * cloud) + 0.6 * dayRandom.Normal());
        if (rainy)
            w.DewDepression = std::min(w.DewDepression, 1.2);

        // Solar declination in radians for the day, at most 23.44 degrees either way.
        const double declination = 23.44 * Pi / 180 * std::sin(2 * Pi * (284 + doy + 1) / 365.0);
        // Clamping handles polar day and night: -1 gives a 12-hour half day, and 1 gives none.
        const double cosHour = std::clamp(-std::tan(latitude) * std::tan(declination), -1.0, 1.0);
        // Half the day length in hours, so sunrise and sunset lie symmetric about solar noon.
        const double halfDay = std::acos(cosHour) * 12 / Pi;
        w.Sunrise = 12 - halfDay;
        w.Sunset = 12 + halfDay;

        // A flat-topped background flow of 0.25 around day 175, plus one Gaussian bump for each of
        // the year's sources.
        double flow = 0.25 * std::exp(-std::pow((doy - 175) / 60.0, 4));
        for (const TFlowSource& f : flows)
            flow += f.Strength * std::exp(-0.5 * std::pow((doy - f.Centre) / f.Spread, 2));
        // Below 12 degrees the flow shrinks linearly: at 9 degrees it halves, and at 6 or below it
        // is gone.
        if (w.MeanTemp < 12)
            flow *= std::max(0.0, (w.MeanTemp - 6) / 6);
        w.Flow = flow;
    }

    // Step-level values from a second stream.
    TGenRandom stepRandom(MixSeed(seed, 0x53544550u));
    // Per-step arrays hold dayCount times StepsPerDay values, while the per-day arrays hold
    // dayCount.
    const std::size_t steps = static_cast<std::size_t>(dayCount) * StepsPerDay;
    climate.Temp10.resize(steps);
    climate.Rh10.resize(steps);
    climate.Fly.resize(steps);
    climate.Rain.resize(steps);
    climate.Flow.resize(static_cast<std::size_t>(dayCount));
    climate.TempMax.resize(static_cast<std::size_t>(dayCount));
    climate.Rainy.resize(static_cast<std::size_t>(dayCount));
    climate.Doy.resize(static_cast<std::size_t>(dayCount));
    climate.Sunrise.resize(static_cast<std::size_t>(dayCount));
    // Jitter and rain cooling carry over from step to step and across midnight.
    double jitter = 0;
    double rainCooling = 0;
    // Hour of the day's warmest point, in local solar time.
    const double peakHour = 14.5;
    for (int d = 0; d < dayCount; ++d) {
        const TDayWeather& today = days[static_cast<std::size_t>(d)];
        const TDayWeather& tomorrow = days[static_cast<std::size_t>(d) + 1];
        const auto di = static_cast<std::size_t>(d);
        climate.Flow[di] = static_cast<float>(today.Flow);
        climate.Doy[di] = static_cast<std::uint16_t>(DayOfYear(firstDay + d));
        // The sunrise hour is truncated toward zero, so 5.8 is stored as 5.
        climate.Sunrise[di] = static_cast<std::uint8_t>(today.Sunrise);
        // The daily course: coldest at sunrise, warmest in the afternoon, cooling slowly over
        // the night; shifted so that it averages to zero and the day keeps its mean.
        double shapes[StepsPerDay];
        double shapeSum = 0;
        for (int s = 0; s < StepsPerDay; ++s) {
            // Each step is 10 minutes, so the step index divided by 6 gives hours of UTC, shifted
            // here to local solar time.
            const double hour = std::fmod(s / 6.0 + climate.SolarOffsetHours, 24.0);
            double shape;
            // From sunrise to 14:30 the shape rises along a half cosine from -1 to +1.
            if (hour >= today.Sunrise && hour <= peakHour) {
                shape = -std::cos(Pi * (hour - today.Sunrise) / (peakHour - today.Sunrise));
            } else {
                // Hours since the afternoon peak, counted across midnight.
                const double since = hour > peakHour ? hour - peakHour : hour + 24 - peakHour;
                const double length = 24 - (peakHour - today.Sunrise);
                // After the peak the shape falls from 1 toward -1 along an exponential; at since =
                // length it equals exactly -1, so it meets the next sunrise.
                shape = 1 - 2 * (1 - std::exp(-3 * since / length)) / (1 - std::exp(-3.0));
            }
            shapes[s] = shape;
            shapeSum += shape;
        }
        double tempMax = -100;
        bool rainyDaylight = false;
        for (int s = 0; s < StepsPerDay; ++s) {
            const double frac = static_cast<double>(s) / StepsPerDay;
            // The mean slides linearly toward tomorrow's; frac runs from 0 up to 143/144.
            const double mean = today.MeanTemp + (tomorrow.MeanTemp - today.MeanTemp) * frac;
            const double dew = mean - (today.DewDepression +
                                       (tomorrow.DewDepression - today.DewDepression) * frac);
            const double hour = std::fmod(s / 6.0 + climate.SolarOffsetHours, 24.0);
            // Subtracting the average shape makes the daily course add nothing to the day's mean.
            const double shape = shapes[s] - shapeSum / StepsPerDay;
            const bool raining = today.RainStart >= 0 && s >= today.RainStart &&
                                 s < today.RainStart + today.RainSteps;
            // Each step keeps 0.92 of the cooling, and rain adds -0.16, so long rain settles near
            // -0.16 / 0.08 = -2 degrees.
            rainCooling = 0.92 * rainCooling + (raining ? -0.16 : 0.0);
            // Slow noise that keeps 0.9 of itself each step; its steady spread is about 0.08 /
            // sqrt(0.19), roughly 0.18 degrees.
            jitter = 0.9 * jitter + 0.08 * stepRandom.Normal();
            const double temp = mean + today.Amplitude * shape + rainCooling + jitter;

            double rh = 100 * std::exp(MagnusExponent(dew) - MagnusExponent(temp));
            rh += 0.8 * stepRandom.Normal();
            if (raining)
                rh = std::max(rh, 92 + 7 * stepRandom.Uniform());
            // Humidity is kept between 15 and 100 percent.
            rh = std::clamp(rh, 15.0, 100.0);

            double daylight = 0;
            // Foraging light runs from 45 minutes after sunrise to 45 minutes before sunset, along
            // a flattened sine.
            const double flyFrom = today.Sunrise + 0.75;
            const double flyTo = today.Sunset - 0.75;
            if (hour > flyFrom && hour < flyTo)
                daylight = std::pow(std::sin(Pi * (hour - flyFrom) / (flyTo - flyFrom)), 0.6);
            // Warmth runs from 0 at 10 degrees to 1 at 16 degrees; at 13 degrees it is 0.5.
            const double warmth = std::clamp((temp - 10) / 6, 0.0, 1.0);
            // Rain leaves 3 percent of the foraging; full cloud takes away 35 percent.
            const double fly =
                warmth * daylight * (raining ? 0.03 : 1.0) * (1 - 0.35 * today.Cloud);

            const std::size_t k = di * StepsPerDay + static_cast<std::size_t>(s);
            // Rounded to tenths of a degree and of a percent; a fly value of 1.0 becomes 255.
            climate.Temp10[k] = static_cast<std::int16_t>(std::lround(temp * 10));
            climate.Rh10[k] = static_cast<std::int16_t>(std::lround(rh * 10));
            climate.Fly[k] = static_cast<std::uint8_t>(std::lround(fly * 255));
            climate.Rain[k] = raining ? 1 : 0;
            tempMax = std::max(tempMax, temp);
            // A day counts as rainy only when rain falls inside the foraging window, where
            // daylight is above zero.
            if (raining && daylight > 0)
                rainyDaylight = true;
        }
        climate.TempMax[di] = static_cast<float>(tempMax);
        // A 1 here is what GoodDay in the hive simulation treats as a day unfit for work.
        climate.Rainy[di] = rainyDaylight ? 1 : 0;
    }
    return climate;
}

} // namespace korzuvgen
