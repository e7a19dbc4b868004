#pragma once
// The demo disc that pel_mkdisc writes.
#include <cstdint>
#include <string>
#include <vector>

#include "authoring/iso_writer.h"

namespace pel::authoring {

inline constexpr const char* kDemoVolumeId = "PEL_DEMO";

struct DemoDisc {
    std::vector<IsoFile> files;
    // Adds a file, replacing an existing one of the same path.
    void add(std::string path, std::vector<std::uint8_t> data);
};

DemoDisc build_demo_disc();

}  // namespace pel::authoring
