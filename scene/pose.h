#pragma once
// Sampled poses of skeletons, their blending and bone matrices.
#include <cstdint>
#include <span>
#include <vector>

#include "formats/anim_bank.h"
#include "formats/skeleton.h"

namespace pel {

using Pose = std::vector<BonePose>;
using PoseView = std::span<const BonePose>;

// The rest pose overwritten by the clip's tracks at the given time; no clip or
// a time that is not finite gives the rest pose.
void sample_skeleton_clip(std::span<const Bone> bones, const AnimClip* clip, float time, bool loop, Pose& out);

// Writes the clip's channels onto the bone and its descendants only. Nothing
// happens unless the pose has one entry per bone and the bone exists.
void sample_skeleton_clip_branch(std::span<const Bone> bones, const AnimClip* clip, float time, bool loop,
                                 std::uint8_t bone, Pose& pose);

// World (model-space) and skin matrices of every bone; bones missing from the
// pose take their rest pose.
void skeleton_pose_matrices(std::span<const Bone> bones, PoseView pose, std::vector<Mat4>& world,
                            std::vector<Mat4>& skin);

// From the first pose toward the second by weight (clamped; NaN counts as 1).
// out may be either input.
void blend_poses(PoseView first, PoseView second, float weight, Pose& out);

// Playback rate of the walk and run clips for the ground distance per 1/60 s.
float locomotion_anim_rate(float distance_per_sixtieth);

}  // namespace pel
