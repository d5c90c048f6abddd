// What both front-ends do around the window logic's handlers: errors go to the application's
// error report, and the timer's tick tells the tray when a record was refused.
#pragma once

#include <functional>
#include <string>

class TForm1;
class TKorTrayCore;

// The application's standard error report: a message box captioned with the application's title.
using TErrorReport = std::function<void(const std::string& text)>;

// Runs handler; an error escaping it goes to report, and the program goes on.
void Guarded(const std::function<void()>& handler, const TErrorReport& report);

// One tick of Timer1: a step of the start-up machine, its errors to report. A record the indexer
// refused opens no browser; the tray's balloon says where and why instead, once.
void Timer1Tick(TForm1& logic, TKorTrayCore& tray, const TErrorReport& report);
