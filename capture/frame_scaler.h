#pragma once
// Box-filter downscaling of RGBA frames with fixed-point weights, for the
// recorder's CPU path.
#include <cstdint>
#include <vector>

namespace pel {

// One axis: for each output pixel, its first source pixel and the 16.16 weights
// of the source pixels from there on. Each non-empty weight list sums to 65536.
struct ResampleTable {
    std::vector<std::uint32_t> first;
    std::vector<std::vector<std::uint32_t>> weights;
};

ResampleTable build_resample_table(std::uint32_t source_size, std::uint32_t output_size);

// Work space of convert_frame_cpu, kept between frames to save allocations.
struct ScalerBuffers {
    std::vector<std::uint16_t> rows;  // horizontally scaled source rows
    std::vector<std::uint64_t> sums;  // one output row's sums
};

// Scales packed RGBA rows into output_width x output_height pixels stored as
// B, G, R, 255. `output` holds output_width * output_height * 4 bytes; the
// tables are built for these sizes.
void convert_frame_cpu(const std::uint8_t* rgba, std::uint32_t source_width, std::uint32_t source_height,
                       const ResampleTable& horizontal, const ResampleTable& vertical, std::uint32_t output_width,
                       std::uint32_t output_height, std::uint8_t* output,
                       ScalerBuffers* buffers = nullptr);

}  // namespace pel
