/*
 * Splits a frame's draw commands into three lists and orders the blended one for drawing. A frame
 * starts with clear, which sets the eye that later pushes measure from, and sort_transparent
 * follows the last push. Items point to their commands, so those must stay in place until the
 * queues have been drawn.
 */
#include "render/draw_queues.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace pel {

Float3 transform_row_point(const Float3& p, const Mat4& m) {
    return {p[0] * m[0] + p[1] * m[4] + p[2] * m[8] + m[12], p[0] * m[1] + p[1] * m[5] + p[2] * m[9] + m[13],
            p[0] * m[2] + p[1] * m[6] + p[2] * m[10] + m[14]};
}

void DrawQueues::clear(const Float3& eye_point) {
    sky.clear();
    transparent.clear();
    opaque.clear();
    eye = eye_point;
}

void DrawQueues::push(const DrawCommand& command, const Mat4& matrix, DrawSource source) {
    const Float3 c = transform_row_point(command.centre, matrix);
    const float dx = c[0] - eye[0], dy = c[1] - eye[1], dz = c[2] - eye[2];
    // The square orders the items as the distance would, so no root is taken.
    float d2 = dx * dx + dy * dy + dz * dz;
    // A NaN would break the ordering of the sort; such an item draws first.
    if (std::isnan(d2)) d2 = std::numeric_limits<float>::infinity();
    std::vector<DrawItem>& queue = command.sky != 0                                   ? sky
                                   : command.alpha_blend != 0 || command.water != 0 ? transparent
                                                                                    : opaque;
    queue.push_back(DrawItem{&command, matrix, source, d2, static_cast<std::uint32_t>(queue.size())});
}

void DrawQueues::sort_transparent() {
    // Farthest first; equal distances keep their order. std::sort needs no buffer, unlike std::stable_sort.
    std::sort(transparent.begin(), transparent.end(), [](const DrawItem& a, const DrawItem& b) {
        // Pushed with 9, 25 and 25, items 0, 1 and 2 come out as 1, 2, 0.
        return a.distance2 != b.distance2 ? a.distance2 > b.distance2 : a.order < b.order;
    });
}

}  // namespace pel
