#pragma once
// Generated collision terrain for tests and benchmarks: a height field with walls, overhanging
// slabs and step blocks, cut into tiles that each fit one COL model.
#include <cstdint>
#include <vector>

#include "formats/col.h"

namespace pel::authoring {

// The linear congruential generator of the field, for tests that draw their own samples.
struct FieldRandom {
    std::uint32_t state = 1;
    float next() {
        state = state * 1664525u + 1013904223u;
        return static_cast<float>(state >> 8) * (1.0f / 16777216.0f);
    }
    float range(float lo, float hi) { return lo + (hi - lo) * next(); }
};

struct CollisionFieldLayout {
    std::uint32_t tiles_x = 1;
    std::uint32_t tiles_z = 1;
    std::uint32_t cells = 32;       // height-field cells along each side of a tile (at most 200)
    float cell_size = 1.0f;
    std::uint32_t walls = 16;       // per tile
    std::uint32_t overhangs = 8;
    std::uint32_t steps = 8;
    std::uint32_t seed = 1;
};

// Tiles in x-major order; tile (i, j) covers x from i * cells * cell_size and z likewise.
std::vector<ColModel> collision_field(const CollisionFieldLayout& layout);

// Height of the field's smooth ground at (x, z), without the step blocks.
float collision_field_height(float x, float z);

}  // namespace pel::authoring
