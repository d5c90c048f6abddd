/*
 * Keeps one hook behind a mutex; PlatformTrace copies it under the lock and calls the copy outside
 * it, so a hook may trace or replace itself without deadlock.
 */
#include "platform/PlatformTrace.h"

#include <mutex>
#include <utility>

namespace {

std::mutex& HookMutex() {
    static std::mutex mutex;
    return mutex;
}

TPlatformTraceHook& Hook() {
    static TPlatformTraceHook hook;
    return hook;
}

} // namespace

TPlatformTraceHook SetPlatformTraceHook(TPlatformTraceHook hook) {
    std::lock_guard<std::mutex> lock(HookMutex());
    return std::exchange(Hook(), std::move(hook));
}

void PlatformTrace(const std::string& message) {
    TPlatformTraceHook hook;
    {
        std::lock_guard<std::mutex> lock(HookMutex());
        hook = Hook();
    }
    if (hook)
        hook(message);
}
