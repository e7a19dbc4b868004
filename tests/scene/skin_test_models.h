#pragma once
// Small skinned models for drawing tests.
#include <cstdint>
#include <vector>

#include "formats/skinned_gde.h"

namespace pel::testing {

// A skeleton of `bones` bones in a chain, each 1 up from its parent, and one
// triangle per part (its texture index the part) fully weighted to `bone`.
inline SkinnedModel chain_model(std::size_t bones, std::vector<std::uint8_t> parts, std::uint8_t bone = 0) {
    SkinnedModel m;
    for (std::size_t b = 0; b < bones; ++b) {
        Bone bn;
        bn.parent = b == 0 ? kRootBone : static_cast<std::uint8_t>(b - 1);
        bn.id = static_cast<std::uint8_t>(b);
        if (b > 0) bn.rest.translation[1] = 1.0f;
        m.bones.push_back(bn);
    }
    for (std::uint8_t part : parts) {
        SkinMesh mesh;
        mesh.part = part;
        mesh.material.texture_index = part;
        for (int v = 0; v < 3; ++v) {
            SkinVertex sv;
            sv.position[0] = static_cast<float>(v);
            sv.normal[1] = 1.0f;
            sv.uv[0] = 0.25f * v;
            sv.bones[0] = bone;
            sv.weights[0] = 1.0f;
            mesh.vertices.push_back(sv);
            mesh.indices.push_back(static_cast<std::uint32_t>(v));
        }
        m.meshes.push_back(mesh);
    }
    return m;
}

}  // namespace pel::testing
