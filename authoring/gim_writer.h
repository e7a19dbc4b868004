#pragma once
// Writes GIM pictures in every pixel format the decoder reads.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace pel::authoring {

enum GimFormat : std::uint16_t {
    kGim5650 = 0,
    kGim5551 = 1,
    kGim4444 = 2,
    kGim8888 = 3,
    kGimIndex4 = 4,
    kGimIndex8 = 5,
};

// One image or palette: linear rows of packed pixels without padding (row bytes =
// (bits per pixel x width + 7) / 8). The writer pads rows to the pitch and swizzles.
struct GimLayer {
    std::uint16_t format = kGim8888;
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    bool swizzled = false;
    std::uint16_t pitch_align = 16;
    std::vector<std::uint8_t> pixels;
};

struct GimSpec {
    GimLayer image;
    std::optional<GimLayer> palette;
    bool nested = true;  // image and palette inside a picture block inside a root block
};

// The file and where its blocks start (palette offsets 0 without a palette).
struct GimFile {
    std::vector<std::uint8_t> bytes;
    std::size_t image_block = 0;
    std::size_t image_content = 0;
    std::size_t palette_block = 0;
    std::size_t palette_content = 0;
};

GimFile write_gim(const GimSpec& def);

std::uint32_t gim_bits_per_pixel(std::uint16_t format);

// R, G, B, A bytes packed into format 0 to 3 by keeping each channel's top bits.
std::uint32_t gim_pack_pixel(std::uint16_t format, const std::uint8_t rgba[4]);

// Packed rows of an RGBA8 picture in format 0 to 3.
std::vector<std::uint8_t> gim_pack_rgba(std::uint16_t format, std::uint16_t width, std::uint16_t height,
                                        const std::vector<std::uint8_t>& rgba);

// Packed rows of palette indices in format 4 or 5 (even pixel in the low nibble).
std::vector<std::uint8_t> gim_pack_indices(std::uint16_t format, std::uint16_t width, std::uint16_t height,
                                           const std::vector<std::uint8_t>& indices);

// An RGBA8 picture as a linear, nested RGBA8888 GIM.
std::vector<std::uint8_t> write_gim_rgba(std::uint16_t width, std::uint16_t height,
                                         const std::vector<std::uint8_t>& rgba);

}  // namespace pel::authoring
