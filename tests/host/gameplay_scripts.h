#pragma once
// The gameplay scripts of tests/host/gameplay/scripts.txt, which tools/dev.sh reads too.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "host_test_support.h"

namespace pel::test {

struct LevelScript {
    std::string name;  // of the expected file under tests/host/gameplay/
    std::string level;
    std::string waypoints;
    std::string script;
};

// The expected outputs and the scripts file.
inline const std::filesystem::path kGameplayFolder = std::filesystem::path(PEL_SOURCE_DIR) / "tests/host/gameplay";

// A level's fields a line: exactly four.
inline std::vector<LevelScript> level_scripts(std::string* error) {
    return listed_records<LevelScript>(
        kGameplayFolder / "scripts.txt", "four fields",
        [](std::istringstream& fields, LevelScript& s) {
            std::string extra;
            return (fields >> s.name >> s.level >> s.waypoints >> s.script) && !(fields >> extra);
        },
        error);
}

// The named line; a missing name fails the calling test.
inline LevelScript level_script(const std::string& name) {
    std::string error;
    for (const LevelScript& s : level_scripts(&error))
        if (s.name == name) return s;
    ADD_FAILURE() << "no gameplay script named " << name << " " << error;
    return {};
}

}  // namespace pel::test
