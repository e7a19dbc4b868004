#pragma once
// The bones of a skinned model's skeleton.
#include <cstdint>

#include "formats/pose_math.h"

namespace pel {

constexpr std::uint8_t kRootBone = 255;

struct Bone {
    std::uint8_t parent = kRootBone;  // an earlier bone, or kRootBone
    std::uint8_t id = 0;
    Mat4 inverse_bind = identity_mat4();
    BonePose rest;
};

}  // namespace pel
