/*
 * At level load, one pass over the level's classes adds extra model placements, turns on the sky
 * spin and sets up the ocean, each triggered by a class id. The gameplay data comes from raw
 * offsets in the BOG section, so records are range-checked before use. WaterParams carries the
 * outcome: build_water_tiles later needs nothing but it, a position and a time to lay the grid out
 * again.
 */
#include "formats/water.h"

#include <algorithm>
#include <cmath>

#include "formats/bog_section.h"
#include "formats/name_hash.h"

namespace pel {
namespace {

// Bounds the tile numbers too: 10000000 / 70 is about 142857, which converts to int without
// overflow.
constexpr float kMaxPosition = 10000000.0f;
constexpr float kMaxAmplitude = 100.0f;
constexpr float kMaxSpeed = 100.0f;

// With duplicate ids the first model wins.
int model_index_or_none(const std::vector<GdeModel>& models, std::uint32_t id) {
    for (std::size_t i = 0; i < models.size(); ++i)
        if (models[i].id == id) return static_cast<int>(i);
    return -1;
}

// Bytes of the BOG proper: up to its length word, never past the section.
ByteSpan bog_bounded(ByteSpan bog) {
    return bog.slice(0, std::min<std::uint64_t>(bog_length_word(bog), bog.size));
}

// A class owns a run of instances that starts at first_instance; an empty class or a start past
// the vector gives null.
const LevelInstance* first_instance(const LevelClass& c, const std::vector<LevelInstance>& instances) {
    return c.instance_count != 0 && c.first_instance < instances.size() ? &instances[c.first_instance] : nullptr;
}

void add_extra_placements(ByteSpan body, std::uint64_t row, const LevelClass& c,
                          const std::vector<LevelInstance>& instances, std::vector<GdeModel>& models,
                          std::uint32_t& placed_instances) {
    // Offset of the class's variant rows within the body; 0 means it has none.
    const std::uint64_t variants = body.u32_at(row + 4);
    if (variants == 0) return;
    // The run is cut short where the instance vector ends.
    for (std::uint64_t j = 0; j < c.instance_count && c.first_instance + j < instances.size(); ++j) {
        const LevelInstance& inst = instances[c.first_instance + j];
        // The low 8 bits of the variant choose the row. A row out of range or an unknown model
        // drops this one placement, and the rest go on.
        const std::uint64_t vrow = variants + kBogVariantRowSize * (inst.variant & 0xFF);
        if (!body.has_range(vrow, kBogVariantRowSize)) continue;
        const int model = model_index_or_none(models, body.u32_at(vrow + 4));
        if (model < 0) continue;
        models[model].instances.push_back(inst.transform);
        ++placed_instances;
    }
}

void enable_sky_spin(const std::vector<GdeModel>& models, WaterParams& water) {
    water.enabled = 1;
    int shells = 0;
    // The second model of category "shell" is the one that spins. With fewer than two, shell_index
    // keeps its value, while enabled and spin_rate are set regardless.
    for (std::size_t i = 0; i < models.size(); ++i)
        if (models[i].category == "shell" && ++shells == 2) {
            water.shell_index = static_cast<int>(i);
            break;
        }
    water.spin_rate = kSkySpinRate;
}

// Validates everything and decodes the distant LOD before it changes the model or the water, so
// each early return leaves both as they were.
void set_up_ocean(ByteSpan body, std::uint64_t row, const std::array<float, 3>& centre, std::vector<GdeModel>& models,
                  WaterParams& water, std::vector<std::string>& warnings, const DistantLodDecoder& decode_distant_lod) {
    const std::uint64_t record = body.u32_at(row + 12);
    const std::uint64_t variants = body.u32_at(row + 4);
    if (!body.has_range(record, kBogInstanceSize) || variants == 0) return;
    // The byte at record + 68 picks the variant row, whose second word names the ocean model.
    const std::uint64_t vrow = variants + kBogVariantRowSize * body.u8_at(record + 68);
    const std::uint64_t props = body.u32_at(record + 84);
    // Two floats are read from props, amplitude at 0 and speed at 4, hence the 8 bytes.
    if (!body.has_range(vrow, kBogVariantRowSize) || props == 0 || !body.has_range(props, 8) ||
        body.u32_at(row + 44) < 8) {
        warnings.emplace_back("WaterWaves: invalid BOG model/properties");
        return;
    }
    const int ocean = model_index_or_none(models, body.u32_at(vrow + 4));
    if (ocean < 0) return;
    const float base = body.f32_at(record + 52);
    const float amplitude = body.f32_at(props);
    const float speed = body.f32_at(props + 4);
    // The finite tests are needed because a NaN would pass the comparisons after them.
    if (!std::isfinite(base) || !std::isfinite(amplitude) || !std::isfinite(speed) || amplitude < 0 ||
        amplitude > kMaxAmplitude || std::fabs(speed) > kMaxSpeed) {
        warnings.emplace_back("WaterWaves: invalid wave parameters");
        return;
    }
    std::vector<GdeMesh> lod;
    std::string error;
    if (!decode_distant_lod || !decode_distant_lod(models[ocean].id, lod, error)) {
        warnings.push_back("WaterWaves distant LOD: " + error);
        return;
    }
    GdeModel& model = models[ocean];
    model.lod_meshes = std::move(lod);
    model.category = "ocean";
    water.ocean_index = ocean;
    water.base_height = base;
    water.amplitude = amplitude;
    water.speed = speed;
    // The water fields must be set by now, since build_water_tiles returns nothing while
    // ocean_index is negative. At time 0 the sine is 0, so the tiles start with a height scale
    // equal to the amplitude.
    for (const WaterTile& tile : build_water_tiles(water, centre[0], centre[1], centre[2], 0.0f))
        model.instances.push_back(tile.matrix);
}

}  // namespace

void setup_water_waves(std::string_view level_name, ByteSpan bog, const std::vector<LevelClass>& classes,
                       const std::vector<LevelInstance>& instances, std::vector<GdeModel>& models,
                       WaterParams& water, std::uint32_t& placed_instances, std::vector<std::string>& warnings,
                       const DistantLodDecoder& decode_distant_lod) {
    if (level_name != kWaterWavesLevel) return;
    const ByteSpan body = bog_bounded(bog);
    const std::uint64_t dir = body.u32_at(44);
    const std::uint32_t water_class = hash_name("WaterWaves");
    const std::uint32_t hero_class = hash_name("Vandrel");

    // Found in a pass of its own, because the ocean's class may come before the hero's. Elements
    // 12 to 14 of the transform are the position; without a hero the ocean is centred on the
    // origin.
    std::array<float, 3> centre{0, 0, 0};
    for (const LevelClass& c : classes)
        if (c.class_id == hero_class)
            if (const LevelInstance* hero = first_instance(c, instances))
                centre = {hero->transform[12], hero->transform[13], hero->transform[14]};

    for (std::size_t k = 0; k < classes.size(); ++k) {
        const LevelClass& c = classes[k];
        // Class k is matched to row k of the directory, so the vector must keep the order of the
        // rows in the section.
        const std::uint64_t row = dir + kBogClassRowSize * k;
        if (c.class_id == kExtraPlacementClassId) {
            add_extra_placements(body, row, c, instances, models, placed_instances);
        } else if (c.class_id == kSkySpinClassId && c.instance_count > 0) {
            enable_sky_spin(models, water);
        } else if (c.class_id == water_class && c.instance_count > 0) {
            set_up_ocean(body, row, centre, models, water, warnings, decode_distant_lod);
        }
    }
}

std::vector<WaterTile> build_water_tiles(const WaterParams& water, float x, float, float z, float t) {
    std::vector<WaterTile> tiles;
    if (water.ocean_index < 0 || !std::isfinite(t) || !std::isfinite(water.base_height) ||
        !std::isfinite(water.amplitude) || !std::isfinite(water.speed) || !std::isfinite(x) || !std::isfinite(z) ||
        std::fabs(x) > kMaxPosition || std::fabs(z) > kMaxPosition)
        return tiles;
    // Rounds to the nearest tile: x = 100 gives floor(1.93) = 1, the tile at 70. floor keeps this
    // right below zero, where x = -40 gives -1.
    const int cx = static_cast<int>(std::floor(x / kWaterTileSize + 0.5f));
    const int cz = static_cast<int>(std::floor(z / kWaterTileSize + 0.5f));
    // The height scale swings between 0.5 and 1.5 times the amplitude and is the same for all
    // tiles.
    const float h = (0.5f * std::sin(water.speed * t) + 1.0f) * water.amplitude;
    tiles.reserve(kWaterGrid * kWaterGrid);
    // Offsets -3 to +2 make the 6 tiles per side, so the grid reaches one tile further on the
    // negative side.
    for (int tx = cx - 3; tx <= cx + 2; ++tx) {
        for (int tz = cz - 3; tz <= cz + 2; ++tz) {
            const int d = (tx - cx) * (tx - cx) + (tz - cz) * (tz - cz);
            WaterTile& tile = tiles.emplace_back();
            // The 3 x 3 block around the centre stays near: a diagonal neighbour has d = 1 + 1 =
            // 2, two tiles along an axis have d = 4.
            tile.distant = d > 2;
            // h scales the y axis, and the last four elements are the position. Distant tiles sit
            // 0.5 lower than near ones.
            tile.matrix = {kWaterTileScale, 0, 0, 0, 0, h, 0, 0, 0, 0, kWaterTileScale, 0,
                           kWaterTileSize * static_cast<float>(tx), water.base_height - (tile.distant ? 0.5f : 0.0f),
                           kWaterTileSize * static_cast<float>(tz), 1};
        }
    }
    return tiles;
}

}  // namespace pel
