#pragma once
// A level WAD payload decoded into its models, textures, collision assets and gameplay data.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "formats/bog.h"
#include "formats/bog_curves.h"
#include "formats/bog_lights.h"
#include "formats/bog_triggers.h"
#include "formats/byte_span.h"
#include "formats/gde_model.h"
#include "formats/gim.h"
#include "formats/wad.h"
#include "formats/water.h"

namespace pel {

struct CollisionAsset {
    std::string name;
    std::uint32_t id = 0;
    std::uint32_t version = 0;
    std::uint32_t offset = 0;  // payload offset of the "COL " tag
    std::uint32_t size = 0;
};

struct LevelContent {
    std::string name;
    std::vector<GdeModel> models;
    std::vector<NamedImage> textures;
    std::vector<CollisionAsset> collision_assets;
    std::vector<LevelInstance> instances;
    std::vector<LevelClass> classes;
    std::vector<LevelArea> areas;
    std::vector<LevelPath> paths;
    WaterParams water;
    LevelLights lights;
    std::vector<std::string> warnings;
    std::uint32_t skipped_models = 0;
    std::uint32_t placed_instances = 0;
    std::uint32_t unmatched_placements = 0;
};

// One GIM picture of a payload: its bytes run to the next picture or the payload's end.
struct LevelPicture {
    std::uint64_t start = 0, end = 0;
    std::int32_t slot = -2;  // -2 not decoded yet, -1 failed, else index into the texture list
};

// The pictures of a level payload, decoded when a kept model first uses them.
struct LevelTextureContext {
    ByteSpan payload;
    std::vector<LevelPicture> pictures;
    std::unordered_map<std::uint32_t, std::size_t> by_id;  // asset id -> first picture with it
    std::vector<NamedImage>* textures = nullptr;

    // Finds every picture of the payload and its asset id.
    void scan();
};

// The index in the texture list of the picture with this asset id, decoding and
// appending it on first use; -1 when there is none or it does not decode.
std::int32_t resolve_level_texture(LevelTextureContext& ctx, std::uint32_t texture_id);

// The level name from the archive name: last path component, cut at its first '.',
// letters, digits, '_' and '-' only; "level" when nothing is left.
std::string level_name_from_wad(const WadHeader& header);

// False only when the payload holds no renderable model ("no renderable GDE models found");
// every other problem becomes a warning.
bool decode_level_wad(ByteSpan payload, const WadHeader& header, LevelContent& out, std::string* error = nullptr);

}  // namespace pel
