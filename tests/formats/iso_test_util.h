/*
 * Gives a test a directory of its own, named after the running test plus a random number, and
 * writes files of given bytes into it.
 */
#pragma once
// Temporary files for the disc image tests.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace pel::test {

// A fresh directory under the system temp folder, removed with the object.
struct TempDir {
    std::filesystem::path path;
    TempDir() {
        // The test info is null unless a test is running, so a TempDir has to be made inside a
        // test or its fixture.
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        path = std::filesystem::temp_directory_path() /
               ("pel_" + std::string(info->test_suite_name()) + "_" + info->name() + "_" +
                std::to_string(std::random_device{}()));
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
    }
    ~TempDir() {
        std::error_code ec;
        // The error_code form reports failure without throwing, as an exception must not leave a
        // destructor.
        std::filesystem::remove_all(path, ec);
    }
    std::string write(const std::string& name, const std::vector<std::uint8_t>& bytes) const {
        const std::filesystem::path p = path / name;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                 static_cast<std::streamsize>(bytes.size()));
        return p.string();
    }
};

}  // namespace pel::test
