#pragma once
// Skinning animated models on the CPU into a draw list.
#include <cstdint>
#include <vector>

#include "formats/anim_bank.h"
#include "formats/skinned_gde.h"
#include "scene/draw_list.h"
#include "scene/pose.h"

namespace pel {

// The bone whose branch an overlay clip drives (the upper body).
inline constexpr std::uint8_t kOverlayBone = 52;

// Poses the model (bone_world_in when it has one matrix per bone, else pose when
// given, else the clip at time) and appends one command per visible mesh, lit
// from the list's lights when it carries them. hidden_parts: bit n hides the
// meshes of part n. bone_world_out receives every bone's world matrix. An
// overlay clip is sampled on top onto bone 52 and its descendants; a skeleton
// without bone 52 draws without it.
void draw_skinned_model_ex(const SkinnedModel& model, const AnimClip* clip, float time, bool loop, const Mat4& world,
                           DrawList& list, std::uint32_t hidden_parts, std::vector<Mat4>* bone_world_out,
                           const AnimClip* overlay_clip, float overlay_time, const Pose* pose,
                           const std::vector<Mat4>* bone_world_in);

inline void draw_skinned_model(const SkinnedModel& model, const AnimClip* clip, float time, bool loop,
                               const Mat4& world, DrawList& list, const Pose* pose = nullptr) {
    draw_skinned_model_ex(model, clip, time, loop, world, list, 0, nullptr, nullptr, 0.0f, pose, nullptr);
}

}  // namespace pel
