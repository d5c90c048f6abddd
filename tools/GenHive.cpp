#include "tools/GenHive.h"

#include "tools/GenCalendar.h"
#include "tools/GenOutput.h"
#include "tools/GenRandom.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace korzuvgen {

namespace {

// How much more a winter cluster of a hive simulated with low stores eats.
constexpr double LowStoresAppetite = 1.6;
// The robbing lasts this many readings.
constexpr int RobbingSteps = 30;

enum class TAction {
    akInspection,
    akAddSuper,
    akHarvest,
    akFinalHarvest,
    akFeeding,
    akEmergencyFeeding,
    akTreatmentStart,
    akTreatmentEnd,
    akWinterTreatment,
    akSwarm,
    akBatteryLow,
    akBatteryReplaced,
};

struct TScheduled {
    int Step; // step of the day
    TAction Action;
};

// What the beekeeper and the colony will do in one calendar year, drawn on its first day.
struct TYearPlan {
    std::int64_t Year = -1;
    bool Swarm = false;
    int SwarmFrom = 0; // day of year from which the colony is ready to swarm
    bool Swarmed = false;
    int FirstSuper = 0;
    int Harvests[3] = {0, 0, 0}; // days of year; 0 = none
    bool HarvestDone[3] = {false, false, false};
    int FinalHarvest = 0;
    bool FinalDone = false;
    int TreatmentStart = 0; // day index, set after the final harvest
    int TreatmentEnd = 0;
    bool TreatmentStarted = false;
    bool TreatmentEnded = false;
    int Feedings[3] = {0, 0, 0}; // day indexes, set after the final harvest
    double FeedingAmount[3] = {0, 0, 0};
    bool FeedingDone[3] = {false, false, false};
    int WinterTreatment = 0;
    bool WinterTreatmentDone = false;
    int BatteryLow = -1; // day of year, -1 = none this year
    int BatteryDays = 0;
    int BatteryGapSteps = 0;
    int HumidityFault = -1; // day of year, -1 = none
    int HumidityFaultSteps = 0;
    bool SpringCheckDone = false;
};

constexpr const char* InspectionTexts[] = {
    "Prohlídka: matka klade, plod zavíčkovaný",
    "Prohlídka: klidné včelstvo, 8 plástů obsednutých",
    "Prohlídka: vyřezána trubčina",
    "Prohlídka: dostatek zásob, nosí pyl",
    "Prohlídka: matka \"Bára\" značená, klade",
    "Prohlídka: přidány 2 mezistěny",
};

class THiveSim {
public:
    THiveSim(const TGenHiveSetup& setup, const TGenClimate& climate, int outFirstDay, int outDays,
             TGenRowSink& sink, std::vector<TGenHappening>* happenings)
        : Setup_(setup), Climate_(climate), OutFirstDay_(outFirstDay), OutDays_(outDays),
          Sink_(sink), Happenings_(happenings),
          Random_(MixSeed(setup.Seed, 0x48495645u + static_cast<unsigned>(setup.Id))),
          Sensor_(MixSeed(setup.Seed, 0x53454E53u + static_cast<unsigned>(setup.Id))) {
        Tare_ = Random_.Uniform(17, 27);
        SuperTare_ = Random_.Uniform(3.4, 4.6);
        Strength_ = Random_.Uniform(0.65, 1.2);
        Stores_ = Random_.Uniform(15, 21);
        Colony_ = Strength_ * 1.2;
        Foragers_ = 0.2 * Colony_;
        TempOffset10_ = Random_.Int(-4, 4);
        RhOffset10_ = Random_.Int(-25, 25);
        ScaleDrift_ = Random_.Uniform(-0.004, 0.004);
    }

