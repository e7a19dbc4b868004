#pragma once
// The demo disc written as an image file, and the flow-script lines of a run's output.
#include <gtest/gtest.h>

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

inline std::string write_disc_image(const TempFolder& dir, const std::string& name,
                                    const std::vector<authoring::IsoFile>& files) {
    const std::vector<std::uint8_t> iso = authoring::write_iso(files, authoring::kDemoVolumeId);
    const std::filesystem::path path = dir / name;
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(iso.data()),
                                                static_cast<std::streamsize>(iso.size()));
    return path.string();
}

// The demo disc, changed first when a change is given.
inline std::string write_demo_disc(const TempFolder& dir, const std::function<void(authoring::DemoDisc&)>& change = {}) {
    static const authoring::DemoDisc base = authoring::build_demo_disc();
    if (!change) return write_disc_image(dir, "demo.iso", base.files);
    authoring::DemoDisc changed = base;
    change(changed);
    return write_disc_image(dir, "demo.iso", changed.files);
}

inline void remove_file(authoring::DemoDisc& demo, const std::string& path) {
    std::erase_if(demo.files, [&](const authoring::IsoFile& f) { return f.path == path; });
}

// The demo disc with a copy of level 02 that the level loop cannot number
// ("/WAD/XX.WAD") and a copy of level 03 whose payload is damaged ("/WAD/98.WAD").
inline std::string write_inspector_disc(const TempFolder& dir) {
    authoring::DemoDisc demo = authoring::build_demo_disc();
    std::vector<std::uint8_t> unnumbered, damaged;
    for (const authoring::IsoFile& f : demo.files) {
        if (f.path == "/WAD/02.WAD") unnumbered = f.data;
        if (f.path == "/WAD/03.WAD") damaged = f.data;
    }
    EXPECT_FALSE(unnumbered.empty());
    EXPECT_GT(damaged.size(), 4096u);
    damaged[damaged.size() / 2] ^= 0x5A;
    demo.files.push_back({"/WAD/XX.WAD", unnumbered});
    demo.files.push_back({"/WAD/98.WAD", damaged});
    return write_disc_image(dir, "inspect.iso", demo.files);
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
