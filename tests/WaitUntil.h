// A bounded wait for what another thread or process makes true, for tests.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

// Polls condition every millisecond until it holds (true), or until limit has passed: then the
// test fails naming what was awaited, and false comes back so that the caller can stop there
// (ASSERT_TRUE(WaitUntil(...))).
inline bool WaitUntil(const std::function<bool()>& condition, const std::string& what,
                      std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= end) {
            ADD_FAILURE() << "timed out waiting for " << what;
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}
