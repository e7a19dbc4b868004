#pragma once
// GIM pictures decoded to RGBA8.
#include <cstdint>
#include <string>
#include <vector>

#include "formats/byte_span.h"

namespace pel {

struct GimImage {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> rgba;  // rows from the top, R, G, B, A
};

// A decoded picture with its key (a level texture's asset id), byte size and file name.
struct NamedImage {
    std::uint32_t key = 0;
    std::uint32_t size = 0;
    std::string name;
    GimImage image;
};

// One image or palette block of a GIM; `pixels` views the first frame, in `owned`
// when the block had to be unswizzled.
struct GimBlock {
    std::uint32_t header_size = 0;
    std::uint32_t format = 0;
    std::uint32_t order = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t bits_per_pixel = 0;
    std::uint32_t pitch_align = 0;
    std::uint64_t pitch = 0;
    ByteSpan pixels;
    std::vector<std::uint8_t> owned;
};

bool decode_gim(ByteSpan in, GimImage& out, std::string* error = nullptr);

// Reads the block at `offset`; a palette limit other than 0 clamps a one-row block's width.
bool read_gim_image_block(ByteSpan in, std::uint64_t offset, GimBlock& out, std::uint32_t palette_limit);

// Pixel `index` of a row in format 0 to 3 as R, G, B, A; false past the row's bytes.
bool decode_gim_pixel(ByteSpan row, std::uint64_t index, std::uint32_t format, std::uint8_t out[4]);

}  // namespace pel
