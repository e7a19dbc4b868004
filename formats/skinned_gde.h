#pragma once
// Skinned GDE models: skeleton and weighted triangle strips.
#include <cstdint>
#include <string>
#include <vector>

#include "formats/byte_span.h"
#include "formats/gde_model.h"
#include "formats/skeleton.h"

namespace pel {

// A model stops decoding past this many vertices or strips, or after walking
// this many bytes of VIF data per byte of the asset (the display list may
// name one packet many times).
inline constexpr std::uint64_t kSkinMaxVertices = std::uint64_t{1} << 20;
inline constexpr std::uint64_t kSkinMaxMeshes = std::uint64_t{1} << 16;
inline constexpr std::uint64_t kSkinReadFactor = 16;

struct SkinVertex {
    float position[3] = {0.0f, 0.0f, 0.0f};
    float normal[3] = {0.0f, 0.0f, 0.0f};  // not renormalised
    float uv[2] = {0.0f, 0.0f};
    std::uint8_t bones[6] = {0, 0, 0, 0, 0, 0};  // palette: bone index of each weight slot
    float weights[6] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};  // sum to 1
};
static_assert(sizeof(SkinVertex) == 64);

struct SkinMesh {
    GdeMesh material;  // name and texture id; texture_index -1, streams empty
    std::vector<SkinVertex> vertices;
    std::vector<std::uint32_t> indices;  // triangle list
    std::uint8_t part = 0;               // 0 to 15
};

struct SkinnedModel {
    std::vector<Bone> bones;  // parents precede children
    std::vector<SkinMesh> meshes;
};

bool decode_skinned_gde(ByteSpan in, SkinnedModel& out, std::string* error = nullptr);

}  // namespace pel
