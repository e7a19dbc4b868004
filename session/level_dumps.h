#pragma once
// Diagnostic dumps of a loaded level, switched on by environment variables.
#include <cstdint>
#include <string>

namespace pel {

struct LevelData;
struct World;
struct Audio;

// PEL_FACES, PEL_CURVE, PEL_FACE_DUMP, PEL_SURFACES, PEL_RAY, PEL_GROUND_MAP, in this order.
void run_level_dumps(const LevelData& level, const World& world);
// PEL_SOUND_PROGRAM; a piece that is not a hexadecimal number throws.
void run_sound_program_dump(Audio& audio);

// Casts of a ground map, computed as its loops would run them; above the limit the map is refused.
inline constexpr std::uint64_t kMaxGroundMapCasts = 1000000;
std::uint64_t ground_map_casts(float x0, float z0, float x1, float z1, float step);

}  // namespace pel
