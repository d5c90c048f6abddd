// The window logic's events: each fired once, where it happens, in order, with the outcome of
// the load it tells (the loads of a changed record file are told in StartupTest's reload test).
#include "app/UnitMain.h"

#include "tests/app/FormFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class FormEvents : public FormFixture {};

TEST_F(FormEvents, TheServerStartAndEachLoadAreToldOnceInOrder) {
    const struct {
        const char* name;
        const char* content; // nullptr: no such file
        TLoadOutcome outcome;
        const char* event;
    } cases[] = {
        {"a record", kRecord, TLoadOutcome::loLoaded, "loaded "},
        {"a malformed record", "{\"a\":1,\n \"b\" 2}", TLoadOutcome::loRefused, "refused "},
        {"no such file", nullptr, TLoadOutcome::loNoRecord, "no record "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Events.clear();
        Finished.clear();
        const std::string file =
            c.content ? Home.Write("shown.korzuv", c.content) : Home.PathOf("missing.korzuv");
        auto form = Create();
        form->RecordFileName = file;
        Listen(*form);
        RunToIdle(*form);
        ASSERT_FALSE(TimerEnabled);
        // Ticks after the machine came to rest tell nothing more.
        Tick(*form);
        Tick(*form);
        const std::string address =
            "http://localhost:" + std::to_string(form->IdHTTPServer1.Bindings[0].Port);
        EXPECT_EQ(Events, (std::vector<std::string>{"started " + address, c.event + file}));
        ASSERT_EQ(Finished.size(), 1u);
        const TLoadFinished& finished = Finished[0];
        EXPECT_EQ(finished.Outcome, c.outcome);
        EXPECT_FALSE(finished.Reload);
        EXPECT_EQ(finished.Refusal, form->RecordRefusal);
        EXPECT_EQ(finished.Refusal.empty(), c.outcome != TLoadOutcome::loRefused);
        EXPECT_EQ(finished.ParseRefusal.has_value(), c.outcome == TLoadOutcome::loRefused);
        if (finished.ParseRefusal) {
            EXPECT_EQ(finished.ParseRefusal->Line, 2);
            EXPECT_EQ(finished.ParseRefusal->Column, 6);
            EXPECT_EQ(finished.Refusal.rfind(file + ":2:6: ", 0), 0u) << finished.Refusal;
        }
    }
}

// Each choice of record is one more load told, the server's start is not told again, and a
// cancelled choice tells nothing.
TEST_F(FormEvents, EveryChoiceOfRecordIsToldOnce) {
    const std::string first = Home.Write("first.korzuv", kRecord);
    const std::string broken = Home.Write("broken.korzuv", "{\t}");
    auto form = Create({first});
    Listen(*form);
    RunToIdle(*form);
    const std::string started = Events.at(0);
    EXPECT_EQ(started.rfind("started http://localhost:", 0), 0u);

    Choices = {"", broken, first};
    form->BitBtn1Click();
    form->BitBtn1Click();
    RunToIdle(*form);
    form->MenuItemTrayOpenClick();
    RunToIdle(*form);
    EXPECT_EQ(Events, (std::vector<std::string>{started, "loaded " + first, "refused " + broken,
                                                "loaded " + first}));
}

} // namespace