    std::vector<TGenEvent> Run() {
        const int lastDay = std::min(Climate_.DayCount, OutFirstDay_ + OutDays_);
        for (int d = 0; d < lastDay; ++d) {
            PlanDay(d);
            std::size_t next = 0;
            for (int s = 0; s < StepsPerDay; ++s) {
                while (next < Today_.size() && Today_[next].Step == s)
                    Apply(d, s, Today_[next++].Action);
                Step(d, s);
            }
            if (d >= OutFirstDay_) {
                Sink_.OnDayEnd(d - OutFirstDay_);
                DayFood_.push_back(Food_);
                if (Setup_.LowStores)
                    CheckStores(d);
            }
            Food_ = 0;
        }
        if (Happenings_) {
            NoteFlows();
            NoteStores(lastDay);
        }
        std::stable_sort(Events_.begin(), Events_.end(),
                         [](const TGenEvent& a, const TGenEvent& b) { return a.Time < b.Time; });
        if (Happenings_)
            std::stable_sort(
                Happenings_->begin(), Happenings_->end(),
                [](const TGenHappening& a, const TGenHappening& b) { return a.Time < b.Time; });
        return std::move(Events_);
    }

private:
    std::int64_t StepTime(int day, int step) const {
        return (Climate_.FirstDay + day) * 86400 + static_cast<std::int64_t>(step) * StepSeconds;
    }

    std::int64_t GlobalStep(int day, int step) const {
        return static_cast<std::int64_t>(day) * StepsPerDay + step;
    }

    // The step of the day (UTC) at which local solar time reaches the given hour.
    int StepAtSolarHour(double hour) const {
        double utc = std::fmod(hour - Climate_.SolarOffsetHours + 24, 24.0);
        return std::clamp(static_cast<int>(utc * 6), 0, StepsPerDay - 1);
    }

    bool GoodDay(int day, double minTemp) const {
        const auto d = static_cast<std::size_t>(day);
        return !Climate_.Rainy[d] && Climate_.TempMax[d] >= minTemp;
    }

    void NewYear(std::int64_t year) {
        Plan_ = TYearPlan{};
        Plan_.Year = year;
        Plan_.Swarm = Random_.Chance(Setup_.SwarmRate);
        Plan_.SwarmFrom = Random_.Int(128, 165);
        Plan_.FirstSuper = Random_.Int(100, 114);
        Plan_.Harvests[0] = Random_.Int(138, 146);
        Plan_.Harvests[1] = Random_.Chance(0.5) ? Random_.Int(160, 166) : 0;
        Plan_.Harvests[2] = Random_.Int(186, 194);
        Plan_.FinalHarvest = Random_.Int(205, 216);
        Plan_.WinterTreatment = Random_.Int(350, 360);
        if (Random_.Chance(0.45)) {
            Plan_.BatteryLow = Random_.Int(3, 55);
            Plan_.BatteryDays = Random_.Int(2, 10);
            Plan_.BatteryGapSteps = Random_.Chance(0.4) ? Random_.Int(36, 360) : 0;
        }
        if (Random_.Chance(0.15)) {
            Plan_.HumidityFault = Random_.Int(0, 364);
            Plan_.HumidityFaultSteps = Random_.Int(144, 576);
        }
    }

