/*
 * Tests the record generator: options go to PlanRecord, which sizes the record, and then to
 * WriteRecord, which writes into a string through TGenOutput and can also return the truth, the
 * happenings behind the record. Each record is read back by the independent CheckRecord, whose
 * history entries are split here into rows of four numbers and events of the form
 * "time|kind|text". The tests check that output is repeatable, that values and events keep their
 * ranges and shapes, that the truth agrees with the rows, and that sizes and command-line options
 * are honoured.
 */
#include "tools/GenRecord.h"
#include "tools/GenTruth.h"

#include "record/KorBigJSON.h"
#include "tests/system/TestSystem.h"
#include "tests/tools/RecordCheck.h"
#include "tools/GenOptions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

using namespace korzuvgen;

namespace {

// The value a row carries for a reading that was not measured, as the range checks below allow it
// in place of any value.
constexpr std::uint64_t Missing = 4294967295u;

std::int64_t Day(const char* date) {
    // A day number; multiplied by 86400 below, it gives the Unix time of that day's midnight, UTC.
    return ParseDate(date).value();
}

TGenOptions Options(int hives, int days, std::uint64_t seed, const char* start,
                    double swarmRate = 0.3) {
    TGenOptions o;
    o.Hives = hives;
    // HivesGiven makes the planner keep this hive count instead of choosing one.
    o.HivesGiven = true;
    o.Days = days;
    o.Seed = seed;
    o.StartDay = Day(start);
    o.SwarmRate = swarmRate;
    return o;
}

std::string Generate(const TGenOptions& options) {
    // The same plan-then-write path the program takes, which the program test below compares byte
    // for byte.
    const TGenPlan plan = PlanRecord(options);
    std::string text;
    TGenOutput out(text);
    WriteRecord(options, plan, out);
    return text;
}

TCheckedRecord Checked(const std::string& text) {
    TCheckedRecord record;
    const std::string fault = CheckRecord(text, record);
    // A fault fails the test without stopping it; the partly filled record is still returned.
    EXPECT_EQ(fault, "");
    return record;
}

struct TRow {
    std::int64_t Time;
    std::uint64_t Weight, Temp, Humidity;
};

std::vector<TRow> Rows(const TCheckedEntry& entry) {
    std::vector<TRow> rows;
    // D is flat, four numbers a row (time, weight, temperature, humidity); an incomplete group at
    // the end is dropped, so 10 numbers give 2 rows.
    for (std::size_t i = 0; i + 3 < entry.D.size(); i += 4)
        rows.push_back({static_cast<std::int64_t>(entry.D[i]), entry.D[i + 1], entry.D[i + 2],
                        entry.D[i + 3]});
    return rows;
}

struct TEvent {
    std::int64_t Time;
    std::string Kind, Text;
};

// Splits "time|kind|text" at its first two bars; a malformed string fails the test.
std::vector<TEvent> Events(const TCheckedEntry& entry) {
    std::vector<TEvent> events;
    for (const std::string& c : entry.C) {
        const auto bar1 = c.find('|');
        // If there is no first bar, bar2 stays npos too. Only the first two bars split, so
        // "100|feeding|a|b" gives kind "feeding" and text "a|b".
        const auto bar2 = bar1 == std::string::npos ? bar1 : c.find('|', bar1 + 1);
        EXPECT_NE(bar2, std::string::npos) << c;
        if (bar2 == std::string::npos)
            continue;
        const std::string time = c.substr(0, bar1);
        // The time must be digits only, so signs, blanks and empty times all fail the test.
        EXPECT_TRUE(!time.empty() && time.find_first_not_of("0123456789") == std::string::npos)
            << c;
        events.push_back(
            {std::stoll(time), c.substr(bar1 + 1, bar2 - bar1 - 1), c.substr(bar2 + 1)});
    }
    return events;
}

// The month (1..12, UTC) of a Unix time.
int Month(std::int64_t time) {
    // Whole days since the epoch give the civil date; 86399 is still 1 January 1970, month 1.
    return CivilFromDays(time / 86400).Month;
}

// The last row at or before time, and the valid weights of the n rows after it.
std::size_t RowAtOrBefore(const std::vector<TRow>& rows, std::int64_t time) {
    // upper_bound finds the first row later than time, and the one before it is the last at or
    // before: for rows at 0, 600 and 1200 and time 700, it gives index 1.
    const auto it = std::upper_bound(rows.begin(), rows.end(), time,
                                     [](std::int64_t t, const TRow& r) { return t < r.Time; });
    return static_cast<std::size_t>(it - rows.begin()) - 1;
}

double Kg(std::uint64_t grams) {
    return static_cast<double>(grams) / 1000;
}

// ---------------------------------------------------------------------------------------------

TEST(KorzuvGen, SameOptionsGiveTheSameBytesAndEveryOptionCounts) {
    // Two hives, twenty days from 1 May 2022, seed 1.
    const TGenOptions base = Options(2, 20, 1, "2022-05-01");
    const std::string text = Generate(base);
    // Generating twice from the same options gives the same bytes.
    EXPECT_EQ(Generate(base), text);

    struct TCase {
        const char* Name;
        void (*Change)(TGenOptions&);
    } cases[] = {
        {"seed", [](TGenOptions& o) { o.Seed = 2; }},
        {"hives", [](TGenOptions& o) { o.Hives = 3; }},
        {"days", [](TGenOptions& o) { o.Days = 21; }},
        {"start", [](TGenOptions& o) { o.StartDay += 1; }},
        {"device name", [](TGenOptions& o) { o.DeviceName = "Na Stráni"; }},
        {"silent", [](TGenOptions& o) { o.SilentHive = 1, o.SilentHours = 5; }},
        {"robbing",
         [](TGenOptions& o) {
             o.RobbingHive = 2, o.RobbingDay = Day("2022-05-10"), o.RobbingKg = 1;
         }},
        {"low stores", [](TGenOptions& o) { o.LowStoresHive = 2; }},
    };
    // Each option changed alone must change the output, and the changed options must still give
    // the same bytes twice.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TGenOptions changed = base;
        c.Change(changed);
        const std::string other = Generate(changed);
        EXPECT_NE(other, text);
        EXPECT_EQ(Generate(changed), other);
    }
}

