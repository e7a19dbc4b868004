#pragma once
// GDE static, rigid and shrub models: header, material rows and their VIF geometry.
#include <cstdint>
#include <string>
#include <vector>

#include "formats/byte_span.h"
#include "formats/gde_model.h"
#include "formats/gde_strips.h"

namespace pel {

// A model fails past kGdeMaxVertices vertices or after reading this many bytes of tables
// and packets per byte of the asset (its rows may all point at the same data).
inline constexpr std::uint64_t kGdeReadFactor = 4;

bool read_gde_header(ByteSpan asset, GdeHeader& out);

// The type word, or 0 when the header is not valid.
std::uint32_t gde_type(ByteSpan asset);

// Name, texture id and alpha reference of material `index`.
bool read_gde_material(ByteSpan asset, const GdeHeader& header, std::uint32_t index, GdeMesh& mesh);

// The state of one model's decoding: its asset, the meshes per material, the
// scale of its positions and texture coordinates, and what it may still read.
struct GdeDecodeContext {
    ByteSpan asset;
    std::vector<GdeMesh>& meshes;
    float multiplier = 0.0f;
    float uv_divisor = 0.0f;
    std::uint64_t budget = 0;  // bytes of tables and packets still allowed
    std::uint64_t vertices = 0;

    bool spend(std::uint64_t bytes);
};

// Unpacks the VIF stream (offset, length) of the asset into the material's mesh.
// A stream of length 0 is passed on as an empty stream (and fails there).
bool unpack_rigid_stream(GdeDecodeContext& ctx, std::uint32_t material, std::uint64_t offset, std::uint64_t length);

// Appends the meshes of LOD `lod` (rigid models only) that hold a triangle to `model.meshes`.
bool decode_gde_model(ByteSpan asset, const GdeHeader& header, GdeModel& model, std::string* error,
                      std::uint32_t lod = 0);

// A standalone static, rigid or shrub asset; name, path, id and section stay empty.
bool decode_gde_asset(ByteSpan asset, GdeModel& out, std::string* error = nullptr);

}  // namespace pel
