// The millisecond tick counter: a monotonic clock in milliseconds, truncated to 32 bits so that
// it wraps as the program's timing code expects, and the one test of elapsed time on it.
#pragma once

#ifdef _WIN32
#include <windows.h> // the system's GetTickCount
#else
#include <cstdint>

std::uint32_t GetTickCount();
#endif

#include <cstdint>

// True when more than interval milliseconds have passed from start to now on the 32-bit tick
// counter, across one wrap of the counter; a clock that went back counts as elapsed.
bool TicksElapsed(std::uint32_t start, std::uint32_t interval, std::uint32_t now);