TEST(KorzuvGen, ALongerRecordBeginsWithTheShorterOne) {
    // Sizing a record for a target relies on this: a day's rows and events never depend on how
    // many days follow.
    const TCheckedRecord shorter = Checked(Generate(Options(2, 10, 3, "2022-06-20")));
    // Same seed and start with 40 days instead of 10; each hive's shorter rows and events must be
    // a prefix of the longer ones.
    const TCheckedRecord longer = Checked(Generate(Options(2, 40, 3, "2022-06-20")));
    ASSERT_EQ(shorter.History.size(), 2u);
    ASSERT_EQ(longer.History.size(), 2u);
    for (std::size_t h = 0; h < 2; ++h) {
        const auto& a = shorter.History[h];
        const auto& b = longer.History[h];
        // The longer record must have strictly more rows, so the prefix check below is not empty
        // on both sides.
        ASSERT_LT(a.D.size(), b.D.size());
        EXPECT_TRUE(std::equal(a.D.begin(), a.D.end(), b.D.begin()));
        ASSERT_LE(a.C.size(), b.C.size());
        EXPECT_TRUE(std::equal(a.C.begin(), a.C.end(), b.C.begin()));
    }
}

TEST(KorzuvGen, OutputKeepsToTheDialectAndTheRowLayout) {
    const std::set<std::string> kinds = {"inspection", "feeding",   "harvest",
                                         "swarm",      "treatment", "battery"};
    struct TCase {
        int Hives, Days;
        std::uint64_t Seed;
        const char* Start;
    } cases[] = {
        {3, 60, 5, "2022-01-01"},  // winter: battery events, gaps
        {2, 45, 11, "2023-05-15"}, // season: work on the hives
        {1, 1, 3, "2024-02-29"},
        {6, 8, 8, "2021-08-01"}, // a hive without a colour
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Start);
        const std::string text = Generate(Options(c.Hives, c.Days, c.Seed, c.Start));
        const TCheckedRecord record = Checked(text);
        // The device's interval is 600 seconds, the same 10-minute step the rows must keep.
        EXPECT_EQ(record.Device.at("interval"), "600");
        EXPECT_FALSE(record.Device.at("name").empty());
        EXPECT_FALSE(record.Device.at("timezone").empty());
        ASSERT_EQ(record.Hives.size(), static_cast<std::size_t>(c.Hives));
        ASSERT_EQ(record.History.size(), record.Hives.size());

        // The first row falls exactly at midnight of the start day and the last before midnight
        // after the last day.
        const std::int64_t start = Day(c.Start) * 86400;
        const std::int64_t end = start + std::int64_t{c.Days} * 86400;
        for (std::size_t h = 0; h < record.Hives.size(); ++h) {
            SCOPED_TRACE("hive " + std::to_string(h + 1));
            // Hive ids run 1, 2, 3 in order, and each history entry belongs to the hive at the
            // same place.
            EXPECT_EQ(record.Hives[h].Id, h + 1);
            EXPECT_FALSE(record.Hives[h].Name.empty());
            const TCheckedEntry& entry = record.History[h];
            EXPECT_EQ(entry.Hive, record.Hives[h].Id);
            ASSERT_EQ(entry.D.size() % 4, 0u);

            const std::vector<TRow> rows = Rows(entry);
            ASSERT_FALSE(rows.empty());
            EXPECT_EQ(rows.front().Time, start);
            EXPECT_LT(rows.back().Time, end);
            // At least 90% of the 144 ten-minute readings a day: 60 days need at least 7776 rows.
            EXPECT_GE(rows.size(), static_cast<std::size_t>(c.Days * 144 * 9 / 10));
            std::size_t regular = 0, missing = 0;
            for (std::size_t i = 0; i < rows.size(); ++i) {
                const TRow& r = rows[i];
                if (i > 0) {
                    const std::int64_t step = r.Time - rows[i - 1].Time;
                    ASSERT_GT(step, 0) << "row " << i;
                    // Steps are whole multiples of 600 seconds, so a gap leaves out readings
                    // rather than shifting them.
                    EXPECT_EQ(step % 600, 0) << "row " << i;
                    regular += step == 600;
                }
                // Weight 5..150 kg, temperature -35..+45 C, humidity 10..100 %, or not measured.
                EXPECT_TRUE(r.Weight == Missing || (r.Weight >= 5000 && r.Weight <= 150000))
                    << r.Weight;
                // Temperature is stored in tenths of a degree plus 1000 (as decoded below), so 650
                // is -35.0 C and 1450 is +45.0 C; humidity is in tenths of a percent.
                EXPECT_TRUE(r.Temp == Missing || (r.Temp >= 650 && r.Temp <= 1450)) << r.Temp;
                EXPECT_TRUE(r.Humidity == Missing || (r.Humidity >= 100 && r.Humidity <= 1000))
                    << r.Humidity;
                for (const auto value : {r.Weight, r.Temp, r.Humidity})
                    missing += value == Missing ? 1u : 0u;
            }
            // At least 95% of the steps are exactly 600 seconds.
            EXPECT_GE(regular * 100, (rows.size() - 1) * 95);
            // Missing values, counted singly across the three measurements, number at most 3 for
            // every 100 rows.
            EXPECT_LE(missing * 100, rows.size() * 3);

            // Events are in time order, at or after the start, and before the end.
            std::int64_t previous = start;
            for (const TEvent& e : Events(entry)) {
                EXPECT_TRUE(kinds.count(e.Kind)) << e.Kind;
                EXPECT_FALSE(e.Text.empty());
                EXPECT_GE(e.Time, previous);
                EXPECT_LT(e.Time, end);
                previous = e.Time;
            }
        }
    }
}

