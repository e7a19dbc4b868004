#pragma once
// The flow scripts of tests/host/flow_scripts.txt, which tools/dev.sh coverage runs too.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "host_test_support.h"

namespace pel::test {

struct ListedFlowScript {
    std::string name;
    std::string end_screen;  // of the last trace line
    std::string script;
    std::vector<std::string> options;  // of pel_pc, after the script
};

// A script's fields a line; a line with fewer than three fields leaves its message in error.
inline std::vector<ListedFlowScript> listed_flow_scripts(std::string* error) {
    return listed_records<ListedFlowScript>(
        std::filesystem::path(PEL_SOURCE_DIR) / "tests/host/flow_scripts.txt", "three fields",
        [](std::istringstream& fields, ListedFlowScript& s) {
            if (!(fields >> s.name >> s.end_screen >> s.script)) return false;
            for (std::string option; fields >> option;) s.options.push_back(option);
            return true;
        },
        error);
}

// The script of the named line; a missing name fails the calling test.
inline std::string listed_flow_script(const std::string& name) {
    std::string error;
    for (const ListedFlowScript& s : listed_flow_scripts(&error))
        if (s.name == name) return s.script;
    ADD_FAILURE() << "no flow script named " << name << " " << error;
    return {};
}

}  // namespace pel::test
