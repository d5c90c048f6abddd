// What the window logic needs from its surroundings. The Qt shell provides these with its
// timer, file dialog and desktop services; the headless program with its own loop; tests with
// recorders and a clock they move by hand.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

struct TFormServices {
    // The millisecond tick counter (GetTickCount).
    std::function<std::uint32_t()> TickCount;
    // Switches the 20 ms timer that drives Timer1Timer on or off.
    std::function<void(bool enabled)> SetTimerEnabled;
    // Switches the timer on from any thread: the GUI thread does it as soon as it can.
    std::function<void()> WakeTimer;
    // Shows the open-file dialog with this title and filter ("Text (*.ext)|*.ext"); false when
    // the user cancels, otherwise fileName is the chosen file.
    std::function<bool(const std::string& title, const std::string& filter, std::string& fileName)>
        ExecuteOpenDialog;
    // Opens address in the user's browser, with folder as the working folder; the outcome is
    // not examined.
    std::function<void(const std::string& address, const std::string& folder)> OpenBrowser;
    // Asks the application to end its event loop.
    std::function<void()> Terminate;
    // Shows a message box with an error icon and an OK button.
    std::function<void(const std::string& text, const std::string& caption)> ShowErrorBox;
    // The application's standard error report: the error's text under the application's title
    // (a message box on a desktop, a line on standard error without one); the program goes on.
    std::function<void(const std::string& text)> ReportError;
};

// services, with every function it leaves empty taken from defaults: a front-end's own services
// with a test's replacements laid over them.
inline TFormServices WithDefaults(TFormServices services, TFormServices defaults) {
    auto fill = [](auto& function, auto& fallback) {
        if (!function)
            function = std::move(fallback);
    };
    fill(services.TickCount, defaults.TickCount);
    fill(services.SetTimerEnabled, defaults.SetTimerEnabled);
    fill(services.WakeTimer, defaults.WakeTimer);
    fill(services.ExecuteOpenDialog, defaults.ExecuteOpenDialog);
    fill(services.OpenBrowser, defaults.OpenBrowser);
    fill(services.Terminate, defaults.Terminate);
    fill(services.ShowErrorBox, defaults.ShowErrorBox);
    fill(services.ReportError, defaults.ReportError);
    return services;
}