TEST(KorzuvGen, MeasurementsFollowTheDayAndTheSeason) {
    // One hive over the whole of 2022, to compare months.
    const TCheckedRecord record = Checked(Generate(Options(1, 365, 21, "2022-01-01")));
    const std::vector<TRow> rows = Rows(record.History.at(0));

    std::map<int, std::pair<double, int>> tempByMonth, rhByMonth;
    double afternoon = 0, night = 0;
    int afternoonCount = 0, nightCount = 0;
    for (const TRow& r : rows) {
        if (r.Temp == Missing || r.Humidity == Missing)
            continue;
        const int month = Month(r.Time);
        const double temp = (static_cast<double>(r.Temp) - 1000) / 10;
        tempByMonth[month].first += temp;
        tempByMonth[month].second++;
        rhByMonth[month].first += static_cast<double>(r.Humidity) / 10;
        rhByMonth[month].second++;
        // The hour of day in UTC, from the seconds within the day.
        const int hour = static_cast<int>(r.Time % 86400 / 3600);
        // Summer months only: 12:00 to 14:00 for the afternoon, 02:00 to 04:00 for the night.
        if (month >= 6 && month <= 8 && hour >= 12 && hour < 14) {
            afternoon += temp;
            ++afternoonCount;
        }
        if (month >= 6 && month <= 8 && hour >= 2 && hour < 4) {
            night += temp;
            ++nightCount;
        }
    }
    const auto mean = [](const std::pair<double, int>& p) { return p.first / p.second; };
    // January averages between -8 and 4 degrees and July between 15 and 25, with April in between;
    // January's humidity is higher than July's.
    EXPECT_GT(mean(tempByMonth[1]), -8.0);
    EXPECT_LT(mean(tempByMonth[1]), 4.0);
    EXPECT_GT(mean(tempByMonth[7]), 15.0);
    EXPECT_LT(mean(tempByMonth[7]), 25.0);
    EXPECT_LT(mean(tempByMonth[1]), mean(tempByMonth[4]));
    EXPECT_LT(mean(tempByMonth[4]), mean(tempByMonth[7]));
    EXPECT_GT(mean(rhByMonth[1]), mean(rhByMonth[7]));
    // Summer afternoons are more than 5 degrees warmer than summer nights on average.
    EXPECT_GT(afternoon / afternoonCount - night / nightCount, 5.0);

    // The cluster eats its stores through the winter.
    const auto weightAt = [&](const char* date) {
        // The weight of the last row at or before midnight opening the given day.
        return Kg(rows.at(RowAtOrBefore(rows, Day(date) * 86400)).Weight);
    };
    // Loss between 2 January and 31 March, which must be more than 2 and less than 15 kg.
    const double winterUse = weightAt("2022-01-02") - weightAt("2022-03-31");
    EXPECT_GT(winterUse, 2.0);
    EXPECT_LT(winterUse, 15.0);

    // In the season the bees evaporate the day's nectar at night: the hive is lighter at dawn
    // than the evening before on most nights.
    int lighter = 0, nights = 0;
    for (std::int64_t day = Day("2022-06-01"); day < Day("2022-07-15"); ++day) {
        const TRow& evening = rows.at(RowAtOrBefore(rows, day * 86400 + 20 * 3600));
        // 27 hours after midnight is 03:00 on the next day; the evening reading is taken at 20:00.
        const TRow& dawn = rows.at(RowAtOrBefore(rows, day * 86400 + 27 * 3600));
        if (evening.Weight == Missing || dawn.Weight == Missing)
            continue;
        ++nights;
        lighter += dawn.Weight < evening.Weight;
    }
    // At least 8 nights in 10 of those with both readings end lighter.
    EXPECT_GE(lighter * 10, nights * 8);
}

TEST(KorzuvGen, SwarmsHarvestsAndInspectionsShowInTheWeight) {
    const TCheckedRecord record =
        Checked(Generate(Options(3, 365, 4, "2022-01-01", /*swarmRate=*/1.0)));
    for (const TCheckedEntry& entry : record.History) {
        SCOPED_TRACE("hive " + std::to_string(entry.Hive));
        const std::vector<TRow> rows = Rows(entry);
        int swarms = 0, harvests = 0, lastHarvests = 0, inspections = 0;
        for (const TEvent& e : Events(entry)) {
            SCOPED_TRACE(e.Text);
            const std::size_t before = RowAtOrBefore(rows, e.Time);
            // Six rows after the event must exist, as inspections read the weight six readings
            // (one hour) later.
            ASSERT_LT(before + 6, rows.size());
            const double start = Kg(rows[before].Weight);
            double lowest = start;
            // The lowest valid weight over the two readings after the event, starting from the
            // weight just before it.
            for (std::size_t i = before + 1; i <= before + 2; ++i)
                if (rows[i].Weight != Missing)
                    lowest = std::min(lowest, Kg(rows[i].Weight));
            if (e.Kind == "swarm") {
                ++swarms;
                EXPECT_TRUE(Month(e.Time) == 5 || Month(e.Time) == 6);
                // 1.5-3 kg within two readings, give or take the foragers' coming and going.
                EXPECT_GE(start - lowest, 1.3);
                EXPECT_LE(start - lowest, 3.3);
            } else if (e.Kind == "harvest") {
                ++harvests;
                lastHarvests += e.Text.find("medníky odebrány") != std::string::npos;
                EXPECT_GE(Month(e.Time), 5);
                EXPECT_LE(Month(e.Time), 8);
                // A harvest takes at least 3 kg by the very next reading.
                EXPECT_GE(start - Kg(rows[before + 1].Weight), 3.0);
            } else if (e.Kind == "inspection") {
                ++inspections;
                const double after = Kg(rows[before + 6].Weight);
                // An inspection shows a dip of at least 0.2 kg.
                EXPECT_GE(start - lowest, 0.2);
                if (e.Text.find("medník") != std::string::npos) {
                    EXPECT_GE(after - start, 3.0); // a super went on
                    EXPECT_LE(after - start, 5.0);
                } else {
                    EXPECT_LT(std::abs(after - start), 0.6); // the dip returns
                }
            }
        }
        // One swarm, at least one harvest, exactly one last harvest (the supers taken off) and at
        // least eight inspections a hive.
        EXPECT_EQ(swarms, 1);
        EXPECT_GE(harvests, 1);
        EXPECT_EQ(lastHarvests, 1);
        EXPECT_GE(inspections, 8);
    }

    const TCheckedRecord calm =
        Checked(Generate(Options(3, 365, 4, "2022-01-01", /*swarmRate=*/0.0)));
    for (const TCheckedEntry& entry : calm.History)
        for (const TEvent& e : Events(entry))
            EXPECT_NE(e.Kind, "swarm") << e.Text;
}

// The number after the first "%" conversion's place in an event text, e.g. 12.4 in
// "Vytočeno 12.4 kg medu".
double NumberIn(const std::string& text) {
    const auto at = text.find_first_of("0123456789");
    // stod reads from the first digit and stops where the number ends; -1 when the text has no
    // digit.
    return at == std::string::npos ? -1 : std::stod(text.substr(at));
}