    // Decides what happens today: at most one piece of the beekeeper's work, plus the colony's
    // and the scale's own happenings.
    void PlanDay(int day) {
        Today_.clear();
        const auto di = static_cast<std::size_t>(day);
        const int doy = Climate_.Doy[di];
        const TCivilDate date = CivilFromDays(Climate_.FirstDay + day);
        if (date.Year != Plan_.Year)
            NewYear(date.Year);
        // How far the colony's size and its brood rearing are in their yearly course.
        Season_ = std::exp(-std::pow((doy - 165) / 60.0, 2));
        Brood_ = std::exp(-std::pow((doy - 160) / 58.0, 2));

        if (Plan_.BatteryLow == doy) {
            const int lowStep = Random_.Int(0, StepsPerDay - 1);
            Today_.push_back({lowStep, TAction::akBatteryLow});
            BatteryDay_ = day + Plan_.BatteryDays;
            BatteryStep_ = StepAtSolarHour(Random_.Uniform(9, 16));
            const std::int64_t replace = GlobalStep(BatteryDay_, BatteryStep_);
            GapFrom_ = std::max(replace - Plan_.BatteryGapSteps, GlobalStep(day, lowStep) + 1);
            GapTo_ = replace;
        }
        if (BatteryDay_ == day) {
            Today_.push_back({BatteryStep_, TAction::akBatteryReplaced});
            BatteryDay_ = -1;
        }
        if (Climate_.FirstDay + day == Setup_.RobbingDay && Setup_.RobbingKg > 0) {
            RobbingStep_ = StepAtSolarHour(11);
            RobbingLeft_ = Setup_.RobbingKg;
            Robbed_ = 0;
        }
        if (Plan_.HumidityFault == doy) {
            FaultFrom_ = GlobalStep(day, Random_.Int(0, StepsPerDay - 1));
            FaultTo_ = FaultFrom_ + Plan_.HumidityFaultSteps;
        }

        // The colony swarms on the first warm, dry day once it is ready, late June at the latest.
        bool swarmToday = false;
        if (Plan_.Swarm && !Plan_.Swarmed && doy >= Plan_.SwarmFrom &&
            (GoodDay(day, 19) || doy >= 178)) {
            swarmToday = true;
            Plan_.Swarmed = true;
            Today_.push_back({StepAtSolarHour(Random_.Uniform(10.5, 14.5)), TAction::akSwarm});
        }

        if (!swarmToday)
            PlanWork(day, doy);
        std::stable_sort(Today_.begin(), Today_.end(),
                         [](const TScheduled& a, const TScheduled& b) { return a.Step < b.Step; });
    }

    void PlanWork(int day, int doy) {
        const auto work = [&](TAction action, double fromHour, double toHour) {
            Today_.push_back({StepAtSolarHour(Random_.Uniform(fromHour, toHour)), action});
        };

        if (Supers_ > 0 && !Plan_.FinalDone && doy >= Plan_.FinalHarvest && GoodDay(day, 15)) {
            Plan_.FinalDone = true;
            work(TAction::akFinalHarvest, 9, 13);
            Plan_.TreatmentStart = day + Random_.Int(2, 5);
            Plan_.TreatmentEnd = Plan_.TreatmentStart + Random_.Int(14, 18);
            int feed = day + Random_.Int(5, 9);
            for (int i = 0; i < 3; ++i) {
                Plan_.Feedings[i] = feed;
                Plan_.FeedingAmount[i] = Random_.Int(10, 16) * (Setup_.LowStores ? 0.125 : 0.5);
                feed += Random_.Int(6, 10);
            }
            return;
        }
        for (int i = 0; i < 3; ++i) {
            if (Plan_.Harvests[i] == 0 || Plan_.HarvestDone[i] || doy < Plan_.Harvests[i] ||
                !GoodDay(day, 15))
                continue;
            Plan_.HarvestDone[i] = true;
            if (Supers_ > 0 && SuperHoney_ >= 5) {
                work(TAction::akHarvest, 9, 13);
                return;
            }
        }
        if (Plan_.TreatmentStart != 0 && !Plan_.TreatmentStarted && day >= Plan_.TreatmentStart &&
            GoodDay(day, 12)) {
            Plan_.TreatmentStarted = true;
            work(TAction::akTreatmentStart, 16, 18.5);
            return;
        }
        if (Plan_.TreatmentStarted && !Plan_.TreatmentEnded && day >= Plan_.TreatmentEnd &&
            GoodDay(day, 10)) {
            Plan_.TreatmentEnded = true;
            work(TAction::akTreatmentEnd, 10, 16);
            return;
        }
        for (int i = 0; i < 3; ++i) {
            if (Plan_.Feedings[i] == 0 || Plan_.FeedingDone[i] || day < Plan_.Feedings[i] ||
                Climate_.Rainy[static_cast<std::size_t>(day)])
                continue;
            Plan_.FeedingDone[i] = true;
            PendingFeeding_ = Plan_.FeedingAmount[i];
            work(TAction::akFeeding, 17, 19.5);
            return;
        }
        if (!Plan_.WinterTreatmentDone && doy >= Plan_.WinterTreatment &&
            !Climate_.Rainy[static_cast<std::size_t>(day)]) {
            Plan_.WinterTreatmentDone = true;
            work(TAction::akWinterTreatment, 10, 14);
            return;
        }
        if (!Setup_.LowStores && doy >= 40 && doy <= 120 && Stores_ + SuperHoney_ < 3.5 &&
            day >= NextEmergency_ && GoodDay(day, 8)) {
            NextEmergency_ = day + 14;
            work(TAction::akEmergencyFeeding, 10, 15);
            return;
        }
        const bool wantSuper = doy < 200 && !Plan_.FinalDone &&
                               ((Supers_ == 0 && doy >= Plan_.FirstSuper) ||
                                (Supers_ > 0 && Supers_ < 3 && SuperHoney_ > Supers_ * 9.0));
        const bool inspectionDue = doy >= 85 && doy <= 245 && day >= NextInspection_;
        if ((wantSuper || inspectionDue) && GoodDay(day, 14)) {
            NextInspection_ = day + Random_.Int(7, 13);
            work(wantSuper ? TAction::akAddSuper : TAction::akInspection, 9.5, 15.5);
        }
    }

