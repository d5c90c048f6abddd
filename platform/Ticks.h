// The millisecond tick counter: a monotonic clock in milliseconds, truncated to 32 bits so that
// it wraps as the program's timing code expects.
#pragma once

#include <cstdint>

std::uint32_t GetTickCount();