TEST(KorzuvGen, TheTruthIsWhatTheEventsSayAndTheWeightShows) {
    // 800 days from 2022 take in two seasons, so each hive has two last harvests and at least four
    // flows.
    const TGenOptions options = Options(3, 800, 6, "2022-01-01", /*swarmRate=*/1.0);
    const TGenPlan plan = PlanRecord(options);
    std::string text;
    TGenOutput out(text);
    std::vector<std::vector<TGenHappening>> truth;
    WriteRecord(options, plan, out, {}, &truth);
    // Collecting the truth must leave the record's bytes as they are without it.
    EXPECT_EQ(text, Generate(options)) << "the truth does not change the record";
    const TCheckedRecord record = Checked(text);
    ASSERT_EQ(truth.size(), 3u);
    for (const TCheckedEntry& entry : record.History) {
        SCOPED_TRACE("hive " + std::to_string(entry.Hive));
        const std::vector<TRow> rows = Rows(entry);
        // The beekeeper's and the swarms' happenings, which have their events; the flows apart.
        std::vector<TGenHappening> happenings, flows;
        // Truth is indexed by hive id less one, as ids run from 1.
        for (const TGenHappening& h : truth[static_cast<std::size_t>(entry.Hive) - 1]) {
            // Flows and the end-of-record Stores have no events; the rest are matched to events in
            // order below.
            if (h.Kind == TGenHappening::TKind::Flow)
                flows.push_back(h);
            else if (h.Kind != TGenHappening::TKind::Stores)
                happenings.push_back(h);
        }
        std::size_t next = 0;
        int finals = 0;
        // Only harvests, swarms and feedings have truth; the remaining events are skipped.
        for (const TEvent& e : Events(entry)) {
            if (e.Kind != "harvest" && e.Kind != "swarm" && e.Kind != "feeding")
                continue;
            SCOPED_TRACE(e.Text);
            ASSERT_LT(next, happenings.size());
            const TGenHappening& h = happenings[next++];
            EXPECT_EQ(h.Time, e.Time);
            const std::size_t before = RowAtOrBefore(rows, e.Time);
            if (e.Kind == "harvest") {
                EXPECT_EQ(h.Kind, TGenHappening::TKind::Harvest);
                // Allows for the event text giving the amount to one decimal.
                EXPECT_NEAR(h.Honey, NumberIn(e.Text), 0.051);
                EXPECT_EQ(h.Final, e.Text.find("medníky odebrány") != std::string::npos);
                finals += h.Final;
                if (h.Final) {
                    // The supers stay off: the weight a day later is down by about the mass.
                    const std::size_t later = RowAtOrBefore(rows, e.Time + 600);
                    EXPECT_NEAR(Kg(rows[before].Weight) - Kg(rows[later].Weight), h.Mass, 0.3);
                    EXPECT_GT(h.Mass, h.Honey + 3);
                } else {
                    // A harvest that is not the last takes exactly its honey.
                    EXPECT_DOUBLE_EQ(h.Mass, h.Honey);
                }
            } else if (e.Kind == "swarm") {
                EXPECT_EQ(h.Kind, TGenHappening::TKind::Swarm);
                EXPECT_NEAR(h.Mass, NumberIn(e.Text), 0.051);
            } else {
                EXPECT_EQ(h.Kind, TGenHappening::TKind::Feeding);
                // The number is read from the colon on, so digits before it are not taken.
                EXPECT_NEAR(h.Mass, NumberIn(e.Text.substr(e.Text.find(':'))), 0.051);
            }
        }
        EXPECT_EQ(next, happenings.size());
        // One last harvest in each of the two seasons.
        EXPECT_EQ(finals, 2);

        // Flows: whole days in order, apart by more than the days that do not end one, each
        // as large as listed at least; the weight shows each: its steps of a reading that are
        // not the beekeeper's (under 0.4 kg) add up to about the flow's mass.
        EXPECT_GE(flows.size(), 4u) << "two years have their spring and summer flows";
        for (std::size_t i = 0; i < flows.size(); ++i) {
            const TGenHappening& f = flows[i];
            SCOPED_TRACE("flow from day " + std::to_string(f.Time / 86400));
            EXPECT_EQ(f.Time % 86400, 0);
            EXPECT_EQ(f.End % 86400, 0);
            EXPECT_GE(f.End, f.Time);
            EXPECT_GE(f.Mass, FlowListKg);
            if (i) {
                // Consecutive flows are apart by more than FlowGapDays whole days.
                EXPECT_GT(f.Time - flows[i - 1].End, FlowGapDays * 86400);
            }
            double natural = 0;
            // Sums weight steps from the row after the flow's start to a day after its end,
            // keeping only steps where both readings were measured and the step is under 0.4 kg,
            // the beekeeper's steps being larger.
            for (std::size_t r = RowAtOrBefore(rows, f.Time) + 1;
                 r < rows.size() && rows[r].Time <= f.End + 86400; ++r) {
                const double step = Kg(rows[r].Weight) - Kg(rows[r - 1].Weight);
                if (rows[r].Weight != NotMeasured && rows[r - 1].Weight != NotMeasured &&
                    std::abs(step) < 0.4)
                    natural += step;
            }
            // Tolerance grows with the flow: a 4 kg flow may show between 2.5 and 5.5 kg.
            EXPECT_NEAR(natural, f.Mass, 0.5 + 0.25 * f.Mass);
        }
    }
}

TEST(KorzuvGen, TheTruthIsWrittenBySeason) {
    // 2023-02-27 .. 2023-03-02: two seasons; a swarm in the first, a final harvest and a
    // feeding in the second.
    const std::int64_t first = Day("2023-02-27");
    // Initialisers in the order kind, time, mass, honey, final, end, base, as the expected text
    // shows: a Stores mass goes out as "stores" and its base as "base".
    const std::vector<std::vector<TGenHappening>> hives = {
        {{TGenHappening::TKind::Swarm, first * 86400 + 3600, 2.25},
         {TGenHappening::TKind::Harvest, (first + 2) * 86400 + 36000, 19.3045, 8.4, true},
         {TGenHappening::TKind::Feeding, (first + 3) * 86400, 6.5},
         {TGenHappening::TKind::Flow, (first + 2) * 86400, 2.5, 0, false, (first + 3) * 86400},
         {TGenHappening::TKind::Robbing, (first + 3) * 86400 + 36000, 3.9996},
         {TGenHappening::TKind::Silent, (first + 3) * 86400 + 72000, 4.0},
         {TGenHappening::TKind::Stores, (first + 4) * 86400 - 600, 12.5, 0, false, 0, 24.25}},
        {{TGenHappening::TKind::LowStores, first * 86400, 4.875}}};
    std::string text;
    TGenOutput out(text);
    // Four days from the first, so the last day written is 2 March.
    WriteTruth(first, 4, hives, out);
    // Masses are written to three decimals (19.3045 gives 19.305, 3.9996 gives 4.000) and silent
    // hours to one. Stores go under "end", robbing, silent and low stores under "attention", and
    // the rest under their season, with empty lists still written; hive 2 has no Stores and so no
    // "end".
    EXPECT_EQ(
        text,
        "{\"format\":1,\"first\":\"2023-02-27\",\"last\":\"2023-03-02\",\"hives\":[\n"
        "{\"id\":1,\"end\":{\"date\":\"2023-03-02\",\"stores\":12.500,\"base\":24.250},"
        "\"attention\":[\n"
        "  {\"kind\":\"robbing\",\"time\":1677751200,\"date\":\"2023-03-02\",\"mass\":4.000},\n"
        "  {\"kind\":\"silent\",\"time\":1677787200,\"date\":\"2023-03-02\",\"hours\":4.0}],"
        "\"seasons\":[\n"
        "  {\"season\":2022,\"from\":\"2023-02-27\",\"to\":\"2023-02-28\","
        "\"harvests\":[],\"swarms\":[\n"
        "    {\"time\":1677459600,\"date\":\"2023-02-27\",\"mass\":2.250}],"
        "\"feedings\":[],\"flows\":[]},\n"
        "  {\"season\":2023,\"from\":\"2023-03-01\",\"to\":\"2023-03-02\",\"harvests\":[\n"
        "    {\"time\":1677664800,\"date\":\"2023-03-01\",\"mass\":19.305,"
        "\"honey\":8.400,\"final\":true}],\"swarms\":[],\"feedings\":[\n"
        "    {\"time\":1677715200,\"date\":\"2023-03-02\",\"mass\":6.500}],\"flows\":[\n"
        "    {\"time\":1677628800,\"date\":\"2023-03-01\",\"mass\":2.500,"
        "\"end\":\"2023-03-02\"}]}]},\n"
        "{\"id\":2,\"attention\":[\n"
        "  {\"kind\":\"lowStores\",\"time\":1677456000,\"date\":\"2023-02-27\",\"mass\":4.875}],"
        "\"seasons\":[\n"
        "  {\"season\":2022,\"from\":\"2023-02-27\",\"to\":\"2023-02-28\","
        "\"harvests\":[],\"swarms\":[],\"feedings\":[],\"flows\":[]},\n"
        "  {\"season\":2023,\"from\":\"2023-03-01\",\"to\":\"2023-03-02\","
        "\"harvests\":[],\"swarms\":[],\"feedings\":[],\"flows\":[]}]}\n"
        "]}\n");
}