    // Adds the event; returns its time, or -1 when it lies before the output days.
    std::int64_t AddEvent(int day, int step, bool beforeRow, const char* kind,
                          const std::string& text) {
        if (day < OutFirstDay_)
            return -1;
        // Work and happenings fall between the previous reading and the one that shows them.
        const std::int64_t time =
            StepTime(day, step) - (beforeRow ? Random_.Int(1, StepSeconds - 1) : 0);
        if (time < StepTime(OutFirstDay_, 0))
            return -1;
        std::string raw = std::to_string(time);
        raw += '|';
        raw += kind;
        raw += '|';
        raw += text;
        std::string encoded;
        AppendJsonEscaped(encoded, raw);
        Events_.push_back({time, std::move(encoded)});
        return time;
    }

    // The nectar flows of the output days, from what the colony stored less what it ate each day.
    void NoteFlows() {
        const int days = static_cast<int>(DayFood_.size());
        for (int d = 0; d < days;) {
            if (DayFood_[static_cast<std::size_t>(d)] < FlowDayKg) {
                ++d;
                continue;
            }
            int end = d;
            for (int k = d + 1; k < days && k <= end + FlowGapDays + 1; ++k)
                if (DayFood_[static_cast<std::size_t>(k)] >= FlowDayKg)
                    end = k;
            double mass = 0;
            for (int k = d; k <= end; ++k)
                mass += DayFood_[static_cast<std::size_t>(k)];
            if (mass >= FlowListKg) {
                TGenHappening flow{TGenHappening::TKind::Flow, StepTime(OutFirstDay_ + d, 0), mass};
                flow.End = StepTime(OutFirstDay_ + end, 0);
                Happenings_->push_back(flow);
            }
            d = end + 1;
        }
    }

    // The first missing reading of a scale that fell silent, with the hours it stays silent.
    void NoteSilence(std::int64_t time) {
        SilentNoted_ = true;
        const std::int64_t end = StepTime(std::min(Climate_.DayCount, OutFirstDay_ + OutDays_), 0);
        Note(time, {TGenHappening::TKind::Silent, 0, static_cast<double>(end - time) / 3600});
    }

