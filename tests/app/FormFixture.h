// A window logic stepped tick by tick with a clock, a timer, a dialog and a browser that the test
// controls, and settings in a temporary home.
#pragma once

#include "app/UnitMain.h"
#include "platform/Paths.h"
#include "tests/TempFolder.h"
#include "tests/system/TestSystem.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

const char* const kRecord = R"({"device":{"name":"Scale"},"hives":[{"id":1,"name":"A"}]})";
// The demonstration record under the documents folder, as each system writes its paths.
const std::string kDemoRecord =
    kPathDelim == '\\' ? "KOR\\Zuvraview\\Demo.korzuv" : "KOR/Zuvraview/Demo.korzuv";

class FormFixture : public ::testing::Test {
protected:
    FormFixture() {
        IsolateUserSettings(Home.PathOf(""));
        Services.TickCount = [this] { return Now; };
        Services.SetTimerEnabled = [this](bool enabled) { TimerEnabled = enabled; };
        Services.ExecuteOpenDialog = [this](const std::string& title, const std::string& filter,
                                            std::string& fileName) {
            DialogTitle = title;
            DialogFilter = filter;
            if (Choices.empty())
                return false;
            fileName = Choices.front();
            Choices.pop_front();
            return !fileName.empty();
        };
        Services.OpenBrowser = [this](const std::string& address, const std::string&) {
            Opened.push_back(address);
        };
        Services.Terminate = [this] { Terminated = true; };
        Services.ShowErrorBox = [this](const std::string& text, const std::string& caption) {
            Errors.push_back(caption + ": " + text);
        };
        Services.ReportError = [this](const std::string& text) { Reports.push_back(text); };
    }

    std::unique_ptr<TForm1> Create(std::vector<std::string> args = {}) {
        auto form = std::make_unique<TForm1>(Services, Home.PathOf("bin/"), std::move(args));
        form->FormCreate();
        return form;
    }

    // One timer tick, 20 ms after the last.
    void Tick(TForm1& form) {
        Now += TForm1::kTimerInterval;
        form.Timer1Timer();
    }

    // Ticks until the timer stops (at most a given number of ticks).
    void RunToIdle(TForm1& form, int maxTicks = 10) {
        for (int i = 0; i < maxTicks && TimerEnabled; ++i)
            Tick(form);
    }

    // Records every event of form as a line in Events, in the order fired: "started ADDRESS",
    // "changed FILE", "loaded FILE", "refused FILE", "no record FILE" (loads of a changed file
    // with " again"); Finished keeps what each OnLoadFinished told.
    void Listen(TForm1& form) {
        form.OnServerStarted = [this](const std::string& address) {
            Events.push_back("started " + address);
        };
        form.OnRecordChanged = [this](const std::string& fileName) {
            Events.push_back("changed " + fileName);
        };
        form.OnLoadFinished = [this](const TLoadFinished& finished) {
            static constexpr const char* kOutcomes[] = {"loaded ", "refused ", "no record "};
            Events.push_back(kOutcomes[static_cast<int>(finished.Outcome)] + finished.FileName +
                             (finished.Reload ? " again" : ""));
            Finished.push_back(finished);
        };
    }

    std::string LastFile() {
        TSettingsStore store;
        store.AppName = "Zuvraview";
        store.SetRegistryPath("Software/KOR s.r.o./");
        return store.ReadSetting("Settings", "LastFile", "");
    }

    TempFolder Home;
    TFormServices Services;
    std::uint32_t Now = 0xFFFFFFFFu - 1000; // the tick counter wraps during the tests
    bool TimerEnabled = false;
    bool Terminated = false;
    std::deque<std::string> Choices; // answers of the open dialog; "" = cancel
    std::string DialogTitle, DialogFilter;
    std::vector<std::string> Opened, Errors, Reports, Events;
    std::vector<TLoadFinished> Finished;
};