TEST(KorzuvGen, GapsInTheRowsComeOnlyWithAFlatBattery) {
    // Eight hives from January, so that at least one battery runs flat and leaves a gap.
    const TCheckedRecord record = Checked(Generate(Options(8, 75, 2, "2022-01-01")));
    int gaps = 0;
    for (const TCheckedEntry& entry : record.History) {
        SCOPED_TRACE("hive " + std::to_string(entry.Hive));
        const std::vector<TRow> rows = Rows(entry);
        const std::vector<TEvent> events = Events(entry);
        for (std::size_t i = 1; i < rows.size(); ++i) {
            // Any step longer than 600 seconds is a gap.
            if (rows[i].Time - rows[i - 1].Time == 600)
                continue;
            ++gaps;
            // The last battery event before the gap says the battery is low, and the battery
            // is replaced when the rows resume.
            const TEvent* low = nullptr;
            const TEvent* replaced = nullptr;
            for (const TEvent& e : events) {
                if (e.Kind != "battery")
                    continue;
                // low becomes the last battery event up to the row before the gap; replaced is the
                // first one after that, up to the row where readings resume.
                if (e.Time <= rows[i - 1].Time)
                    low = &e;
                else if (!replaced && e.Time <= rows[i].Time)
                    replaced = &e;
            }
            ASSERT_TRUE(low);
            EXPECT_NE(low->Text.find("Slabá baterie"), std::string::npos);
            ASSERT_TRUE(replaced);
            EXPECT_EQ(replaced->Text, "Baterie vyměněna");
        }
    }
    // At least one gap, so that the checks above ran.
    EXPECT_GT(gaps, 0);
}

// A record and its truth, generated together.
struct TWithTruth {
    std::string Text;
    std::vector<std::vector<TGenHappening>> Truth;
};

TWithTruth GenerateWithTruth(const TGenOptions& options) {
    TWithTruth r;
    TGenOutput out(r.Text);
    WriteRecord(options, PlanRecord(options), out, {}, &r.Truth);
    return r;
}

// The happenings of one kind in a hive's truth.
std::vector<TGenHappening> OfKind(const std::vector<TGenHappening>& all,
                                  TGenHappening::TKind kind) {
    std::vector<TGenHappening> out;
    for (const TGenHappening& h : all)
        if (h.Kind == kind)
            out.push_back(h);
    return out;
}

TEST(KorzuvGen, ASilentScaleAndRobbingShowInTheRowsAndTheTruth) {
    // 60 days to 2022-09-29; hive 2's scale silent for the last 30 hours, robbers take 4 kg
    // from hive 3 on 20 September.
    TGenOptions quiet = Options(3, 60, 5, "2022-08-01");
    // The changed options are the quiet ones plus the two attention cases, so comparing with quiet
    // shows only their effect.
    TGenOptions o = quiet;
    o.SilentHive = 2;
    o.SilentHours = 30;
    o.RobbingHive = 3;
    o.RobbingDay = Day("2022-09-20");
    o.RobbingKg = 4;
    const TWithTruth plain = GenerateWithTruth(quiet), cases = GenerateWithTruth(o);
    const TCheckedRecord before = Checked(plain.Text), after = Checked(cases.Text);
    // The Unix time just after the last of the 60 days.
    const std::int64_t end = (Day("2022-08-01") + 60) * 86400;

    // Hive 1 is untouched; hive 2 keeps its rows up to 30 hours before the end.
    EXPECT_EQ(before.History[0].D, after.History[0].D);
    const std::vector<TRow> full = Rows(before.History[1]), silent = Rows(after.History[1]);
    ASSERT_FALSE(silent.empty());
    // The silence begins 30 hours before the end, so the last row left is the reading ten minutes
    // before it.
    EXPECT_EQ(silent.back().Time, end - 30 * 3600 - 600);
    // What hive 2 keeps is a prefix of its full rows, same times and weights.
    EXPECT_TRUE(
        std::equal(silent.begin(), silent.end(), full.begin(), [](const TRow& a, const TRow& b) {
            return a.Time == b.Time && a.Weight == b.Weight;
        }));
    EXPECT_EQ(before.History[1].C, after.History[1].C) << "the beekeeper's events stay";
    const auto silences = OfKind(cases.Truth[1], TGenHappening::TKind::Silent);
    ASSERT_EQ(silences.size(), 1u);
    EXPECT_EQ(silences[0].Time, end - 30 * 3600);
    // The truth gives a silence's length in hours in its mass field.
    EXPECT_DOUBLE_EQ(silences[0].Mass, 30);

    // Hive 3 weighs the same until the robbing and about its mass less at that evening.
    const auto robbings = OfKind(cases.Truth[2], TGenHappening::TKind::Robbing);
    ASSERT_EQ(robbings.size(), 1u);
    EXPECT_EQ(robbings[0].Time / 86400, Day("2022-09-20"));
    EXPECT_NEAR(robbings[0].Mass, 4, 1e-6) << "the hive has honey enough in September";
    const std::vector<TRow> was = Rows(before.History[2]), robbed = Rows(after.History[2]);
    ASSERT_EQ(was.size(), robbed.size());
    // The last row before the robbing's time.
    const std::size_t start = RowAtOrBefore(was, robbings[0].Time - 1);
    for (std::size_t i = 0; i <= start; ++i)
        ASSERT_EQ(was[i].Weight, robbed[i].Weight) << "row " << i;
    // The last reading of 20 September, ten minutes before the next day.
    const std::size_t evening = RowAtOrBefore(was, Day("2022-09-21") * 86400 - 600);
    EXPECT_NEAR(Kg(was[evening].Weight) - Kg(robbed[evening].Weight), 4, 0.1);
    // Each step of it is below the intervention limit: the page sees natural loss.
    for (std::size_t i = start + 1; i < start + 31; ++i) {
        if (robbed[i].Weight != Missing && robbed[i - 1].Weight != Missing) {
            EXPECT_LT(Kg(robbed[i - 1].Weight) - Kg(robbed[i].Weight), 0.4) << "row " << i;
        }
    }

    // Without the options the truth names none of them; every hive has its stores at the end.
    for (const auto& hive : plain.Truth) {
        for (const TGenHappening& h : hive)
            EXPECT_TRUE(h.Kind != TGenHappening::TKind::Silent &&
                        h.Kind != TGenHappening::TKind::Robbing &&
                        h.Kind != TGenHappening::TKind::LowStores);
        // Each hive has one Stores, at the time of the last row, with a base over 15.
        const auto stores = OfKind(hive, TGenHappening::TKind::Stores);
        ASSERT_EQ(stores.size(), 1u);
        EXPECT_EQ(stores[0].Time, end - 600);
        EXPECT_GT(stores[0].Base, 15);
    }
}