    // Notes the day whose end first finds the stores below LowStoresKg in a winter (October
    // to March; the stores of summer go into the supers and are no concern).
    void CheckStores(int day) {
        const int month = CivilFromDays(Climate_.FirstDay + day).Month;
        const double stores = Stores_ + SuperHoney_;
        if (month >= 4 && month <= 9)
            StoresLow_ = false;
        else if (stores < LowStoresKg && !StoresLow_) {
            StoresLow_ = true;
            Note(StepTime(day, 0), {TGenHappening::TKind::LowStores, 0, stores});
        }
    }

    // What the hive holds after the record's last reading, and what it weighs without it.
    void NoteStores(int lastDay) {
        TGenHappening end{TGenHappening::TKind::Stores, StepTime(lastDay, 0) - StepSeconds,
                          Stores_ + SuperHoney_};
        end.Base = Tare_ + Supers_ * SuperTare_ + Colony_ + Device_;
        Happenings_->push_back(end);
    }

    // Notes a happening of the event at time (none when the event was not written).
    void Note(std::int64_t time, TGenHappening happening) {
        if (!Happenings_ || time < 0)
            return;
        happening.Time = time;
        Happenings_->push_back(happening);
    }

    static std::string Kilograms(const char* format, double kg) {
        char buffer[128];
        std::snprintf(buffer, sizeof buffer, format, kg);
        return buffer;
    }

    // Takes honey from the brood-box stores first and from the supers when those run out.
    void TakeHoney(double kg) {
        const double fromStores = std::min(kg, std::max(0.0, Stores_ - 0.5));
        Stores_ -= fromStores;
        SuperHoney_ = std::max(0.0, SuperHoney_ - (kg - fromStores));
    }

    void Open(double lift, int steps) {
        Opening_ = -lift;
        OpeningSteps_ = steps;
    }

