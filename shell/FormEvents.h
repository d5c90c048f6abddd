// The error guard both front-ends put around the window logic's handlers: an error escaping a
// handler goes to the application's error report, and the program goes on.
#pragma once

#include <functional>
#include <string>

// The application's standard error report: a message box captioned with the application's title.
using TErrorReport = std::function<void(const std::string& text)>;

// Runs handler; an error escaping it goes to report, and the program goes on.
void Guarded(const std::function<void()>& handler, const TErrorReport& report);
