#pragma once
// The demo disc written as an image file, and the flow-script lines of a run's output.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "authoring/demo_disc.h"
#include "authoring/iso_writer.h"
#include "host_test_support.h"

namespace pel::test {

inline std::string write_demo_disc(const TempFolder& dir) {
    static const authoring::DemoDisc demo = authoring::build_demo_disc();
    const std::vector<std::uint8_t> iso = authoring::write_iso(demo.files, authoring::kDemoVolumeId);
    const std::filesystem::path path = dir / "demo.iso";
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(iso.data()),
                                                static_cast<std::streamsize>(iso.size()));
    return path.string();
}

// The flow header and trace lines of a run, without the start-up and load reports.
inline std::string flow_lines(const std::string& out) {
    std::istringstream in(out);
    std::string lines;
    for (std::string line; std::getline(in, line);)
        if (line.find(": screen=") != std::string::npos || line.rfind("Native frontend flow", 0) == 0) lines += line + "\n";
    return lines;
}

}  // namespace pel::test
