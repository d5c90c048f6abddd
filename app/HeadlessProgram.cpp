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
    form.FormCreate();
    if (!form.IgnoredArgument.empty())
        Report("Zuvraview: %s\n", form.IgnoredArgument);
    bool addressShown = false;
    TLoadState reportedState = form.LoadState;
    while (!terminated && !StopRequested) {
        const TLoadState stateBefore = form.LoadState;
        if (timerEnabled) {
            try {
                form.Timer1Timer();
            } catch (const std::exception& e) {
                services.ReportError(e.what());
            }
        }
        // A step that moved the machine on (server started, record loaded) is followed by the
        // next one at once; waiting states (the retry after a failed start) keep the 20 ms pace.
        const bool movedOn =
            form.LoadState != stateBefore && form.LoadState != TLoadState::lsRetryWait;
        if (!addressShown && form.IdHTTPServer1.Active()) {
            std::printf("%s\n", form.ServerAddress().c_str());
            std::fflush(stdout);
            addressShown = true;
        }
        if (form.LoadState != reportedState) {
            reportedState = form.LoadState;
            if (reportedState == TLoadState::lsLoaded)
                Report("Zuvraview: showing %s\n", form.RecordFileName);
            else if (reportedState == TLoadState::lsReloadWait)
                Report("Zuvraview: %s changed; it is loaded again once it keeps still\n",
                       form.RecordFileName);
            else if (reportedState == TLoadState::lsIdle && !form.RecordRefusal.empty())
                Report("%s\n", form.RecordRefusal);
            else if (reportedState == TLoadState::lsIdle)
                Report("Zuvraview: no record could be loaded from %s\n", form.RecordFileName);
        }
        if (!(movedOn && timerEnabled))
            std::this_thread::sleep_for(std::chrono::milliseconds(TForm1::kTimerInterval));
    }
    form.FormClose();
    return 0;
}
