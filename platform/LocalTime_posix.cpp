/*
 * Reads the offset as tm_gmtoff from localtime_r; an unconvertible time gives 0.
 */
#include "platform/LocalTime.h"

#include <ctime>

std::int64_t LocalUtcOffset(std::int64_t unixSeconds) {
    const auto t = static_cast<std::time_t>(unixSeconds);
    std::tm local{};
    return localtime_r(&t, &local) ? local.tm_gmtoff : 0;
}
