// Trigger volumes and curves on arbitrary bytes, and the point test on what they read.
#include <cstddef>
#include <cstdint>

#include "formats/bog_curves.h"
#include "formats/bog_triggers.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const pel::ByteSpan in{data, size};
    std::vector<pel::LevelArea> areas;
    std::string error;
    if (pel::read_bog_triggers(in, areas, &error))
        for (const pel::LevelArea& a : areas) {
            (void)a.contains(a.matrix[12], a.matrix[13], a.matrix[14]);
            (void)a.contains(0, 0, 0);
        }
    std::vector<pel::LevelPath> paths;
    if (pel::read_bog_curves(in, paths, &error))
        for (const pel::LevelPath& p : paths)
            if (p.points.size() != p.point_data.size() || p.name.size() > 128) __builtin_trap();
    return 0;
}