    void Apply(int day, int step, TAction action) {
        const int doy = Climate_.Doy[static_cast<std::size_t>(day)];
        switch (action) {
        case TAction::akInspection: {
            Open(Random_.Uniform(0.3, 3.5), Random_.Int(1, 4));
            Colony_ -= Random_.Uniform(0, 0.06);
            std::string text;
            if (!Plan_.SpringCheckDone) {
                Plan_.SpringCheckDone = true;
                text = "Jarní prohlídka: včelstvo přezimovalo";
            } else if (Plan_.Swarmed && doy < Plan_.SwarmFrom + 60 && SwarmDay_ > day - 30) {
                text = "Prohlídka: včelstvo po rojení, nová matka se líhne";
            } else if (Plan_.Swarm && !Plan_.Swarmed && doy >= Plan_.SwarmFrom - 12) {
                text = "Prohlídka: nalezeny matečníky";
            } else {
                text = InspectionTexts[Random_.Int(0, static_cast<int>(std::size(InspectionTexts)) -
                                                          1)];
            }
            AddEvent(day, step, true, "inspection", text);
            break;
        }
        case TAction::akAddSuper:
            Plan_.SpringCheckDone = true;
            // The lid comes off first; the super goes on when the hive is closed.
            Open(Random_.Uniform(0.3, 2.0), Random_.Int(1, 3));
            SuperOnClose_ = true;
            AddEvent(day, step, true, "inspection",
                     Supers_ == 0 ? "Prohlídka: přidán medník" : "Prohlídka: přidán další medník");
            break;
        case TAction::akHarvest:
        case TAction::akFinalHarvest: {
            const bool final = action == TAction::akFinalHarvest;
            const double extracted = SuperHoney_ * Random_.Uniform(0.9, 0.97);
            const double left = SuperHoney_ - extracted;
            const std::int64_t time =
                AddEvent(day, step, true, "harvest",
                         Kilograms(final ? "Vytočeno %.1f kg medu, medníky odebrány"
                                         : "Vytočeno %.1f kg medu",
                                   extracted));
            Note(time, {TGenHappening::TKind::Harvest, 0,
                        final ? Supers_ * SuperTare_ + SuperHoney_ : extracted, extracted, final});
            SupersAway_ = Supers_;
            Supers_ = 0;
            SuperHoney_ = 0;
            if (final) {
                SupersAway_ = 0;
            } else {
                // The extracted supers go back on the hive a few hours later, still wet.
                ReturnSteps_ = Random_.Int(12, 24);
                ReturnHoney_ = left;
            }
            break;
        }
        case TAction::akFeeding: {
            const double syrup = PendingFeeding_;
            Stores_ += 0.62 * syrup;
            SyrupWater_ += 0.38 * syrup;
            Note(AddEvent(day, step, true, "feeding",
                          Kilograms("Krmení: %.1f kg cukerného roztoku 3:2", syrup)),
                 {TGenHappening::TKind::Feeding, 0, syrup});
            break;
        }
        case TAction::akEmergencyFeeding:
            Open(Random_.Uniform(0.4, 1.0), 1);
            Stores_ += 2.5;
            Note(AddEvent(day, step, true, "feeding", "Přikrmení: 2.5 kg medocukrového těsta"),
                 {TGenHappening::TKind::Feeding, 0, 2.5});
            break;
        case TAction::akTreatmentStart:
            Open(Random_.Uniform(0.4, 1.2), Random_.Int(1, 2));
            Device_ += 0.35;
            AddEvent(day, step, true, "treatment",
                     "Léčení proti varroáze: kyselina mravenčí (odpařovač)");
            break;
        case TAction::akTreatmentEnd:
            Open(Random_.Uniform(0.4, 1.0), 1);
            Device_ = std::max(0.0, Device_ - 0.35);
            AddEvent(day, step, true, "treatment", "Odpařovač odebrán");
            break;
        case TAction::akWinterTreatment:
            Open(Random_.Uniform(0.5, 0.9), 1);
            Stores_ += 0.05;
            AddEvent(day, step, true, "treatment",
                     "Léčení proti varroáze: kyselina šťavelová pokapem");
            break;
        case TAction::akSwarm: {
            const double mass = Random_.Uniform(1.5, 3.0);
            // Half of the swarms leave within one reading, the rest over two.
            const double first = Random_.Chance(0.5) ? mass : mass * Random_.Uniform(0.55, 0.75);
            SwarmLeft_ = mass - first;
            LoseSwarm(first);
            SwarmDay_ = day;
            SwarmStrength_ = 0.5;
            Note(AddEvent(day, step, true, "swarm", Kilograms("Rojení: úbytek %.1f kg", mass)),
                 {TGenHappening::TKind::Swarm, 0, mass});
            break;
        }
        case TAction::akBatteryLow:
            AddEvent(day, step, false, "battery",
                     Kilograms("Slabá baterie: %.2f V", Random_.Uniform(3.38, 3.46)));
            break;
        case TAction::akBatteryReplaced:
            AddEvent(day, step, false, "battery", "Baterie vyměněna");
            break;
        }
    }

    void LoseSwarm(double mass) {
        // A swarm is mostly bees, each carrying honey from the stores.
        Colony_ = std::max(0.3, Colony_ - 0.7 * mass);
        TakeHoney(0.3 * mass);
    }

