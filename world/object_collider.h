#pragma once
// A solid level object or mechanism as the collision mesh sees it: its collision model
// placed in the world by its current matrix.
#include "formats/pose_math.h"

namespace pel {

struct ColModel;

struct ObjectCollider {
    const ColModel* model = nullptr;  // null: the object adds nothing
    Mat4 matrix{1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f,
                0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f};  // row-major, row vectors
};
static_assert(sizeof(ObjectCollider) == 72);

}  // namespace pel
