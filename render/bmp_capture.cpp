/*
 * Builds a complete BMP in memory from a bottom-up RGBA read-back, flipping the rows and swapping
 * red with blue. Header numbers go through put32 byte by byte, low byte first, so the host's byte
 * order does not matter.
 */
#include "render/bmp_capture.h"

#include <cstddef>

namespace pel {
namespace {

void put32(std::uint8_t* p, std::uint32_t v) {
    p[0] = std::uint8_t(v);
    p[1] = std::uint8_t(v >> 8);
    p[2] = std::uint8_t(v >> 16);
    p[3] = std::uint8_t(v >> 24);
}

}  // namespace

std::vector<std::uint8_t> encode_capture_bmp(const std::uint8_t* rgba, std::uint32_t width, std::uint32_t height) {
    const std::size_t row_bytes = std::size_t(width) * 4;
    const std::size_t pixel_bytes = row_bytes * height;
    std::vector<std::uint8_t> file(kBmpHeaderBytes + pixel_bytes, 0);
    std::uint8_t* h = file.data();
    h[0] = 'B';
    h[1] = 'M';
    // A 320 x 200 capture has 256000 pixel bytes, so this field holds 256054.
    put32(h + 2, std::uint32_t(kBmpHeaderBytes + pixel_bytes));
    put32(h + 10, kBmpHeaderBytes);
    put32(h + 14, 40);
    put32(h + 18, width);
    put32(h + 22, std::uint32_t(-std::int64_t(height)));  // negative height: rows top to bottom
    h[26] = 1;
    h[28] = 32;
    put32(h + 34, std::uint32_t(pixel_bytes));
    std::uint8_t* out = file.data() + kBmpHeaderBytes;
    for (std::uint32_t y = 0; y < height; ++y) {
        // The source row counts down while `out` moves up: with height 200, y = 0 reads row 199.
        const std::uint8_t* src = rgba + std::size_t(height - 1 - y) * row_bytes;
        for (std::uint32_t x = 0; x < width; ++x, src += 4, out += 4) {
            out[0] = src[2];
            out[1] = src[1];
            out[2] = src[0];
            out[3] = 255;
        }
    }
    return file;
}

}  // namespace pel
