#include "platform/LocalTime.h"

#include <ctime>

std::int64_t LocalUtcOffset(std::int64_t unixSeconds) {
    // The local fields read back as if they were UTC differ from the moment by the offset.
    const __time64_t t = unixSeconds;
    std::tm local{};
    if (_localtime64_s(&local, &t) != 0)
        return 0;
    const __time64_t wall = _mkgmtime64(&local);
    return wall == -1 ? 0 : wall - t;
}
