// One hive on its scale, simulated every 10 minutes: the colony's weight through the seasons, the
// beekeeper's work on it, its sensors, and the events that go with what happened.
#pragma once

#include "tools/GenClimate.h"

#include <cstdint>
#include <string>
#include <vector>

namespace korzuvgen {

// The value a row field holds when the scale did not measure it.
constexpr std::uint32_t NotMeasured = 4294967295u;

// The temperature field stores tenths of a degree Celsius plus this offset.
constexpr int TemperatureOffset = 1000;

// One event of the "c" array: its time and its text "unix-time|kind|text", already escaped for
// a JSON string (without the quotes).
struct TGenEvent {
    std::int64_t Time;
    std::string Encoded;
};

// Receives the rows of one hive in time order.
class TGenRowSink {
public:
    virtual ~TGenRowSink() = default;
    virtual void OnRow(std::int64_t time, std::uint32_t weight, std::uint32_t temperature,
                       std::uint32_t humidity) = 0;
    // Called after the last row of every output day (0 = the first day of the record).
    virtual void OnDayEnd(int day) = 0;
};

// What the simulation did to a hive that shows in its weight: the truth that a reader of the
// record can be checked against. Masses in kilograms.
struct TGenHappening {
    enum class TKind { Harvest, Swarm, Feeding, Flow, Silent, Robbing, LowStores, Stores };
    TKind Kind;
    // The time of its event in "c"; a flow: 00:00 UTC of its first day; a silent scale: its
    // first missing reading; a robbing: its start; low stores: 00:00 UTC of the day whose end
    // first found them below LowStoresKg; the stores at the end: the record's last reading.
    std::int64_t Time;
    // What the hive lost (harvest, swarm) or gained (feeding) for good: for a harvest the honey
    // extracted, and for the last harvest of the year also the supers taken off with the honey
    // left in them; for a swarm the bees and the honey they took; for a feeding the mass given.
    // A flow: what the colony, its stores and the water of nectar and syrup gained over its days.
    // A silent scale: the hours without readings. A robbing: the honey taken. Low stores and the
    // stores at the end: the honey in the hive (brood box and supers).
    double Mass;
    double Honey = 0;     // harvests: the honey extracted
    bool Final = false;   // harvests: the supers stayed off
    std::int64_t End = 0; // flows: 00:00 UTC of its last day
    // The stores at the end: what the hive weighs without its honey, the water of nectar and
    // syrup and the rain on the roof (boxes, frames, bees, a treatment device).
    double Base = 0;
};

// Below this the stores of a hive simulated with low stores are noted (kilograms).
constexpr double LowStoresKg = 5.0;

// A nectar flow as the truth names it: a run of days on each of which the colony, its stores and
// the water of its nectar and syrup (bees reared and nectar brought in, less food eaten and water
// evaporated) gained at least FlowDayKg,
// where up to FlowGapDays days below that inside the run do not end it; listed when the run
// gained at least FlowListKg in all.
constexpr double FlowDayKg = 0.3;
constexpr int FlowGapDays = 2;
constexpr double FlowListKg = 1.0;

struct TGenHiveSetup {
    int Id = 1;
    std::uint64_t Seed = 1;
    double SwarmRate = 0.3; // chance that the colony swarms in a given year
    // The scale stops reading from this time (Unix seconds) on.
    std::int64_t SilentFrom = INT64_MAX;
    // Robbers take this many kilograms of honey on this day (days since 1970-01-01), from late
    // morning over five hours; 0 kg = none.
    std::int64_t RobbingDay = 0;
    double RobbingKg = 0;
    // The beekeeper feeds a quarter of the usual syrup in autumn and nothing in late winter, and
    // the winter cluster eats 60 % more than a healthy one.
    bool LowStores = false;
};

// Simulates the hive over the whole climate from its first day, and reports the rows of the
// output days [outFirstDay, outFirstDay + outDays) (indexes into the climate's days) to sink.
// Returns the events of those days in ascending time. The rows and events of a day never depend
// on how many days follow it.
// With happenings given, the harvests, swarms and feedings of the events returned, and the nectar
// flows of the output days, are added to it in time order.
std::vector<TGenEvent> SimulateHive(const TGenHiveSetup& setup, const TGenClimate& climate,
                                    int outFirstDay, int outDays, TGenRowSink& sink,
                                    std::vector<TGenHappening>* happenings = nullptr);

} // namespace korzuvgen
