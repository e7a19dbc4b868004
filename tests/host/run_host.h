#pragma once
// Runs the engine's entry point in the test process and captures what it prints.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/run.h"

namespace pel::test {

struct RunResult {
    int code;
    std::string out, err;
};

inline RunResult run_host(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const int code = host_main(static_cast<int>(argv.size()), argv.data());
    RunResult r{code, testing::internal::GetCapturedStdout(), testing::internal::GetCapturedStderr()};
    return r;
}

}  // namespace pel::test
