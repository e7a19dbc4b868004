#pragma once
// The loaded level: decoded contents, world terrain collision, surface table and load notes.
#include <cstdint>
#include <string>
#include <vector>

#include "formats/byte_span.h"
#include "formats/col.h"
#include "formats/level_wad.h"

namespace pel {

// One surface of the level's "STD " table.
struct StdEntry {
    std::uint32_t surface = 0;
    std::uint32_t value = 0;
    std::uint16_t flags = 0;
};

inline constexpr std::uint16_t kSurfaceMagnetic = 0x4;

struct LevelData {
    std::string wad_path;
    LevelContent content;
    ColModel world_col;
    std::vector<StdEntry> surfaces;
    std::vector<std::string> notes;

    // Appends the entries of the payload's first valid "STD " table; false when it has none.
    bool scan_std_table(ByteSpan payload);
    // First entry with the id; null when the surface has no record (no flags).
    const StdEntry* find_surface(std::uint32_t surface) const;
};

}  // namespace pel
