#include "tools/GenRecord.h"

#include "tools/GenClimate.h"
#include "tools/GenHive.h"
#include "tools/GenRandom.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace korzuvgen {

namespace {

constexpr const char* HiveColors[] = {
    "#e8a317", "#c0392b", "#2e86c1", "#27ae60", "#8e44ad",
    "#d35400", "#16a085", "#7f8c8d", "#f1c40f", "#2c3e50",
};

// Bytes of one measurement row when written as "t,w,T,h".
constexpr std::uint64_t RowBytes(std::int64_t time, std::uint32_t weight, std::uint32_t temp,
                                 std::uint32_t humidity) {
    return static_cast<std::uint64_t>(DigitCount(static_cast<std::uint64_t>(time)) +
                                      DigitCount(weight) + DigitCount(temp) + DigitCount(humidity) +
                                      3);
}

// The simulation starts on the 1 November before the record's first day, so that the colony
// enters the record in a state that fits the season.
std::int64_t WarmUpDay(std::int64_t startDay) {
    const TCivilDate date = CivilFromDays(startDay);
    const std::int64_t year = date.Month >= 11 ? date.Year : date.Year - 1;
    return DaysFromCivil(year, 11, 1);
}

// The setup of hive id in a record of the given days.
TGenHiveSetup HiveSetup(const TGenOptions& options, int id, int days) {
    TGenHiveSetup setup;
    setup.Id = id;
    setup.Seed = options.Seed;
    setup.SwarmRate = options.SwarmRate;
    if (id == options.SilentHive)
        setup.SilentFrom = (options.StartDay + days) * 86400 -
                           static_cast<std::int64_t>(std::llround(options.SilentHours * 3600));
    if (id == options.RobbingHive) {
        setup.RobbingDay = options.RobbingDay;
        setup.RobbingKg = options.RobbingKg;
    }
    setup.LowStores = id == options.LowStoresHive;
    return setup;
}

void WriteHeader(const TGenOptions& options, int hives, TGenOutput& out) {
    out.Put("{\"format\":1,\n\"device\":{\"name\":");
    out.PutJsonString(options.DeviceName);
    out.Put(",\"sn\":\"ZV4-");
    const std::uint64_t serial = MixSeed(options.Seed, 0x534Eu) % 1000000;
    char digits[8];
    std::snprintf(digits, sizeof digits, "%06u", static_cast<unsigned>(serial));
    out.Put(digits);
    out.Put("\",\"model\":\"Zuvrana ZV-4\",\"firmware\":\"3.2.1\",\"location\":{\"name\":"
            "\"Brno-Líšeň, Pod Hájem\",\"lat\":");
    const TGenSite site;
    out.PutFixed(std::llround(site.Latitude * 10000), 4);
    out.Put(",\"lon\":");
    out.PutFixed(std::llround(site.Longitude * 10000), 4);
    out.Put(",\"alt\":312},\"timezone\":\"Europe/Prague\",\"interval\":600,\"scales\":");
    out.PutUInt(static_cast<std::uint64_t>(hives));
    out.Put("},\n\"hives\":[\n");
    for (int id = 1; id <= hives; ++id) {
        out.Put("{\"id\":");
        out.PutUInt(static_cast<std::uint64_t>(id));
        out.Put(",\"name\":");
        out.PutJsonString("Úl " + std::to_string(id));
        // Every fifth hive has no colour of its own: the member is optional.
        if (id % 5 != 0) {
            out.Put(",\"color\":\"");
            out.Put(HiveColors[static_cast<std::size_t>(id - 1) % std::size(HiveColors)]);
            out.Put("\"");
        }
        out.Put(id < hives ? "},\n" : "}\n");
    }
    out.Put("],\n\"history\":[\n");
}

void WriteEntryOpen(int id, TGenOutput& out) {
    out.Put("{\"hive\":");
    out.PutUInt(static_cast<std::uint64_t>(id));
    out.Put(",\"d\":[");
}

void WriteEntryMiddle(TGenOutput& out) {
    out.Put("],\"c\":[");
}

void WriteEntryClose(bool last, TGenOutput& out) {
    out.Put(last ? "]}\n" : "]},\n");
}

void WriteTrailer(TGenOutput& out) {
    out.Put("]}\n");
}

// Bytes of the record with every "d" and "c" empty.
std::uint64_t FrameBytes(const TGenOptions& options, int hives) {
    TGenOutput counter(INVALID_HANDLE_VALUE, 4096);
    WriteHeader(options, hives, counter);
    for (int id = 1; id <= hives; ++id) {
        WriteEntryOpen(id, counter);
        WriteEntryMiddle(counter);
        WriteEntryClose(id == hives, counter);
    }
    WriteTrailer(counter);
    return counter.Total();
}

class TRowWriter : public TGenRowSink {
public:
    explicit TRowWriter(TGenOutput& out) : Out_(out) {}
    void OnRow(std::int64_t time, std::uint32_t weight, std::uint32_t temp,
               std::uint32_t humidity) override {
        if (!First_)
            Out_.Put(',');
        First_ = false;
        Out_.PutUInt(static_cast<std::uint64_t>(time));
        Out_.Put(',');
        Out_.PutUInt(weight);
        Out_.Put(',');
        Out_.PutUInt(temp);
        Out_.Put(',');
        Out_.PutUInt(humidity);
    }
    void OnDayEnd(int) override {}

private:
    TGenOutput& Out_;
    bool First_ = true;
};

// Adds the bytes of each day's rows to a running table (bytes up to the end of each day).
class TRowCounter : public TGenRowSink {
public:
    explicit TRowCounter(std::vector<std::uint64_t>& byDay) : ByDay_(byDay) {}
    void OnRow(std::int64_t time, std::uint32_t weight, std::uint32_t temp,
               std::uint32_t humidity) override {
        Bytes_ += RowBytes(time, weight, temp, humidity) + (First_ ? 0 : 1);
        First_ = false;
    }
    void OnDayEnd(int day) override { ByDay_[static_cast<std::size_t>(day)] += Bytes_; }

private:
    std::vector<std::uint64_t>& ByDay_;
    std::uint64_t Bytes_ = 0;
    bool First_ = true;
};

// Size of the record for every length from 1 to maxDays days (index = days - 1).
std::vector<std::uint64_t> SizesByDays(const TGenOptions& options, int hives, int maxDays,
                                       const std::function<void(const std::string&)>& progress) {
    const std::int64_t warmUp = WarmUpDay(options.StartDay);
    const int outFirst = static_cast<int>(options.StartDay - warmUp);
    const TGenClimate climate = BuildClimate(options.Seed, warmUp, outFirst + maxDays, TGenSite{});
    std::vector<std::uint64_t> sizes(static_cast<std::size_t>(maxDays), FrameBytes(options, hives));
    for (int id = 1; id <= hives; ++id) {
        if (progress)
            progress("sizing: hive " + std::to_string(id) + "/" + std::to_string(hives));
        TRowCounter counter(sizes);
        const std::vector<TGenEvent> events =
            SimulateHive(HiveSetup(options, id, maxDays), climate, outFirst, maxDays, counter);
        std::uint64_t eventBytes = 0;
        std::size_t next = 0;
        for (int day = 0; day < maxDays; ++day) {
            const std::int64_t dayEnd = (options.StartDay + day + 1) * 86400;
            for (; next < events.size() && events[next].Time < dayEnd; ++next)
                eventBytes += events[next].Encoded.size() + 2 + (next > 0 ? 1 : 0);
            sizes[static_cast<std::size_t>(day)] += eventBytes;
        }
    }
    return sizes;
}

// A rough size per hive and day, only used to choose how far to size exactly.
constexpr double EstimatedBytesPerHiveDay = StepsPerDay * 26.5;
// Less than any hive's day can take: 95 % of the rows (the rest lost to a flat battery at
// most), each of at least 24 bytes (10 digits of time, 4 of weight, 3 and 3 of temperature and
// humidity, 4 commas).
constexpr double LeastBytesPerHiveDay = StepsPerDay * 0.95 * 24;

} // namespace

