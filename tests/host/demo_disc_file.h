#pragma once
// The demo disc written as an image file, changes that damage it, and the flow-script lines of a run's output.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "authoring/demo_disc.h"
#include "authoring/iso_writer.h"
#include "authoring/wad_writer.h"
#include "formats/gde_scan.h"
#include "formats/wad.h"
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

// The bytes of the disc's file at the path.
inline std::vector<std::uint8_t>& file_of(authoring::DemoDisc& demo, const std::string& path) {
    for (authoring::IsoFile& f : demo.files)
        if (f.path == path) return f.data;
    ADD_FAILURE() << "no " << path;
    static std::vector<std::uint8_t> none;
    return none;
}

// The archive's payload changed and packed again behind a valid CRC.
inline void repack(authoring::DemoDisc& demo, const std::string& archive,
                   const std::function<void(std::vector<std::uint8_t>&)>& change) {
    std::vector<std::uint8_t>& file = file_of(demo, archive);
    WadHeader header;
    std::vector<std::uint8_t> payload;
    ASSERT_TRUE(read_wad_payload({file.data(), file.size()}, header, payload)) << archive;
    change(payload);
    file = authoring::write_wad(header.sections(), payload, header.name);
}

// The first 16 bytes of the archive's asset whose path ends with the name, zeroed.
inline std::function<void(authoring::DemoDisc&)> damage_asset(const std::string& archive, const std::string& name) {
    return [=](authoring::DemoDisc& demo) {
        repack(demo, archive, [&](std::vector<std::uint8_t>& payload) {
            for (const GdeEntry& e : scan_gde_assets({payload.data(), payload.size()})) {
                if (!e.path.ends_with(name)) continue;
                std::fill_n(payload.begin() + (e.data.data - payload.data()), std::min<std::size_t>(16, e.data.size), 0);
                return;
            }
            ADD_FAILURE() << "no " << name << " in " << archive;
        });
    };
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
