/*
 * Runs handler; the what() text of a std::exception goes to report, and others propagate.
 */
#include "shell/FormEvents.h"

#include <exception>

void Guarded(const std::function<void()>& handler, const TErrorReport& report) {
    try {
        handler();
    } catch (const std::exception& e) {
        report(e.what());
    }
}