int YearsToDays(double years) {
    return static_cast<int>(std::max(1.0, std::round(years * 365.2425)));
}

namespace {

TGenPlan PlanSize(const TGenOptions& options,
                  const std::function<void(const std::string&)>& progress) {
    TGenPlan plan;
    const std::uint64_t cap = options.SizeCap;
    // Sizing for a target measures every length of record in one simulation, which needs each
    // day's rows not to depend on the days after it; a scale silent before the end breaks that.
    if (options.SilentHive > 0 && options.TargetSize != 0)
        throw EGenError("--silent needs the record's length: it cannot go with --target-size");
    const bool lengthGiven = options.Days > 0 || options.YearsGiven;
    const int givenDays = options.Days > 0 ? options.Days : YearsToDays(options.Years);
    if (options.TargetSize == 0) {
        plan.Hives = options.Hives;
        plan.Days = givenDays;
        // Near the cap the size is worked out exactly before anything is written; far above it
        // the record is refused at once.
        const double least = LeastBytesPerHiveDay * plan.Hives * plan.Days;
        const double estimate = EstimatedBytesPerHiveDay * plan.Hives * plan.Days;
        if (least > static_cast<double>(cap))
            throw EGenError("the record would be over " +
                            std::to_string(static_cast<std::uint64_t>(least)) +
                            " bytes, over the limit of " + std::to_string(cap) +
                            " (the indexer accepts at most 2 GiB; fewer hives or years, or "
                            "--allow-over-2g)");
        if (estimate > 0.75 * static_cast<double>(cap)) {
            plan.Size = SizesByDays(options, plan.Hives, plan.Days, progress).back();
            if (plan.Size > cap)
                throw EGenError("the record would be " + std::to_string(plan.Size) +
                                " bytes, over the limit of " + std::to_string(cap) +
                                " (the indexer accepts at most 2 GiB; fewer hives or years, or "
                                "--allow-over-2g)");
        }
        return plan;
    }

    const std::uint64_t limit = std::min(options.TargetSize, cap);
    const double perHiveDay = EstimatedBytesPerHiveDay;
    const int longest = YearsToDays(200);
    int maxDays;
    if (options.HivesGiven) {
        plan.Hives = options.Hives;
        maxDays = lengthGiven
                      ? givenDays
                      : std::min(longest, static_cast<int>(static_cast<double>(limit) /
                                                           (perHiveDay * plan.Hives) * 1.1) +
                                              2);
    } else {
        maxDays = lengthGiven ? givenDays : YearsToDays(MaxTargetYears);
        plan.Hives = std::max(
            1, static_cast<int>(std::ceil(static_cast<double>(limit) / (perHiveDay * maxDays))));
    }
    const bool daysBounded = lengthGiven || !options.HivesGiven;
    for (;;) {
        const std::vector<std::uint64_t> sizes =
            SizesByDays(options, plan.Hives, maxDays, progress);
        // The longest record that is not over the limit; a single day when even that is over.
        const auto fits = std::upper_bound(sizes.begin(), sizes.end(), limit);
        plan.Days = std::max(1, static_cast<int>(fits - sizes.begin()));
        plan.Size = sizes[static_cast<std::size_t>(plan.Days) - 1];
        if (fits == sizes.end() && !daysBounded && maxDays < longest) {
            maxDays = std::min(longest, maxDays * 2);
            continue; // the estimate was short: size a longer period
        }
        break;
    }
    if (plan.Size > cap)
        throw EGenError("even one day of " + std::to_string(plan.Hives) + " hives is " +
                        std::to_string(plan.Size) + " bytes, over the limit of " +
                        std::to_string(cap));
    return plan;
}

} // namespace

