#pragma once
// COL collision models (version 8): a triangle soup with a uniform grid of per-cell face lists.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "formats/byte_span.h"

namespace pel {

struct ColFace {
    std::uint16_t indices[3] = {0, 0, 0};
    std::uint16_t flags = 0;
    float plane[16] = {};  // the first three are the face normal
    std::uint32_t surface = 0;
};

struct ColModel {
    std::vector<std::array<float, 3>> vertices;
    std::vector<ColFace> faces;
    std::uint32_t grid_size[3] = {0, 0, 0};
    float cell_size[3] = {5.0f, 10.0f, 5.0f};
    float bounds_min[3] = {0, 0, 0};
    float bounds_max[3] = {0, 0, 0};
    float sphere[4] = {0, 0, 0, 0};
    std::vector<std::uint16_t> cell_counts;
    std::vector<std::uint16_t> cell_refs;
    std::vector<std::uint8_t> tail;

    ColModel() = default;
    ColModel(const ColModel&) = delete;
    ColModel& operator=(const ColModel&) = delete;
    // Moves leave the source's scalars as they were and its vectors empty.
    ColModel(ColModel&& other) noexcept { *this = std::move(other); }
    ColModel& operator=(ColModel&& other) noexcept;

    bool validate(std::string* error = nullptr) const;
};

bool read_col(ByteSpan payload, ColModel& out, std::string* error = nullptr);

}  // namespace pel
