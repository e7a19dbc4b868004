// Any bytes as an animation bank; a decoded bank is sampled onto a small
// skeleton at a few times, plain, looped and as a branch overlay.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "formats/anim_bank.h"
#include "scene/pose.h"

// A failed check calls __builtin_trap, which ends the run, so the fuzzer keeps the input that
// caused it.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    pel::AnimBank bank;
    std::string error;
    if (!pel::decode_anim_bank({data, size}, bank, &error)) {
        // A refused bank must come with a message and leave no clips behind.
        if (error.empty() || !bank.empty()) __builtin_trap();
        return 0;
    }
    std::vector<pel::Bone> bones(8);
    // Halving the index builds a tree in which each parent precedes its child: bones 2 and 3 hang
    // from 1, 6 and 7 from 3.
    for (std::size_t i = 1; i < bones.size(); ++i) bones[i].parent = static_cast<std::uint8_t>(i / 2);
    pel::Pose pose, blended;
    std::vector<pel::Mat4> world, skin;
    for (const pel::AnimClip& clip : bank) {
        // The range test is negated so that a NaN duration, which fails both comparisons, traps
        // too.
        if (!(clip.duration >= 0.0f && clip.duration <= 3600.0f)) __builtin_trap();
        for (const pel::AnimTrack& track : clip.tracks) {
            if (track.keys.empty() || track.channels < 1 || track.channels > 7) __builtin_trap();
            // Keys may share a time but must not step back.
            for (std::size_t k = 1; k < track.keys.size(); ++k)
                if (track.keys[k].time < track.keys[k - 1].time) __builtin_trap();
        }
        // The times include one before the start and, for clips shorter than 300, one past the
        // end.
        for (float t : {-1.0f, 0.0f, clip.duration * 0.5f, clip.duration, 300.0f}) {
            pel::sample_skeleton_clip(bones, &clip, t, true, pose);
            pel::sample_skeleton_clip_branch(bones, &clip, t, false, 1, pose);
            pel::blend_poses(pose, pose, 0.5f, blended);
            pel::skeleton_pose_matrices(bones, blended, world, skin);
            for (const pel::BonePose& p : pose)
                for (float c : p.rotation)
                    if (!std::isfinite(c)) __builtin_trap();
        }
    }
    return 0;
}