TGenPlan PlanRecord(const TGenOptions& options,
                    const std::function<void(const std::string&)>& progress) {
    const TGenPlan plan = PlanSize(options, progress);
    for (const int hive : {options.SilentHive, options.RobbingHive, options.LowStoresHive})
        if (hive > plan.Hives)
            throw EGenError("hive " + std::to_string(hive) + " is not among the " +
                            std::to_string(plan.Hives) + " hives of the record");
    return plan;
}

void WriteRecord(const TGenOptions& options, const TGenPlan& plan, TGenOutput& out,
                 const std::function<void(const std::string&)>& progress,
                 std::vector<std::vector<TGenHappening>>* truth) {
    if (truth)
        truth->assign(static_cast<std::size_t>(plan.Hives), {});
    const std::int64_t warmUp = WarmUpDay(options.StartDay);
    const int outFirst = static_cast<int>(options.StartDay - warmUp);
    const TGenClimate climate =
        BuildClimate(options.Seed, warmUp, outFirst + plan.Days, TGenSite{});
    WriteHeader(options, plan.Hives, out);
    for (int id = 1; id <= plan.Hives; ++id) {
        if (progress)
            progress("writing: hive " + std::to_string(id) + "/" + std::to_string(plan.Hives) +
                     ", " + std::to_string(out.Total() >> 20) + " MiB so far");
        WriteEntryOpen(id, out);
        TRowWriter rows(out);
        const std::vector<TGenEvent> events =
            SimulateHive(HiveSetup(options, id, plan.Days), climate, outFirst, plan.Days, rows,
                         truth ? &(*truth)[static_cast<std::size_t>(id) - 1] : nullptr);
        WriteEntryMiddle(out);
        for (std::size_t i = 0; i < events.size(); ++i) {
            if (i > 0)
                out.Put(',');
            out.Put('"');
            out.Put(events[i].Encoded);
            out.Put('"');
        }
        WriteEntryClose(id == plan.Hives, out);
    }
    WriteTrailer(out);
    out.Flush();
}

} // namespace korzuvgen
