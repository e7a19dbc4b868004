#pragma once
// The rendered frame read back into memory for a screenshot.
#include <cstdint>
#include <string>
#include <vector>

namespace pel {

// Reads the frame texture (waiting for the GPU) as R, G, B, A pixels with
// packed rows from the top; alpha is 255, so a screenshot is opaque wherever
// the frame blended. The GL context must be current. On failure the error is
// "Creating the screenshot buffer failed (0x...)" or "Reading the screenshot failed (0x...)".
bool read_back_buffer(std::uint32_t texture, std::vector<std::uint8_t>& rgba, std::uint32_t& width,
                      std::uint32_t& height, std::string* error);

}  // namespace pel
