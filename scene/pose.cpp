/*
 * Turns animation clips into poses and poses into bone matrices. A pose is sampled over the rest
 * pose, may have a second clip laid over one branch or be blended with another pose, and is then
 * multiplied down the skeleton. Poses, bones and matrices share one numbering, and a parent must
 * have a lower number than its children for the single forward passes to work. The playback rate
 * function stands apart from this path.
 */
#include "scene/pose.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

namespace pel {
namespace {

// With a duration of 2, time 5 becomes 1 when looping and 2 when not. Negative times become 0, and
// a clip without a positive duration keeps its time unwrapped.
float clip_time(const AnimClip& clip, float time, bool loop) {
    float t = std::max(0.0f, time);
    if (clip.duration > 0.0f) t = loop ? std::fmod(t, clip.duration) : std::min(t, clip.duration);
    return t;
}

void copy_channels(std::uint8_t channels, const float* rotation, const float* scale, const float* translation,
                   BonePose& out) {
    if (channels & kChannelRotation) std::memcpy(out.rotation, rotation, sizeof out.rotation);
    if (channels & kChannelTranslation) std::memcpy(out.translation, translation, sizeof out.translation);
    if (channels & kChannelScale) std::memcpy(out.scale, scale, sizeof out.scale);
}

// Samples the channels the track carries into out; the track has keys.
void sample_track(const AnimTrack& track, float t, BonePose& out) {
    const auto& keys = track.keys;
    // Finds the first key strictly after t; the binary search needs keys in ascending time.
    auto later = std::upper_bound(keys.begin(), keys.end(), t,
                                  [](float value, const AnimKey& key) { return value < key.time; });
    const AnimKey* key = nullptr;
    // Outside the keys the nearest one is held, with no extrapolation. A track with a single key
    // always ends here.
    if (later == keys.begin()) key = &keys.front();
    else if (later == keys.end()) key = &keys.back();
    if (key) {
        copy_channels(track.channels, key->rotation, key->scale, key->translation, out);
        return;
    }
    const AnimKey& a = *(later - 1);
    const AnimKey& b = *later;
    // Here a.time <= t < b.time, so the divisor is above zero. Keys at 1 and 3 with t = 1.5 give
    // 0.25.
    const float f = (t - a.time) / (b.time - a.time);
    if (track.channels & kChannelRotation) slerp_quat(a.rotation, b.rotation, f, out.rotation);
    for (int i = 0; i < 3; ++i) {
        if (track.channels & kChannelTranslation)
            out.translation[i] = a.translation[i] + (b.translation[i] - a.translation[i]) * f;
        if (track.channels & kChannelScale) out.scale[i] = a.scale[i] + (b.scale[i] - a.scale[i]) * f;
    }
}

bool overlaps(PoseView view, const Pose& pose) {
    if (view.empty() || pose.empty()) return false;
    // std::less orders pointers into unrelated arrays, which a plain < does not guarantee.
    std::less<const BonePose*> before;
    return before(view.data(), pose.data() + pose.size()) && before(pose.data(), view.data() + view.size());
}

// Per-thread scratch keeps the branch sampler free of allocation once warm.
struct BranchScratch {
    Pose pose;
    // One flag per bone: 1 when it belongs to the branch.
    std::vector<std::uint8_t> marked;
};

}  // namespace

void sample_skeleton_clip(std::span<const Bone> bones, const AnimClip* clip, float time, bool loop, Pose& out) {
    out.resize(bones.size());
    for (std::size_t i = 0; i < bones.size(); ++i) out[i] = bones[i].rest;
    if (!clip || !std::isfinite(time)) return;
    const float t = clip_time(*clip, time, loop);
    for (const AnimTrack& track : clip->tracks) {
        // sample_track reads the first key without checking, so tracks without keys must stop
        // here.
        if (track.bone >= out.size() || track.keys.empty()) continue;
        sample_track(track, t, out[track.bone]);
    }
}

void sample_skeleton_clip_branch(std::span<const Bone> bones, const AnimClip* clip, float time, bool loop,
                                 std::uint8_t bone, Pose& pose) {
    if (!clip || pose.size() != bones.size() || bone >= pose.size()) return;
    thread_local BranchScratch scratch;
    // The whole clip is sampled aside, then only the branch is copied, so other bones and
    // untracked channels keep what the pose held. With a time that is not finite, tracked channels
    // in the branch return to rest.
    sample_skeleton_clip(bones, clip, time, loop, scratch.pose);
    scratch.marked.assign(bones.size(), 0);
    for (std::size_t i = 0; i < bones.size(); ++i) {
        const std::size_t parent = bones[i].parent;
        // Parents are marked before their children: for bone 2, with 5 under 2 and 6 under 5, the
        // pass marks 2, 5 and 6.
        scratch.marked[i] = (i == bone) || (parent < i && scratch.marked[parent]);
    }
    for (const AnimTrack& track : clip->tracks) {
        if (track.bone >= pose.size() || !scratch.marked[track.bone]) continue;
        const BonePose& from = scratch.pose[track.bone];
        copy_channels(track.channels, from.rotation, from.scale, from.translation, pose[track.bone]);
    }
}

void skeleton_pose_matrices(std::span<const Bone> bones, PoseView pose, std::vector<Mat4>& world,
                            std::vector<Mat4>& skin) {
    world.resize(bones.size());
    skin.resize(bones.size());
    for (std::size_t i = 0; i < bones.size(); ++i) {
        // Matrices act on row vectors, so the local transform comes first and the parent's,
        // already finished, second.
        const Mat4 local = pose_matrix(i < pose.size() ? pose[i] : bones[i].rest);
        const std::size_t parent = bones[i].parent;
        // A parent that is not an earlier bone is treated as a root.
        world[i] = parent < i ? multiply_mat4(local, world[parent]) : local;
        // The inverse bind matrix takes a vertex into the bone's space, and the world matrix
        // brings it back out in the new pose.
        skin[i] = multiply_mat4(bones[i].inverse_bind, world[i]);
    }
}

void blend_poses(PoseView first, PoseView second, float weight, Pose& out) {
    // An input that shares out's storage without being out itself is read from a copy.
    auto partly_aliased = [&out](PoseView v) {
        // An input that is exactly out is fine, as each element is read before the same one is
        // written. A shifted view would read overwritten elements or lose its storage in the
        // resize.
        return overlaps(v, out) && !(v.data() == out.data() && v.size() == out.size());
    };
    if (partly_aliased(first) || partly_aliased(second)) {
        const Pose a(first.begin(), first.end()), b(second.begin(), second.end());
        // The copies cannot overlap out, so this recursion goes one level deep.
        blend_poses(a, b, weight, out);
        return;
    }
    // Infinities count as 1 as well, even the negative one.
    const float w = std::isfinite(weight) ? std::clamp(weight, 0.0f, 1.0f) : 1.0f;
    const std::size_t n = second.size();
    // Poses of different sizes cannot be mixed, so the second is taken whole whatever the weight.
    // Assigning a vector from its own range is not allowed, hence the check below.
    if (first.size() != n || w >= 1.0f) {
        if (!(second.data() == out.data() && second.size() == out.size())) out.assign(second.begin(), second.end());
        return;
    }
    out.resize(n);  // an input that is out already has this size
    for (std::size_t i = 0; i < n; ++i) out[i] = w <= 0.0f ? first[i] : interpolate_pose(first[i], second[i], w);
}

// Two straight pieces that meet at a rate of about 1 when s is 0.08333. The rate is 0 up to
// 0.008333, about 0.5 at 0.04583, and levels off near 1.44 from 0.12 on.
float locomotion_anim_rate(float s) {
    if (!std::isfinite(s) || s <= 0.0f) return 0.0f;
    s = std::min(s, 0.12f);
    if (s > 0.08333f) return 1.0f + (s - 0.08333f) / 0.03667001f * 0.44005764f;
    return std::max(0.0f, (s - 0.008333f) / 0.074996993f);
}

}  // namespace pel
