// A diagnostic message sink for the platform layer.
//
// The platform layer reports conditions that are not errors but are worth knowing when
// something behaves unexpectedly (a special folder that could not be found, for example).
// By default the messages go nowhere; a program or a test installs a hook to collect them.
#pragma once

#include <functional>
#include <string>

using TPlatformTraceHook = std::function<void(const std::string& message)>;

// Installs hook as the receiver of trace messages (an empty hook switches tracing off) and
// returns the previous one.
TPlatformTraceHook SetPlatformTraceHook(TPlatformTraceHook hook);

// Passes message to the installed hook, if any. Safe to call from any thread.
void PlatformTrace(const std::string& message);
