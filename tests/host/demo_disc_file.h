#pragma once
// The demo disc written as an image file, and the flow-script lines of a run's output.
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "authoring/demo_disc.h"
#include "authoring/iso_writer.h"
#include "host_test_support.h"

namespace pel::test {

// The demo disc, changed first when a change is given.
inline std::string write_demo_disc(const TempFolder& dir, const std::function<void(authoring::DemoDisc&)>& change = {}) {
    static const authoring::DemoDisc base = authoring::build_demo_disc();
    authoring::DemoDisc changed;
    if (change) {
        changed = base;
        change(changed);
    }
    const std::vector<std::uint8_t> iso =
        authoring::write_iso(change ? changed.files : base.files, authoring::kDemoVolumeId);
    const std::filesystem::path path = dir / "demo.iso";
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(iso.data()),
                                                static_cast<std::streamsize>(iso.size()));
    return path.string();
}

inline void remove_file(authoring::DemoDisc& demo, const std::string& path) {
    std::erase_if(demo.files, [&](const authoring::IsoFile& f) { return f.path == path; });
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
