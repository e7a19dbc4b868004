#pragma once
// In-memory records of GDE models: meshes per material, instances and their lighting.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "math/matrix.h"

namespace pel {

inline constexpr std::uint32_t kGdeMagic = 0x00010001;
inline constexpr std::uint32_t kGdeStatic = 0x10000000;
inline constexpr std::uint32_t kGdeSkinned = 0x10000001;
inline constexpr std::uint32_t kGdeShrub = 0x10000003;
inline constexpr std::uint32_t kGdeRigid = 0x10000004;
inline constexpr std::uint64_t kGdeMaterialRowSize = 248;
inline constexpr std::uint64_t kGdeTextureRowSize = 20;

// The fixed header of a GDE asset.
struct GdeHeader {
    std::uint32_t type = 0;
    std::uint32_t material_count = 0;
    std::uint32_t material_table = 0;
    std::uint32_t texture_count = 0;
    std::uint32_t texture_table = 0;
    std::uint32_t render_header = 0;
};

// One material's geometry: flat vertex streams and a triangle list.
struct GdeMesh {
    std::string material_name;
    std::uint32_t texture_id = 0;    // texture asset id; 0 when untextured
    std::int32_t texture_index = -1; // into the owner's texture list; -1 none
    std::vector<float> positions;    // x, y, z per vertex
    std::vector<float> normals;      // x, y, z per vertex, unit length or zero
    std::vector<float> uvs;          // u, v per vertex
    std::vector<std::uint8_t> colors;  // R, G, B, A per vertex
    std::vector<std::uint32_t> indices;  // three per triangle
    float alpha_ref = 0.0f;          // 0, 1/255 or 0.5
    std::uint8_t alpha_blend = 0;    // a strip asked for alpha blending
    // Draw flags; 0 for static, rigid and shrub models.
    std::uint8_t additive = 0;
    std::uint8_t effect = 0;
    std::uint8_t effect_repeat = 0;

    std::size_t vertex_count() const { return positions.size() / 3; }
};

// One directional light of a placement, as packed on the disc.
struct InstanceLight {
    std::int8_t direction[3] = {0, 0, 0};  // divide by 127
    std::uint8_t color[3] = {0, 0, 0};
    std::uint8_t extra = 0;
};

// Lighting of one placement: ambient colour (128 is full) and its lights.
struct InstanceLights {
    std::uint32_t record_offset = 0;  // of the placement record in its BOG section
    std::uint8_t ambient[4] = {0, 0, 0, 0};
    std::vector<InstanceLight> lights;
};

// A decoded static, rigid or shrub model; its lists are large, so move it where you can.
struct GdeModel {
    std::string name;
    std::string path;
    std::uint32_t id = 0;
    std::int32_t section = 0;
    bool is_static = false;
    std::string category = "terrain";
    std::vector<GdeMesh> meshes;      // LOD 0, material order, each with a triangle
    std::vector<GdeMesh> lod_meshes;  // distant LOD
    std::vector<Mat4> instances;
    std::vector<InstanceLights> instance_lights;
};

}  // namespace pel
