#pragma once
// COL version-8 writer and a builder of simple collision models.
#include <array>
#include <cstdint>
#include <vector>

#include "formats/col.h"

namespace pel::authoring {

std::vector<std::uint8_t> write_col(const ColModel& model);

struct ColTriangle {
    std::uint16_t a, b, c;
    std::uint32_t surface = 0;
};

// Normals from the winding, bounds from the vertices, one grid cell holding every face.
ColModel make_col_model(const std::vector<std::array<float, 3>>& vertices, const std::vector<ColTriangle>& triangles);

}  // namespace pel::authoring
