#pragma once
// The host's disc record: the open image and the level loaded now.
#include <string>

#include "formats/iso_image.h"
#include "levels/archive_cache.h"
#include "levels/level_data.h"

namespace pel {

inline constexpr const char* kBootExecutable = "/ZORQ_512.01";

struct GameDisc {
    IsoImage image;
    LevelData level;
    // Unpacked archives: the current level load's, and the run-long shared ones.
    // Every loader takes its payloads from here (see levels/archive_cache.h).
    ArchiveCache archives;

    bool open(const std::string& image_path, std::string* error = nullptr);
    // Replaces the level whole on success; on failure the previous level stays.
    bool load_level(const std::string& wad_path, std::string* error = nullptr);
};

}  // namespace pel
