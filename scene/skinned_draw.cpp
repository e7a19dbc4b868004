/*
 * Skins a model on the CPU and appends the result to a draw list, one command per visible mesh.
 * Bone matrices are settled first, then each vertex is weighted by its bones, moved into the world
 * and given a baked colour. The lights are read from the list itself, so they must be set before
 * the call. Scratch buffers are kept per thread and refilled as needed, so only their capacity
 * carries over.
 */
#include "scene/skinned_draw.h"

#include <cmath>

#include "scene/light_set.h"
#include "scene/pose.h"

namespace pel {
namespace {

constexpr float kAlphaClip = 0.1f;

// Buffers reused from call to call, so that drawing does not allocate once warm.
struct SkinScratch {
    Pose pose;
    std::vector<Mat4> bone_world;
    std::vector<Mat4> skin;
};

// A unit vector toward the light, about (-0.39, 0.78, -0.49), used when the list has no lights.
Float3 fixed_light() {
    const float x = -0.4f, y = 0.8f, z = -0.5f;
    const float len = std::sqrt(x * x + y * y + z * z);
    return {x / len, y / len, z / len};
}

}  // namespace

// Bone matrices from the caller win if their count fits, then a given pose, then the clip. The
// overlay is laid over a pose or clip but is ignored with ready matrices.
void draw_skinned_model_ex(const SkinnedModel& model, const AnimClip* clip, float time, bool loop, const Mat4& world,
                           DrawList& list, std::uint32_t hidden_parts, std::vector<Mat4>* bone_world_out,
                           const AnimClip* overlay_clip, float overlay_time, const Pose* pose,
                           const std::vector<Mat4>* bone_world_in) {
    thread_local SkinScratch scratch;
    const std::size_t bone_count = model.bones.size();

    const bool lit = list.lights && list.lights->present != 0;
    LightSet light;
    // Elements 12 to 14 are the translation, so lights are chosen once, for the model's origin.
    if (lit) light = compute_light_set(*list.lights, {world[12], world[13], world[14]});

    std::vector<Mat4>& bone_world = scratch.bone_world;
    std::vector<Mat4>& skin = scratch.skin;
    // These matrices must be in model space, because world is applied to the vertices later.
    if (bone_world_in && bone_world_in->size() == bone_count) {
        bone_world.assign(bone_world_in->begin(), bone_world_in->end());
        skin.resize(bone_count);
        for (std::size_t b = 0; b < bone_count; ++b) skin[b] = multiply_mat4(model.bones[b].inverse_bind, bone_world[b]);
    } else {
        if (pose)
            scratch.pose.assign(pose->begin(), pose->end());
        else
            sample_skeleton_clip(model.bones, clip, time, loop, scratch.pose);
        // Runs after the base pose is in place because it overwrites part of it. It does nothing
        // if a given pose does not have one entry per bone.
        if (overlay_clip && bone_count > kOverlayBone)
            sample_skeleton_clip_branch(model.bones, overlay_clip, overlay_time, false, kOverlayBone, scratch.pose);
        skeleton_pose_matrices(model.bones, scratch.pose, bone_world, skin);
    }
    if (bone_world_out) {
        bone_world_out->resize(bone_count);
        // The output includes world, unlike bone_world_in, so it cannot be passed back in as it is
        // unless world is the identity.
        for (std::size_t b = 0; b < bone_count; ++b) (*bone_world_out)[b] = multiply_mat4(bone_world[b], world);
    }

    const std::array<float, 9> to_world_normal = normal_matrix(world);
    const Float3 grey_light = fixed_light();
    for (const SkinMesh& mesh : model.meshes) {
        // The mask covers parts 0 to 31, and a value of 5 hides parts 0 and 2. Higher parts are
        // always drawn; the range test also avoids a shift past the width of the mask.
        if (mesh.part < 32 && ((hidden_parts >> mesh.part) & 1u)) continue;
        DrawCommand cmd;
        cmd.first_index = static_cast<std::uint32_t>(list.indices.size());
        cmd.texture = mesh.material.texture_index;
        cmd.alpha_clip = kAlphaClip;
        // Matches no level model; build_level_draw_list stores a position in content.models here.
        cmd.model_index = -1;

        const auto base = static_cast<std::uint32_t>(list.vertices.size());
        double sum[3] = {0, 0, 0};
        for (const SkinVertex& sv : mesh.vertices) {
            // The weights are not rescaled, so they should add up to 1. A total of 0.5 would pull
            // the vertex halfway to the model's origin.
            Float3 p{}, n{};
            for (int i = 0; i < 6; ++i) {
                const float w = sv.weights[i];
                // A bone number past the skeleton contributes nothing.
                if (!(w > 0.0f) || sv.bones[i] >= bone_count) continue;
                const Mat4& m = skin[sv.bones[i]];
                for (int c = 0; c < 3; ++c) {
                    p[c] += w * (sv.position[0] * m[c] + sv.position[1] * m[4 + c] + sv.position[2] * m[8 + c] +
                                 m[12 + c]);
                    // Leaves out the translation, since a normal is only a direction.
                    n[c] += w * (sv.normal[0] * m[c] + sv.normal[1] * m[4 + c] + sv.normal[2] * m[8 + c]);
                }
            }
            DrawVertex v;
            v.position = transform_point(p, world);
            v.uv = {sv.uv[0], sv.uv[1]};
            v.color[3] = 255;
            if (lit) {
                // Also normalises the weighted sum, which is why n is not normalised before.
                const Float3 nw = transform_normal(n, to_world_normal);
                Float3 c = light.ambient;
                for (std::uint32_t j = 0; j < light.count; ++j) {
                    const Float3& d = light.direction[j];
                    const float k = std::max(0.0f, nw[0] * d[0] + nw[1] * d[1] + nw[2] * d[2]);
                    for (int ch = 0; ch < 3; ++ch) c[ch] += k * light.color[j][ch];
                }
                // Light adds up before the cut to a byte: ambient 0.5 plus 0.4 from a light faced
                // squarely gives 229.
                for (int ch = 0; ch < 3; ++ch) v.color[ch] = channel_byte(c[ch] * 255.0f);
            } else {
                const float len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
                // The normal stays in model space here, so this shading turns with the model. One
                // too short to normalise is taken as straight up.
                const Float3 un = len > 1e-8f ? Float3{n[0] / len, n[1] / len, n[2] / len} : Float3{0.0f, 1.0f, 0.0f};
                const float k = std::max(0.0f, un[0] * grey_light[0] + un[1] * grey_light[1] + un[2] * grey_light[2]);
                // A surface facing away still gets 165, from 0.65 * 255 truncated.
                const std::uint8_t grey = channel_byte((0.65f + 0.35f * k) * 255.0f);
                v.color[0] = v.color[1] = v.color[2] = grey;
            }
            list.vertices.push_back(v);
            for (int c = 0; c < 3; ++c) sum[c] += v.position[c];
        }
        // Mesh indices are not checked here, so they must be below the mesh's vertex count.
        for (std::uint32_t index : mesh.indices) list.indices.push_back(index + base);
        cmd.index_count = static_cast<std::uint32_t>(list.indices.size()) - cmd.first_index;
        // Avoids a division by zero; an empty mesh still gets its command, with the default
        // centre.
        if (!mesh.vertices.empty()) {
            const double count = static_cast<double>(mesh.vertices.size());
            cmd.centre = {static_cast<float>(sum[0] / count), static_cast<float>(sum[1] / count),
                          static_cast<float>(sum[2] / count)};
        }
        list.commands.push_back(cmd);
    }
}

}  // namespace pel