    void Step(int day, int step) {
        const auto di = static_cast<std::size_t>(day);
        const std::size_t k = di * StepsPerDay + static_cast<std::size_t>(step);
        const double temp = Climate_.Temp10[k] * 0.1;
        const double fly = Climate_.Fly[k] * (1.0 / 255);

        if (SwarmLeft_ > 0) {
            // The second part of a swarm leaves in the reading after the first.
            if (SwarmPending_) {
                LoseSwarm(SwarmLeft_);
                SwarmLeft_ = 0;
                SwarmPending_ = false;
            } else {
                SwarmPending_ = true;
            }
        }

        // The day's flow figure: what the colony, its stores and the water of its nectar and syrup
        // gained in this step (bees reared, nectar stored, water evaporated, food eaten), the
        // beekeeper's work and the swarms aside.
        const double food = Colony_ + Stores_ + SuperHoney_ + Water_ + SyrupWater_;

        // Colony size follows the season; a swarmed colony rebuilds over a few weeks.
        SwarmStrength_ += (1 - SwarmStrength_) * (1.0 / (StepsPerDay * 25));
        const double strength = Strength_ * SwarmStrength_;
        Colony_ += (strength * (1.1 + 2.9 * Season_) - Colony_) * (1.0 / (StepsPerDay * 10));
        Foragers_ += (0.22 * Colony_ - Foragers_) * (1.0 / (StepsPerDay * 2));

        // Food: a winter cluster uses more the colder it is; brood rearing uses much more.
        const double cluster = (0.022 + 0.0045 * std::max(0.0, 8 - temp)) *
                               (Setup_.LowStores ? LowStoresAppetite : 1.0);
        const double usePerDay = cluster + 0.30 * strength * Brood_;
        TakeHoney(usePerDay / StepsPerDay);

        // Nectar comes in while the foragers fly; about 40 % of it is water that the bees
        // evaporate, mostly over the following night.
        const double nectar = Climate_.Flow[di] * strength * fly * (1.0 / 55);
        const double honey = 0.6 * nectar;
        Water_ += 0.4 * nectar;
        if (Supers_ > 0) {
            SuperHoney_ += 0.8 * honey;
            Stores_ += 0.2 * honey;
            if (Stores_ > 24) {
                SuperHoney_ += Stores_ - 24;
                Stores_ = 24;
            }
        } else {
            Stores_ = std::min(28.0, Stores_ + honey);
        }
        Water_ -= Water_ * (1.0 / 54);
        SyrupWater_ -= SyrupWater_ * (1.0 / (StepsPerDay * 2));
        if (RobbingLeft_ > 0 && step >= RobbingStep_) {
            // Robbers carry the honey off in equal parts over five hours, as long as there is any.
            const double before = Stores_ + SuperHoney_;
            TakeHoney(std::min(RobbingLeft_, Setup_.RobbingKg / RobbingSteps));
            Robbed_ += before - (Stores_ + SuperHoney_);
            RobbingLeft_ -= Setup_.RobbingKg / RobbingSteps;
            if (RobbingLeft_ <= 1e-9) {
                RobbingLeft_ = 0;
                if (day >= OutFirstDay_)
                    Note(StepTime(day, RobbingStep_), {TGenHappening::TKind::Robbing, 0, Robbed_});
            }
        }
        Food_ += Colony_ + Stores_ + SuperHoney_ + Water_ + SyrupWater_ - food;

        // Rain soaks the roof; it dries in a few hours, faster in the sun.
        if (Climate_.Rain[k])
            Roof_ += (0.55 - Roof_) * 0.15;
        else
            Roof_ -= Roof_ * (fly > 0 ? 1.0 / 18 : 1.0 / 60);

        const std::int64_t global = GlobalStep(day, step);
        const std::int64_t time = StepTime(day, step);
        if (day >= OutFirstDay_ && time >= Setup_.SilentFrom && !SilentNoted_)
            NoteSilence(time);
        if (day >= OutFirstDay_ && time < Setup_.SilentFrom &&
            !(global >= GapFrom_ && global < GapTo_))
            Measure(k, global, time, temp, fly);

        // What the beekeeper lifted off goes back on after the readings it showed in.
        if (OpeningSteps_ > 0 && --OpeningSteps_ == 0) {
            Opening_ = 0;
            if (SuperOnClose_) {
                ++Supers_;
                SuperOnClose_ = false;
            }
        }
        if (ReturnSteps_ > 0 && --ReturnSteps_ == 0) {
            Supers_ = SupersAway_;
            SuperHoney_ = ReturnHoney_;
            SupersAway_ = 0;
        }
    }

