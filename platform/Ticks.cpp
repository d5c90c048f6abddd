/*
 * Tests elapsed time on a wrapping 32-bit millisecond counter.
 */
#include "platform/Ticks.h"

bool TicksElapsed(std::uint32_t start, std::uint32_t interval, std::uint32_t now) {
    constexpr std::uint32_t half = 2147483648u;
    if (now >= start)
        return now - start > interval;
    // Example: start 0xFFFFFF00, now 0x100 gives 512 elapsed.
    if (start >= half && now < half)
        return (now + half) - (start - half) > interval;
    return true; // the clock went back
}
