// ExpectThrowMessage<E>(call, message): the call raises an E whose Message() is message. Any
// other outcome fails the test: no error, an error of another class, or another text.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>

template <class E, class Call> void ExpectThrowMessage(Call&& call, const std::string& message) {
    try {
        std::forward<Call>(call)();
    } catch (const E& e) {
        EXPECT_EQ(message, e.Message());
        return;
    }
    ADD_FAILURE() << "no error raised; expected \"" << message << "\"";
}
