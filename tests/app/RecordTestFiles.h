// Helpers of the application's tests: a temporary folder for record files, the whole content
// of an answer body, and one GET over HTTP (HttpGet.h).
#pragma once

#include "platform/Classes.h"
#include "tests/HttpGet.h"
#include "tests/TempFolder.h"

#include <gtest/gtest.h>

#include <string>

inline std::string ReadAll(TStream& body) {
    std::string text(static_cast<std::size_t>(body.Size()), '\0');
    body.SetPosition(0);
    body.ReadBuffer(text.data(), static_cast<std::int64_t>(text.size()));
    return text;
}