TEST(KorzuvGen, LowStoresLeaveTheColonyShortBeforeSpring) {
    // From July 2022 to the end of February 2023; hive 1 on low stores.
    TGenOptions quiet = Options(2, 245, 9, "2022-07-01");
    TGenOptions o = quiet;
    o.LowStoresHive = 1;
    const TWithTruth plain = GenerateWithTruth(quiet), low = GenerateWithTruth(o);
    const auto endStores = [](const std::vector<TGenHappening>& hive) {
        return OfKind(hive, TGenHappening::TKind::Stores).at(0).Mass;
    };
    // The low-stores hive ends under LowStoresKg and more than 5 kg below the same hive without
    // the option.
    EXPECT_LT(endStores(low.Truth[0]), LowStoresKg);
    EXPECT_GT(endStores(plain.Truth[0]), endStores(low.Truth[0]) + 5);
    // A quarter of the syrup: 1.25 to 2 kg a feeding instead of 5 to 8.
    const auto feedings = OfKind(low.Truth[0], TGenHappening::TKind::Feeding);
    // Three feedings, each at most 2 kg, while without the option each is at least 5 kg.
    EXPECT_EQ(feedings.size(), 3u);
    for (const TGenHappening& h : feedings)
        EXPECT_LE(h.Mass, 2.0);
    for (const TGenHappening& h : OfKind(plain.Truth[0], TGenHappening::TKind::Feeding))
        EXPECT_GE(h.Mass, 5.0);
    // Noted once, in the winter.
    const auto noted = OfKind(low.Truth[0], TGenHappening::TKind::LowStores);
    ASSERT_EQ(noted.size(), 1u);
    EXPECT_LT(noted[0].Mass, LowStoresKg);
    // Noted at midnight, not before 1 October.
    EXPECT_GE(noted[0].Time, Day("2022-10-01") * 86400);
    EXPECT_EQ(noted[0].Time % 86400, 0);
    // The other hive is the same as without the option.
    EXPECT_EQ(Checked(plain.Text).History[1].D, Checked(low.Text).History[1].D);
    EXPECT_TRUE(OfKind(low.Truth[1], TGenHappening::TKind::LowStores).empty());
}

TEST(KorzuvGen, AttentionCasesNeedTheirHiveAndALength) {
    TGenOptions o = Options(2, 20, 1, "2022-05-01");
    // Hive 3 in a two-hive record is refused.
    o.RobbingHive = 3;
    o.RobbingKg = 1;
    EXPECT_THROW(PlanRecord(o), EGenError);
    o = Options(2, 20, 1, "2022-05-01");
    o.SilentHive = 1;
    o.SilentHours = 5;
    // A silent scale together with a target size, which leaves the length to the planner, is
    // refused.
    o.TargetSize = 1 << 20;
    EXPECT_THROW(PlanRecord(o), EGenError);
}

// ---------------------------------------------------------------------------------------------
// The independent checker must itself catch what the dialect forbids; each row is also run
// through the indexer, which must agree where the fault is the dialect's.

TEST(RecordCheck, RefusesWhatTheDialectForbids) {
    // The record's fixed beginning; each case's History completes it.
    const std::string head = R"({"device":{"name":"a","sn":"b"},"hives":[{"id":1,"name":"x"}],)";
    struct TCase {
        const char* Name;
        std::string History;
        bool IndexerAccepts; // false: the indexer refuses it too
    } cases[] = {
        {"tab between tokens", "\"history\":[{\"hive\":1,\"d\":[1,2],\t\"c\":[]}]}", false},
        {"blank after a comma", R"("history":[{"hive":1,"d":[1, 2],"c":[]}]})", false},
        {"blank before ]", R"("history":[{"hive":1,"d":[1,2 ],"c":[]}]})", false},
        {"nested array", R"("history":[{"hive":1,"d":[[1]],"c":[]}]})", false},
        {"negative element", R"("history":[{"hive":1,"d":[1,-2],"c":[]}]})", false},
        {"string after a number", R"("history":[{"hive":1,"d":[],"c":[1,"a"]}]})", false},
        {"object after a scalar", R"("history":["a",{"hive":1,"d":[],"c":[]}]})", false},
        {"bare word element", R"("history":[{"hive":1,"d":[true],"c":[]}]})", false},
        {"garbage after the root", R"("history":[]}x)", false},
        {"leading zero element", R"("history":[{"hive":1,"d":[01],"c":[]}]})", true},
        {"trailing comma after an object", R"("history":[{"hive":1,"d":[],"c":[]},]})", true},
        {"doubled comma", R"("history":[{"hive":1,"d":[1,,2],"c":[]}]})", true},
        {"blank after the hive id", R"("history":[{"hive":1 ,"d":[],"c":[]}]})", true},
    };
    // Accepting every path in both callbacks makes the indexer parse all of the text.
    const auto all = [](const TJsonWantsParseStack&) { return true; };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string text = head + c.History;
        TCheckedRecord record;
        // The checker refuses every case, while the indexer accepts exactly the ones marked.
        EXPECT_NE(CheckRecord(text, record), "");
        TStringStream stream(text);
        TJson index;
        EXPECT_EQ(index.Parse(stream, all, all), c.IndexerAccepts);
    }
    TCheckedRecord record;
    // The same head with a well-formed history passes the checker.
    EXPECT_EQ(CheckRecord(head + R"("history":[{"hive":1,"d":[1,2],"c":["a"]}]})", record), "");
}

