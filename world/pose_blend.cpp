/*
 * Fades a pose in place from a stored one by elapsed over duration; none of the methods advances
 * elapsed.
 */
#include "world/pose_blend.h"

#include <algorithm>
#include <cmath>

namespace pel {

void PoseBlend::start(std::span<const BonePose> pose, float fade) {
    from.assign(pose.begin(), pose.end());
    elapsed = 0.0f;
    duration = std::isfinite(fade) ? std::max(fade, 0.0f) : 0.0f;
}

void PoseBlend::apply(Pose& pose) const {
    // A duration of 0 fails this test, so the division is not reached.
    if (from.size() != pose.size() || !(duration > elapsed)) return;
    blend_poses(from, pose, elapsed / duration, pose);
}

void PoseBlend::clear() {
    from.clear();
    elapsed = 0.0f;
    duration = 0.0f;
}

}  // namespace pel
