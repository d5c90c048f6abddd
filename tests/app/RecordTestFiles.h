// Helpers of the application's tests: a temporary folder for record files, removed with the
// test, and the whole content of an answer body.
#pragma once

#include "Classes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

class TempFolder {
public:
    TempFolder() {
        Path_ = std::filesystem::temp_directory_path() /
                ("zuv-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(Path_);
    }
    ~TempFolder() { std::filesystem::remove_all(Path_); }

    std::string Write(const std::string& name, const std::string& content) const {
        const std::string path = (Path_ / name).string();
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }
    std::string PathOf(const std::string& name) const { return (Path_ / name).string(); }

private:
    std::filesystem::path Path_;
};

inline std::string ReadAll(TStream& body) {
    std::string text(static_cast<std::size_t>(body.Size()), '\0');
    body.SetPosition(0);
    body.ReadBuffer(text.data(), static_cast<std::int64_t>(text.size()));
    return text;
}