// ---------------------------------------------------------------------------------------------

// Indexes text as the program does: everything except the "d" and "c" arrays of the history.
void ExpectIndexes(const std::string& text) {
    const TCheckedRecord record = Checked(text);
    const auto objects = [](const TJsonWantsParseStack&) { return true; };
    // Keys are compared with their quotes; false leaves the history's "d" and "c" arrays unparsed,
    // held as raw spans.
    const auto arrays = [](const TJsonWantsParseStack& path) {
        return !(path.Depth == 1 && path.Keys[0] == "\"history\"" &&
                 (path.Keys[1] == "\"d\"" || path.Keys[1] == "\"c\""));
    };
    TStringStream stream(text);
    TJson index;
    ASSERT_TRUE(index.Parse(stream, objects, arrays));
    for (const char* key : {"\"device\"", "\"hives\"", "\"history\""})
        EXPECT_TRUE(index.FindMember(key)) << key;
    TJsonElement* history = index.FindMember("\"history\"");
    ASSERT_TRUE(history);
    const auto& entries = history->Member().Children;
    ASSERT_EQ(entries.size(), record.History.size());
    for (std::size_t h = 0; h < entries.size(); ++h) {
        TJsonElement* hive = entries[h]->FindMember("\"hive\"");
        TJsonElement* d = entries[h]->FindMember("\"d\"");
        ASSERT_TRUE(hive && d);
        // The hive value read from the stream is the id's digits.
        EXPECT_EQ(hive->ReadString(stream), std::to_string(record.History[h].Hive));
        EXPECT_EQ(d->Member().Kind, jkRawArray);
        const TJsonMember& m = d->Member();
        // The raw span of "d" in the text is the same text the checker keeps for it.
        EXPECT_EQ(text.substr(static_cast<std::size_t>(m.ValueStart),
                              static_cast<std::size_t>(m.ValueEnd - m.ValueStart)),
                  record.History[h].DText);
    }
}

TEST(KorzuvGen, GeneratedRecordsIndexWithParse) {
    ExpectIndexes(Generate(Options(3, 5, 9, "2022-05-20")));
    ExpectIndexes(Generate(Options(1, 1, 1, "2022-12-31")));
}

TEST(KorzuvGen, TheFormatPagesExampleIsAValidRecord) {
    // The format page's first json block must be a record that the checker and the indexer both
    // accept.
    std::ifstream file(ZUV_SOURCE_DIR "/docs/record-format.md");
    ASSERT_TRUE(file);
    std::stringstream page;
    page << file.rdbuf();
    const std::string text = page.str();
    const auto open = text.find("```json\n");
    ASSERT_NE(open, std::string::npos);
    const auto close = text.find("```", open + 8);
    ASSERT_NE(close, std::string::npos);
    // 8 skips the opening fence with its newline.
    const std::string example = text.substr(open + 8, close - open - 8);
    ExpectIndexes(example);
    const TCheckedRecord record = Checked(example);
    ASSERT_EQ(record.History.size(), 2u);
    const std::vector<TRow> rows = Rows(record.History[0]);
    ASSERT_EQ(rows.size(), 3u);
    // The example's third row of its first hive has no humidity.
    EXPECT_EQ(rows[2].Humidity, Missing);
}

// ---------------------------------------------------------------------------------------------

TEST(KorzuvGen, TargetSizeGivesTheLargestRecordNotOverIt) {
    struct TCase {
        const char* Size;
        int Hives;    // 0 = chosen
        double Years; // 0 = chosen
    } cases[] = {{"5K", 0, 0}, {"64K", 2, 0}, {"1M", 0, 0}, {"300K", 0, 0.1}, {"40K", 3, 0.02}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Size);
        TGenOptions o;
        o.Seed = 6;
        // The target size, parsed as in the command line; hives and years are left to the planner
        // unless given.
        o.TargetSize = ParseSize(c.Size).value();
        if (c.Hives) {
            o.Hives = c.Hives;
            o.HivesGiven = true;
        }
        if (c.Years > 0) {
            o.Years = c.Years;
            o.YearsGiven = true;
        }
        const TGenPlan plan = PlanRecord(o);
        const std::string text = Generate(o);
        // The planned size is the size written, and it is not over the target.
        EXPECT_EQ(text.size(), plan.Size);
        EXPECT_LE(text.size(), o.TargetSize);
        if (c.Hives) {
            EXPECT_EQ(plan.Hives, c.Hives);
        }
        // When the whole requested period fits, there is no longer record to compare with.
        if (c.Years > 0 && plan.Days == YearsToDays(c.Years))
            continue; // the whole period fits
        if (c.Years > 0) {
            EXPECT_LT(plan.Days, YearsToDays(c.Years));
        }
        // One day more would be over the target.
        TGenOptions longer = Options(plan.Hives, plan.Days + 1, o.Seed, "2022-01-01");
        EXPECT_GT(Generate(longer).size(), o.TargetSize);
    }
}

TEST(KorzuvGen, RecordsStayUnderTheSizeCap) {
    // The cap stands in for the 2 GiB the indexer accepts.
    TGenOptions o;
    // With a small cap the planner keeps under the cap even with a larger target.
    o.SizeCap = 50000;
    o.TargetSize = 1 << 20;
    const TGenPlan plan = PlanRecord(o);
    EXPECT_LE(plan.Size, 50000u);
    EXPECT_LE(Generate(o).size(), 50000u);

    TGenOptions tooLong = Options(2, 30, 1, "2022-01-01");
    tooLong.SizeCap = 100000;
    // Two hives for 30 days do not fit under 100000, and the planner refuses; UINT64_MAX lifts the
    // cap, as the command-line option does.
    EXPECT_THROW(PlanRecord(tooLong), EGenError);
    tooLong.SizeCap = UINT64_MAX; // --allow-over-2g
    EXPECT_NO_THROW(PlanRecord(tooLong));

    // Far over the cap the record is refused before anything is simulated.
    EXPECT_THROW(PlanRecord(Options(100000, YearsToDays(200), 1, "2022-01-01")), EGenError);

    // Close to the cap the size is worked out exactly, and it is the size written.
    TGenOptions tight = Options(1, 2, 1, "2022-01-01");
    tight.SizeCap = 10000;
    const TGenPlan tightPlan = PlanRecord(tight);
    // Near the cap the planned size is exact.
    EXPECT_EQ(Generate(tight).size(), tightPlan.Size);
}

// ---------------------------------------------------------------------------------------------