    // One reading of the scale and its sensors.
    void Measure(std::size_t k, std::int64_t global, std::int64_t time, double temp, double fly) {

        const double kg = Tare_ + Supers_ * SuperTare_ + Stores_ + SuperHoney_ + Colony_ + Water_ +
                          SyrupWater_ + Roof_ + Device_ + Opening_ - Foragers_ * fly +
                          ScaleDrift_ * (temp - 15) + 0.005 * Sensor_.Normal();
        const std::uint64_t bits = Sensor_.Next();
        std::uint32_t weight =
            static_cast<std::uint32_t>(std::max<long>(0, std::lround(kg * 1000)));
        if ((bits >> 20) % 30000 == 0)
            weight = NotMeasured; // a failed load-cell reading
        const int tempJitter = static_cast<int>(bits & 3) == 0   ? -1
                               : static_cast<int>(bits & 3) == 3 ? 1
                                                                 : 0;
        const int temp10 = std::clamp(
            Climate_.Temp10[k] + TempOffset10_ + tempJitter + TemperatureOffset, 0, 2000);
        const int rhJitter = static_cast<int>((bits >> 2) % 7) - 3;
        std::uint32_t humidity = static_cast<std::uint32_t>(
            std::clamp(Climate_.Rh10[k] + RhOffset10_ + rhJitter, 0, 1000));
        if (global >= FaultFrom_ && global < FaultTo_)
            humidity = NotMeasured; // the humidity sensor is out
        Sink_.OnRow(time, weight, static_cast<std::uint32_t>(temp10), humidity);
    }

    const TGenHiveSetup& Setup_;
    const TGenClimate& Climate_;
    int OutFirstDay_;
    int OutDays_;
    TGenRowSink& Sink_;
    std::vector<TGenHappening>* Happenings_;
    TGenRandom Random_; // decisions
    TGenRandom Sensor_; // measurement noise, one draw pattern per step
    std::vector<TGenEvent> Events_;
    std::vector<TScheduled> Today_;
    TYearPlan Plan_;

    // Masses in kilograms.
    double Tare_, SuperTare_, Strength_, Stores_, Colony_, Foragers_;
    double SuperHoney_ = 0, Water_ = 0, SyrupWater_ = 0, Roof_ = 0, Device_ = 0, Opening_ = 0;
    double ScaleDrift_;
    double Season_ = 0, Brood_ = 0;
    int Supers_ = 0;
    int SupersAway_ = 0;
    int ReturnSteps_ = 0;
    double ReturnHoney_ = 0;
    int OpeningSteps_ = 0;
    bool SuperOnClose_ = false;
    double Food_ = 0;             // today's natural change of the colony and its food (see Step)
    std::vector<double> DayFood_; // the same for every output day
    double SwarmStrength_ = 1;
    double SwarmLeft_ = 0;
    bool SwarmPending_ = false;
    int SwarmDay_ = -1000;
    double PendingFeeding_ = 0;
    int NextInspection_ = 0;
    int NextEmergency_ = 0;
    int TempOffset10_, RhOffset10_;
    int BatteryDay_ = -1, BatteryStep_ = 0;
    int RobbingStep_ = 0;
    double RobbingLeft_ = 0, Robbed_ = 0;
    bool SilentNoted_ = false;
    bool StoresLow_ = false;
    std::int64_t GapFrom_ = -1, GapTo_ = -1;
    std::int64_t FaultFrom_ = -1, FaultTo_ = -1;
};

} // namespace

std::vector<TGenEvent> SimulateHive(const TGenHiveSetup& setup, const TGenClimate& climate,
                                    int outFirstDay, int outDays, TGenRowSink& sink,
                                    std::vector<TGenHappening>* happenings) {
    THiveSim sim(setup, climate, outFirstDay, outDays, sink, happenings);
    return sim.Run();
}

} // namespace korzuvgen
