#pragma once
// The frame's queued draws: sky, transparent and opaque lists, measured from the eye.
#include <cstdint>
#include <vector>

#include "formats/gde_model.h"
#include "scene/draw_list.h"

namespace pel {

enum class DrawSource : std::uint8_t { level, actors };

struct DrawItem {
    const DrawCommand* command = nullptr;
    Mat4 matrix{};
    DrawSource source = DrawSource::level;
    float distance2 = 0;  // squared distance from the eye to the transformed centre
    std::uint32_t order = 0;  // position in its queue when pushed; keeps the sort stable
};

struct DrawQueues {
    std::vector<DrawItem> sky;
    std::vector<DrawItem> transparent;
    std::vector<DrawItem> opaque;
    Float3 eye{};

    // Empties the lists (keeping their capacity) and measures from `eye_point`.
    void clear(const Float3& eye_point);
    // Sky when `sky` is set, else transparent when `alpha_blend` or `water`, else opaque.
    void push(const DrawCommand& command, const Mat4& matrix, DrawSource source);
    // Farthest first; equal distances keep their queue order.
    void sort_transparent();
};

// The row vector (p, 1) times the row-major matrix, without division by w.
Float3 transform_row_point(const Float3& p, const Mat4& m);

inline constexpr Mat4 kIdentityMatrix = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

}  // namespace pel
