#pragma once
// Bink movie files that carry only a header, padded to the size the header states.
#include <cstdint>
#include <vector>

namespace pel::authoring {

struct BinkSpec {
    char revision = 'i';
    std::uint32_t width = 320;
    std::uint32_t height = 240;
    std::uint32_t frames = 30;
    std::uint32_t fps_numerator = 30;
    std::uint32_t fps_denominator = 1;
    std::uint32_t audio_tracks = 0;
    std::uint32_t file_size = 0;  // 0: the smallest size the frame index needs
};

// The smallest file a movie of these counts may have.
std::uint64_t bink_min_size(const BinkSpec& def);

// The header with its size field (file size - 8), zero-padded to the file size.
std::vector<std::uint8_t> write_bink(const BinkSpec& def);

}  // namespace pel::authoring