TEST(GenOptions, Sizes) {
    const std::pair<const char*, std::uint64_t> good[] = {
        {"5K", 5120},         {"100M", 104857600}, {"1G", 1073741824}, {"2G", 2147483648u},
        {"1.5G", 1610612736}, {"123", 123},        {"10KiB", 10240},   {"7mb", 7340032},
    };
    for (const auto& [text, bytes] : good)
        EXPECT_EQ(ParseSize(text), bytes) << text;
    // Empty text, a bare suffix, negatives, unknown suffixes, exponents, zero, two points and
    // blanks are all refused.
    for (const char* bad : {"", "G", "-1K", "5X", "1e3", "0", "1.2.3M", "5 K"})
        EXPECT_FALSE(ParseSize(bad).has_value()) << bad;
}

TEST(GenOptions, CommandLine) {
    const TGenCommandLine line =
        ParseCommandLine({"--hives",         "4",          "--years",      "2.5",
                          "--seed",          "99",         "--start",      "2020-02-29",
                          "--target-size",   "1G",         "--swarm-rate", "0.5",
                          "--device-name",   "Les",        "-o",           "x.korzuv",
                          "--allow-over-2g", "--progress", "--truth",      "x.json",
                          "--silent",        "2:1.5",      "--robbing",    "3:2022-08-20:4.5",
                          "--low-stores",    "1"});
    EXPECT_EQ(line.Options.Hives, 4);
    EXPECT_TRUE(line.Options.HivesGiven);
    EXPECT_DOUBLE_EQ(line.Options.Years, 2.5);
    EXPECT_TRUE(line.Options.YearsGiven);
    EXPECT_EQ(line.Options.Seed, 99u);
    EXPECT_EQ(line.Options.StartDay, DaysFromCivil(2020, 2, 29));
    EXPECT_EQ(line.Options.TargetSize, 1073741824u);
    EXPECT_DOUBLE_EQ(line.Options.SwarmRate, 0.5);
    EXPECT_EQ(line.Options.DeviceName, "Les");
    EXPECT_EQ(line.OutputPath, "x.korzuv");
    // --allow-over-2g lifts the cap entirely; without it the cap is MaxRecordSize.
    EXPECT_EQ(line.Options.SizeCap, UINT64_MAX);
    EXPECT_TRUE(line.Progress);
    EXPECT_EQ(line.TruthPath, "x.json");
    EXPECT_EQ(line.Options.SilentHive, 2);
    EXPECT_DOUBLE_EQ(line.Options.SilentHours, 1.5);
    EXPECT_EQ(line.Options.RobbingHive, 3);
    EXPECT_EQ(line.Options.RobbingDay, DaysFromCivil(2022, 8, 20));
    EXPECT_DOUBLE_EQ(line.Options.RobbingKg, 4.5);
    EXPECT_EQ(line.Options.LowStoresHive, 1);

    const TGenCommandLine plain = ParseCommandLine({});
    EXPECT_FALSE(plain.Options.HivesGiven);
    EXPECT_EQ(plain.Options.SizeCap, MaxRecordSize);
    EXPECT_TRUE(plain.OutputPath.empty());

    const std::vector<std::vector<std::string>> bad = {
        {"--hives"},
        {"--hives", "0"},
        {"--hives", "2x"},
        {"--years", "0"},
        {"--years", "-1"},
        {"--seed", "-3"},
        {"--start", "2023-02-29"},
        {"--start", "23-01-01"},
        {"--target-size", "big"},
        {"--swarm-rate", "1.5"},
        {"-o", ""},
        {"--truth", ""},
        {"--truth"},
        {"--silent", "2"},
        {"--silent", "0:5"},
        {"--silent", "2:0"},
        {"--silent", "2:5:1"},
        {"--robbing", "1:2022-08-20"},
        {"--robbing", "1:2022-02-30:3"},
        {"--robbing", "1:2022-08-20:0"},
        {"--robbing", "x:2022-08-20:3"},
        {"--low-stores", "0"},
        {"--low-stores", "one"},
        {"--verbose"},
    };
    // Every bad list throws EGenError, whether a value is missing, out of range, malformed or the
    // option is unknown.
    for (const auto& args : bad)
        EXPECT_THROW(ParseCommandLine(args), EGenError) << args[0];
}

// ---------------------------------------------------------------------------------------------

struct TRun {
    int Status;
    std::string Out, Err;
};

std::string ReadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream content;
    content << file.rdbuf();
    return content.str();
}

TRun RunProgram(const std::string& args) {
    // Standard error goes to a file in the temporary folder, rewritten by the shell on each run;
    // standard output comes back from RunCommand.
    const std::string err = ::testing::TempDir() + "korzuv-gen.err";
    TRun run;
    run.Out =
        RunCommand(std::string(KORZUV_GEN_PATH) + " " + args + " 2>\"" + err + "\"", &run.Status);
    run.Err = ReadFile(err);
    return run;
}

TEST(KorzuvGenProgram, WritesTheRecordAndNothingElse) {
    TGenOptions o;
    o.Hives = 2;
    o.Years = 0.02;
    o.Seed = 4;
    const std::string expected = Generate(o);

    // No start is given, so the program and Generate both use the default start.
    const TRun plain = RunProgram("--hives 2 --years 0.02 --seed 4");
    EXPECT_EQ(plain.Status, 0);
    EXPECT_EQ(plain.Out, expected);
    EXPECT_EQ(plain.Err, "");

    const TRun progress = RunProgram("--hives 2 --years 0.02 --seed 4 --progress");
    EXPECT_EQ(progress.Status, 0);
    EXPECT_EQ(progress.Out, expected);
    // --progress writes only to standard error; the record on standard output is unchanged.
    EXPECT_NE(progress.Err, "");

    const std::string file = ::testing::TempDir() + "/gen-test.korzuv";
    const TRun toFile = RunProgram("--hives 2 --years 0.02 --seed 4 -o " + file);
    EXPECT_EQ(toFile.Status, 0);
    EXPECT_EQ(toFile.Out, "");
    EXPECT_EQ(ReadFile(file), expected);
    std::remove(file.c_str());

    const std::string truth = ::testing::TempDir() + "/gen-test.json";
    const TRun withTruth = RunProgram("--hives 2 --years 0.02 --seed 4 --truth " + truth);
    EXPECT_EQ(withTruth.Status, 0);
    EXPECT_EQ(withTruth.Out, expected);
    // 0.02 years from the default start gives a truth from 1 to 7 January 2022.
    EXPECT_EQ(
        ReadFile(truth).rfind("{\"format\":1,\"first\":\"2022-01-01\",\"last\":\"2022-01-07\"", 0),
        0u)
        << ReadFile(truth);
    std::remove(truth.c_str());

    const TRun wrong = RunProgram("--hives many");
    // A bad option exits with 2, writes no record and prints a usage text on standard error.
    EXPECT_EQ(wrong.Status, 2);
    EXPECT_EQ(wrong.Out, "");
    EXPECT_NE(wrong.Err.find("usage"), std::string::npos);
}

} // namespace
