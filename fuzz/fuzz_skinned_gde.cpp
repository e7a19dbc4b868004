// Any bytes as a skinned GDE asset, and as a container for the catalogue.
// A decoded model is posed at rest: every palette entry must name a bone.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "formats/model_catalog.h"
#include "formats/skinned_gde.h"
#include "scene/pose.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const pel::ByteSpan in{data, size};
    pel::SkinnedModel model;
    std::string error;
    if (pel::decode_skinned_gde(in, model, &error)) {
        if (!error.empty() || model.meshes.empty()) __builtin_trap();
        std::vector<pel::Mat4> world, skin;
        pel::skeleton_pose_matrices(model.bones, {}, world, skin);
        float sum = 0.0f;
        for (const pel::SkinMesh& mesh : model.meshes) {
            for (std::uint32_t i : mesh.indices)
                if (i >= mesh.vertices.size()) __builtin_trap();
            for (const pel::SkinVertex& v : mesh.vertices)
                for (int k = 0; k < 6; ++k) {
                    if (v.bones[k] >= model.bones.size()) __builtin_trap();
                    sum += v.weights[k] * skin[v.bones[k]][12];
                }
        }
        (void)sum;
    } else if (error.empty() || !model.bones.empty() || !model.meshes.empty()) {
        __builtin_trap();
    }
    const auto listed = pel::list_animated_models(in, "fuzz");
    for (const pel::ModelAnimPair& p : listed)
        if (p.bone_count < 1 || p.bone_count > 255 || p.clip_count < 1 || p.clip_count > 255) __builtin_trap();
    return 0;
}
