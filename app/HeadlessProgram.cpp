/*
 * Runs the form's logic without a display. Services are built from local flags and standard error,
 * the form is created, and a loop calls Timer1Timer whenever the timer flag is on. Between steps
 * the loop sleeps one timer interval, unless the step started the server or finished a load. The
 * loop ends when Terminate is called or SIGINT or SIGTERM arrives, and FormClose then runs.
 */
#include "app/HeadlessProgram.h"

#include "app/UnitMain.h"
#include "platform/Shell.h"
#include "platform/Ticks.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <thread>

namespace {

// Written only by the signal handler; volatile sig_atomic_t is the type a handler may write.
volatile std::sig_atomic_t StopRequested = 0;

extern "C" void RequestStop(int) {
    StopRequested = 1;
}

void Report(const char* format, const std::string& text) {
    std::fprintf(stderr, format, text.c_str());
    std::fflush(stderr);
}

} // namespace

int RunHeadless(const std::vector<std::string>& args) {
    // Switched on by the request threads too, when they find the record file changed.
    std::atomic<bool> timerEnabled = false;
    bool terminated = false;
    TFormServices services;
    services.TickCount = GetTickCount;
    services.SetTimerEnabled = [&](bool enabled) { timerEnabled = enabled; };
    services.WakeTimer = [&] { timerEnabled = true; };
    services.ExecuteOpenDialog = [](const std::string&, const std::string&, std::string&) {
        return false; // no dialog without a display
    };
    services.OpenBrowser = ShellOpen;
    services.Terminate = [&] { terminated = true; };
    services.ShowErrorBox = [](const std::string& text, const std::string& caption) {
        std::fprintf(stderr, "Zuvraview: %s: %s\n", caption.c_str(), text.c_str());
    };
    services.ReportError = [](const std::string& text) { Report("Zuvraview: %s\n", text); };

    std::signal(SIGINT, RequestStop);
    std::signal(SIGTERM, RequestStop);

    TForm1 form(services, ExecutableFolder(), args);
    // A step that announced something (server started, record loaded) is followed by the next
    // one at once; the others keep the 20 ms pace.
    bool hurry = false;
    form.OnServerStarted = [&](const std::string& address) {
        std::printf("%s\n", address.c_str());
        std::fflush(stdout);
        hurry = true;
    };
    form.OnRecordChanged = [](const std::string& fileName) {
        Report("Zuvraview: %s changed; it is loaded again once it keeps still\n", fileName);
    };
    form.OnLoadFinished = [&](const TLoadFinished& finished) {
        switch (finished.Outcome) {
        case TLoadOutcome::loLoaded:
            Report("Zuvraview: showing %s\n", finished.FileName);
            break;
        case TLoadOutcome::loRefused:
            Report("%s\n", finished.Refusal);
            break;
        case TLoadOutcome::loNoRecord:
            Report("Zuvraview: no record could be loaded from %s\n", finished.FileName);
            break;
        }
        hurry = true;
    };
    form.FormCreate();
    // An argument the form did not use is reported once, after FormCreate has looked at args.
    if (!form.IgnoredArgument.empty())
        Report("Zuvraview: %s\n", form.IgnoredArgument);
    while (!terminated && !StopRequested) {
        // Cleared before each step so that only this step's callbacks can shorten the wait.
        hurry = false;
        if (timerEnabled) {
            // An exception from one step is reported, and the loop goes on with the next tick.
            try {
                form.Timer1Timer();
            } catch (const std::exception& e) {
                services.ReportError(e.what());
            }
        }
        // Sleeps unless hurry was set and the timer is still on; with the timer off no step would
        // run, so the wait is kept.
        if (!(hurry && timerEnabled))
            std::this_thread::sleep_for(std::chrono::milliseconds(TForm1::kTimerInterval));
    }
    form.FormClose();
    return 0;
}
