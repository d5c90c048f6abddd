// The local time zone: how far the wall clock is ahead of UTC at a given moment.
#pragma once

#include <cstdint>

// Seconds to add to a Unix time to get the local wall-clock time at that moment (daylight
// saving included); 0 when the system cannot tell.
std::int64_t LocalUtcOffset(std::int64_t unixSeconds);
