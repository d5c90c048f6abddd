/*
 * fflush(nullptr) first flushes every output stream, which std::_Exit would not.
 */
#include "platform/ProcessEnd.h"

#include <cstdio>
#include <cstdlib>

void EndProcessNow(int exitCode) {
    std::fflush(nullptr);
    std::_Exit(exitCode);
}
