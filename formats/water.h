#pragma once
// The WaterWaves ocean: wave parameters read from a level's BOG section, and
// its tile grid (placed at load, and again every frame by the renderer).
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/bog.h"
#include "formats/byte_span.h"
#include "formats/gde_model.h"

namespace pel {

// The one level whose water is an ocean of moving tiles (exact case).
inline constexpr std::string_view kWaterWavesLevel = "vozadado";
// Classes known only by their id: the one that turns the sky shell, and the
// one whose instances are extra placements of the models their variants name.
inline constexpr std::uint32_t kSkySpinClassId = 0x88A4E775u;
inline constexpr std::uint32_t kExtraPlacementClassId = 0xAFB59A6Fu;

inline constexpr int kWaterGrid = 6;          // tiles per side
inline constexpr float kWaterTileSize = 70.0f;
inline constexpr float kWaterTileScale = 0.7001f;
inline constexpr float kSkySpinRate = 0.016667f;

struct WaterParams {
    std::uint8_t enabled = 0;
    std::int32_t shell_index = -1;  // model that spins; -1 for none
    float spin_rate = 0;            // radians per unit of time
    std::int32_t ocean_index = -1;  // ocean model; -1 for none
    float base_height = 0;
    float amplitude = 0;  // 0 to 100
    float speed = 0;      // magnitude at most 100
};

struct WaterTile {
    Mat4 matrix{};
    bool distant = false;  // drawn with the distant LOD
};

// Decodes the distant-LOD meshes of the model with this asset id (textures
// resolved); false with a message on failure.
using DistantLodDecoder = std::function<bool(std::uint32_t model_id, std::vector<GdeMesh>& meshes, std::string& error)>;

// The WaterWaves setup of a level load, run after the gameplay section was read
// without error. Does nothing unless level_name is kWaterWavesLevel. Never fails:
// problems are appended to warnings, and what was set before them stays set.
void setup_water_waves(std::string_view level_name, ByteSpan bog, const std::vector<LevelClass>& classes,
                       const std::vector<LevelInstance>& instances, std::vector<GdeModel>& models,
                       WaterParams& water, std::uint32_t& placed_instances, std::vector<std::string>& warnings,
                       const DistantLodDecoder& decode_distant_lod);

// The 6 x 6 ocean tiles around the point (only x and z are used) at time t;
// empty when there is no ocean or an input is not finite.
std::vector<WaterTile> build_water_tiles(const WaterParams& water, float x, float y, float z, float t);

}  // namespace pel
