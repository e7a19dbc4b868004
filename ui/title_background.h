#pragma once
// The title background behind the front end: the two halves of the title picture, dimmed.
#include <cstdint>
#include <vector>

namespace pel {

// On ImGui's background draw list of the frame; the picture only when there are exactly two halves.
void draw_title_background(const std::vector<std::uint32_t>& textures);

}  // namespace pel
