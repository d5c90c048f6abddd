/*
 * Turns each hive's simulated happenings into one JSON document: a header with the first and last
 * covered dates, then for each hive its end-of-record stores, its attention cases and one entry
 * per season the record touches. Nothing is sorted. Each season list scans the hive's whole vector
 * and keeps the happenings of one kind whose time falls in that season's covered days, so the
 * output follows the input's order. Masses go out as kilograms with three decimals, and times as
 * Unix seconds beside their UTC date.
 */
#include "tools/GenTruth.h"

#include "tools/GenCalendar.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace korzuvgen {

namespace {

// The season a day belongs to: the year of its 1 March.
std::int64_t SeasonOf(std::int64_t day) {
    const TCivilDate date = CivilFromDays(day);
    // January and February belong to the previous year's season: 15 Feb 2023 gives 2022, and 1 Mar
    // 2023 gives 2023.
    return date.Month >= 3 ? date.Year : date.Year - 1;
}

void PutDate(std::int64_t day, TGenOutput& out) {
    const TCivilDate date = CivilFromDays(day);
    char text[16];
    // The quotes are part of the text, so the date is written as a ready JSON string such as
    // "2022-03-01".
    std::snprintf(text, sizeof text, "\"%04d-%02d-%02d\"", static_cast<int>(date.Year), date.Month,
                  date.Day);
    out.Put(text);
}

void PutKilograms(double kg, TGenOutput& out) {
    // Rounds to whole grams and hands that to PutFixed with three decimals: 12.3456 kg gives
    // 12346.
    out.PutFixed(std::llround(kg * 1000), 3);
}

// One list of a season: the happenings of the kind within [from, to) (Unix seconds).
void PutList(const char* name, TGenHappening::TKind kind, const std::vector<TGenHappening>& all,
             std::int64_t from, std::int64_t to, TGenOutput& out) {
    out.Put(",\"");
    out.Put(name);
    out.Put("\":[");
    bool first = true;
    for (const TGenHappening& h : all) {
        // The bounds are half-open, so a happening at exactly midnight of 1 March lands in the
        // next season and never in both.
        if (h.Kind != kind || h.Time < from || h.Time >= to)
            continue;
        // Only the first element goes without a leading comma, and each element starts on its own
        // indented line.
        out.Put(first ? "\n    {\"time\":" : ",\n    {\"time\":");
        first = false;
        out.PutUInt(static_cast<std::uint64_t>(h.Time));
        out.Put(",\"date\":");
        // Integer division by 86400 gives the day since 1970 for non-negative times.
        PutDate(h.Time / 86400, out);
        out.Put(",\"mass\":");
        PutKilograms(h.Mass, out);
        if (kind == TGenHappening::TKind::Flow) {
            out.Put(",\"end\":");
            PutDate(h.End / 86400, out);
        }
        if (kind == TGenHappening::TKind::Harvest) {
            out.Put(",\"honey\":");
            PutKilograms(h.Honey, out);
            out.Put(h.Final ? ",\"final\":true" : ",\"final\":false");
        }
        out.Put("}");
    }
    out.Put("]");
}

// What needs a beekeeper's attention that was simulated on a hive, in time order.
void PutAttention(const std::vector<TGenHappening>& all, TGenOutput& out) {
    out.Put(",\"attention\":[");
    bool first = true;
    for (const TGenHappening& h : all) {
        const char* kind = h.Kind == TGenHappening::TKind::Silent      ? "silent"
                           : h.Kind == TGenHappening::TKind::Robbing   ? "robbing"
                           : h.Kind == TGenHappening::TKind::LowStores ? "lowStores"
                                                                       : nullptr;
        // Harvests, swarms, feedings, flows and stores are skipped here; the season lists and
        // PutEnd write them.
        if (!kind)
            continue;
        out.Put(first ? "\n  {\"kind\":\"" : ",\n  {\"kind\":\"");
        first = false;
        out.Put(kind);
        out.Put("\",\"time\":");
        out.PutUInt(static_cast<std::uint64_t>(h.Time));
        out.Put(",\"date\":");
        PutDate(h.Time / 86400, out);
        if (h.Kind == TGenHappening::TKind::Silent) {
            out.Put(",\"hours\":");
            // For silent cases Mass holds hours, written with one decimal: 5.25 becomes 53, shown
            // as 5.3.
            out.PutFixed(std::llround(h.Mass * 10), 1);
        } else {
            out.Put(",\"mass\":");
            PutKilograms(h.Mass, out);
        }
        out.Put("}");
    }
    out.Put("]");
}

// The stores at the record's end and what the hive weighs without them, when known.
void PutEnd(const std::vector<TGenHappening>& all, TGenOutput& out) {
    // Writes an end object for each Stores happening; a hive with none gets no end key.
    for (const TGenHappening& h : all) {
        if (h.Kind != TGenHappening::TKind::Stores)
            continue;
        out.Put(",\"end\":{\"date\":");
        PutDate(h.Time / 86400, out);
        out.Put(",\"stores\":");
        PutKilograms(h.Mass, out);
        out.Put(",\"base\":");
        PutKilograms(h.Base, out);
        out.Put("}");
    }
}

} // namespace

void WriteTruth(std::int64_t firstDay, int days,
                const std::vector<std::vector<TGenHappening>>& hives, TGenOutput& out) {
    // The last day is inclusive: 365 days from 2022-01-01 end on 2022-12-31.
    const std::int64_t lastDay = firstDay + days - 1;
    out.Put("{\"format\":1,\"first\":");
    PutDate(firstDay, out);
    out.Put(",\"last\":");
    PutDate(lastDay, out);
    out.Put(",\"hives\":[");
    for (std::size_t i = 0; i < hives.size(); ++i) {
        out.Put(i ? ",\n{\"id\":" : "\n{\"id\":");
        out.PutUInt(i + 1);
        PutEnd(hives[i], out);
        PutAttention(hives[i], out);
        out.Put(",\"seasons\":[");
        // Visits every season from the one holding the first day to the one holding the last. A
        // record from 2022-01-01 to 2022-12-31 touches seasons 2021 and 2022.
        for (std::int64_t season = SeasonOf(firstDay); season <= SeasonOf(lastDay); ++season) {
            // The season's days that the record covers.
            const std::int64_t from = std::max(firstDay, DaysFromCivil(season, 3, 1));
            // to is exclusive: it is the earlier of the day after the record and the next 1 March,
            // which is why the written "to" date is to - 1.
            const std::int64_t to = std::min(lastDay + 1, DaysFromCivil(season + 1, 3, 1));
            out.Put(season > SeasonOf(firstDay) ? ",\n  {\"season\":" : "\n  {\"season\":");
            out.PutUInt(static_cast<std::uint64_t>(season));
            out.Put(",\"from\":");
            PutDate(from, out);
            out.Put(",\"to\":");
            PutDate(to - 1, out);
            // The day bounds are turned into Unix seconds so that PutList can compare them with
            // happening times directly.
            PutList("harvests", TGenHappening::TKind::Harvest, hives[i], from * 86400, to * 86400,
                    out);
            PutList("swarms", TGenHappening::TKind::Swarm, hives[i], from * 86400, to * 86400, out);
            PutList("feedings", TGenHappening::TKind::Feeding, hives[i], from * 86400, to * 86400,
                    out);
            PutList("flows", TGenHappening::TKind::Flow, hives[i], from * 86400, to * 86400, out);
            out.Put("}");
        }
        out.Put("]}");
    }
    out.Put("\n]}\n");
    // Pushes out the buffered bytes before the caller closes the file.
    out.Flush();
}

} // namespace korzuvgen
