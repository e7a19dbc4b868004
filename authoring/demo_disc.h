#pragma once
// The demo disc that pel_mkdisc writes.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "authoring/iso_writer.h"
#include "authoring/level_wad_writer.h"

namespace pel::authoring {

inline constexpr const char* kDemoVolumeId = "PEL_DEMO";

struct DemoDisc {
    std::vector<IsoFile> files;
    // WAD archives gathered asset by asset; finish() writes them into files.
    struct Archive {
        std::string name;
        LevelSections sections;
    };
    std::map<std::string, Archive> archives;

    // Adds a file, replacing an existing one of the same path.
    void add(std::string path, std::vector<std::uint8_t> data);
    // Appends an asset to a section (0..11) of the archive at path; name_if_new names a new archive.
    void add_asset(const std::string& archive_path, int section, LevelAsset asset, const std::string& name_if_new = "");
    // Writes every gathered archive as a file (replacing a file of the same path).
    void finish();
};

// Every demo file; its archives are already written.
DemoDisc build_demo_disc();

}  // namespace pel::authoring
