#pragma once
// RGB pictures to NV12 (BT.709, limited range) for the encoder: the luma of
// every pixel and, for each 2 x 2 block, the chroma of its mean colour, as the
// GPU pass computes them.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace pel {

// Where R and B lie in a 32-bit pixel (G is byte 1; byte 3 is not read).
enum class PixelOrder { rgbx, bgrx };

// Column sums of a row pair, kept between frames.
struct Nv12Scratch {
    std::vector<std::int16_t> sums;
};

// Converts the top-left width x height pixels of `pixels`, whose rows lie
// `pitch` bytes apart (negative when they run bottom-up in memory, `pixels`
// being the top row), into `height` luma rows and height / 2 rows of
// interleaved U, V, each `width` bytes. An odd width or height loses its last
// column or row.
void rgb_to_nv12(const std::uint8_t* pixels, std::ptrdiff_t pitch, PixelOrder order, std::uint32_t width,
                 std::uint32_t height, std::uint8_t* luma, std::ptrdiff_t luma_pitch, std::uint8_t* chroma,
                 std::ptrdiff_t chroma_pitch, Nv12Scratch& scratch);

}  // namespace pel
