#include "render/draw_queues.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace pel {

Float3 transform_row_point(const Float3& p, const Matrix4& m) {
    return {p[0] * m[0] + p[1] * m[4] + p[2] * m[8] + m[12], p[0] * m[1] + p[1] * m[5] + p[2] * m[9] + m[13],
            p[0] * m[2] + p[1] * m[6] + p[2] * m[10] + m[14]};
}

void DrawQueues::clear(const Float3& eye_point) {
    sky.clear();
    transparent.clear();
    opaque.clear();
    eye = eye_point;
}

void DrawQueues::push(const DrawCommand& command, const Matrix4& matrix, DrawSource source) {
    const Float3 c = transform_row_point(command.centre, matrix);
    const float dx = c[0] - eye[0], dy = c[1] - eye[1], dz = c[2] - eye[2];
    float d2 = dx * dx + dy * dy + dz * dz;
    // A NaN would break the ordering of the sort; such an item draws first.
    if (std::isnan(d2)) d2 = std::numeric_limits<float>::infinity();
    const DrawItem item{&command, matrix, source, d2};
    if (command.sky != 0)
        sky.push_back(item);
    else if (command.alpha_blend != 0 || command.water != 0)
        transparent.push_back(item);
    else
        opaque.push_back(item);
}

void DrawQueues::sort_transparent() {
    std::stable_sort(transparent.begin(), transparent.end(),
                     [](const DrawItem& a, const DrawItem& b) { return a.distance2 > b.distance2; });
}

}  // namespace pel
