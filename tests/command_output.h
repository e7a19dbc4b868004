#pragma once
// Running the real tools that tests use as oracles.
#include <cstdio>
#include <cstdlib>
#include <string>

namespace pel::test {

// Standard output of a shell command.
inline std::string run_command(const std::string& command) {
    std::string out;
    if (std::FILE* p = popen(command.c_str(), "r")) {
        char buffer[4096];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
        pclose(p);
    }
    return out;
}

// True when `tool` is on the PATH.
inline bool have_tool(const std::string& tool) {
    return std::system(("command -v " + tool + " > /dev/null 2>&1").c_str()) == 0;
}

}  // namespace pel::test
