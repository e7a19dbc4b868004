#pragma once
// The frame-capture BMP: 32 bits per pixel, rows from the top, B, G, R, 255.
#include <cstdint>
#include <vector>

namespace pel {

inline constexpr std::uint32_t kBmpHeaderBytes = 54;

// The whole file from R, G, B, A pixels whose rows run from the bottom up
// (as OpenGL reads them back); `rgba` holds width x height x 4 bytes.
std::vector<std::uint8_t> encode_capture_bmp(const std::uint8_t* rgba, std::uint32_t width, std::uint32_t height);

}  // namespace pel
