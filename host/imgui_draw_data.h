#pragma once
// Mapping Dear ImGui's draw data, laid out in window coordinates, onto the frame.
#include <cstdint>

struct ImDrawData;

namespace pel {

// Scales every clip rectangle and vertex position by (width / display width,
// height / display height) and makes the display size width x height; nothing
// unless both display sides are positive.
void rescale_draw_data(ImDrawData* data, std::uint32_t width, std::uint32_t height);

}  // namespace pel
