#include "platform/Display.h"

#include <windows.h>

bool DisplayAvailable() {
    // A service's window station is not shown to anyone: a window there would never be seen.
    USEROBJECTFLAGS flags{};
    const HWINSTA station = GetProcessWindowStation();
    if (!station || !GetUserObjectInformationW(station, UOI_FLAGS, &flags, sizeof flags, nullptr))
        return true;
    return (flags.dwFlags & WSF_VISIBLE) != 0;
}
