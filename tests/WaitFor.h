// Waiting in a test for what another thread does, never for ever: the wait ends when the
// condition holds or when its time is up, and the caller fails on the latter.
//
//   ASSERT_TRUE(WaitFor([&] { return answering.load(); })) << "no request reached the handler";
#pragma once

#include <chrono>
#include <thread>

// Checks done every few milliseconds until it holds (true) or timeout has passed (false).
template <typename TCondition>
bool WaitFor(TCondition done, std::chrono::milliseconds timeout = std::chrono::seconds(30)) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}
