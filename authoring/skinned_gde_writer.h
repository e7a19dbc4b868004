#pragma once
// Writes skinned GDE assets: materials and textures, a render header with its
// packet table and display list, the skeleton block and VIF packets of
// weighted strips.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "formats/pose_math.h"

namespace pel::authoring {

struct SkinMaterialSource {
    std::string name;
    std::uint32_t kind = 1;       // 0 untextured
    std::uint16_t textured = 1;   // the u16 flag at +112
    std::uint16_t texture_slot = 0;
};

// Values as the decoder gives them back; they are quantised when written.
struct SkinVertexSource {
    Float3 position{};  // each in [-24, 8)
    Float3 normal{};
    std::array<float, 2> uv{};
    std::array<std::uint8_t, 6> weights{127, 0, 0, 0, 0, 0};  // raw, 0 to 127 each
};

enum : std::uint8_t {
    kSkinWeights = 1, kSkinNormals = 2, kSkinUvs = 4, kSkinPositions = 8, kSkinAllAttributes = 15,
};

struct SkinStripSource {
    std::vector<SkinVertexSource> vertices;
    bool header = true;    // false: rely on the packet's previous strip header
    bool close = true;     // MSCNT after the strip; false leaves it to the packet's end
    std::uint32_t primitive = 4;
    std::uint8_t attributes = kSkinAllAttributes;  // which unpacks to write
};

// One VIF packet, drawn with the material, part and palette set before it.
struct SkinPacketSource {
    std::uint8_t material = 0;
    std::uint8_t part = 0;
    std::array<std::uint16_t, 6> palette{};
    std::vector<SkinStripSource> strips;
};

struct SkinBoneSource {
    std::uint8_t parent = 255;
    std::uint8_t id = 0;
    Mat4 inverse_bind = identity_mat4();  // translation as decoded (stored / 8)
    BonePose rest;                        // translation as decoded (stored x 100)
};

struct SkinnedGdeSource {
    std::vector<SkinMaterialSource> materials;
    std::vector<std::uint32_t> textures;  // texture asset ids
    std::vector<SkinBoneSource> bones;
    bool bone_ids = true;  // write the bone id table
    std::vector<SkinPacketSource> packets;
};

// Where the writer put its tables, for tests that alter them.
struct SkinnedGdeLayout {
    std::uint32_t material_table = 0, texture_table = 0, render_header = 0, packet_table = 0;
    std::uint32_t skeleton = 0, bind_table = 0, rest_table = 0, bone_ids = 0, display_list = 0;
    std::uint32_t display_end = 0;        // offset of the end word
    std::vector<std::uint32_t> packets;   // VIF data offset of each packet
};

std::vector<std::uint8_t> write_skinned_gde(const SkinnedGdeSource& source, SkinnedGdeLayout* layout = nullptr);

}  // namespace pel::authoring
