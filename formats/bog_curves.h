#pragma once
// Curves of a level's BOG section: named polylines with a data word per point.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "formats/byte_span.h"

namespace pel {

struct LevelPath {
    std::uint32_t id = 0;     // offset of the curve's directory row within the BOG section
    std::uint32_t word = 0;
    std::uint32_t word2 = 0;
    std::string name;         // at most 128 characters
    std::vector<std::array<float, 3>> points;
    std::vector<std::uint32_t> point_data_offsets;  // 0 for none
    std::vector<std::uint32_t> point_data;          // the word at each offset, or 0
};

// Replaces paths on success; any failure leaves them as they were.
bool read_bog_curves(ByteSpan bog, std::vector<LevelPath>& paths, std::string* error = nullptr);

}  // namespace pel
