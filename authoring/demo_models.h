#pragma once
// A textured model and a few pictures for the demo disc.
#include <cstdint>
#include <vector>

namespace pel::authoring {

// Asset id of the picture that the demo model's material names.
inline constexpr std::uint32_t kDemoTextureId = 0x7E570001;
inline constexpr std::uint32_t kDemoModelId = 0x7E570100;

// A rigid GDE box of 2 by 2 units, from bottom to top in height (a cube by default), its six
// faces textured with the demo checker picture.
std::vector<std::uint8_t> demo_textured_model_asset(float bottom = -1.0f, float top = 1.0f);

// GIM pictures: the 64 x 64 checker texture (4-bit indexed, swizzled) first, then an
// RGBA8888 gradient, an RGBA5650 icon and an 8-bit indexed ramp.
std::vector<std::vector<std::uint8_t>> demo_pictures();

struct DemoDisc;
// Adds "/ART/DEMOPICS.PAK", a PAKK of the pictures.
void add_demo_models(DemoDisc& disc);

}  // namespace pel::authoring
