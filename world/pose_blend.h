#pragma once
// A cross-fade from a remembered pose toward the freshly sampled one.
#include <span>

#include "scene/pose.h"

namespace pel {

struct PoseBlend {
    Pose from;
    float elapsed = 0.0f;
    float duration = 0.0f;

    // Remembers the pose; a duration that is not finite counts as 0.
    void start(std::span<const BonePose> pose, float duration);
    // Blends from the remembered pose while the fade runs and the bone counts match.
    void apply(Pose& pose) const;
    void clear();
};

}  // namespace pel
