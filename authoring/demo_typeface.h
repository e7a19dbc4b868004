#pragma once
// The demo disc's HUD typeface: DejaVu Sans Bold rasterised with FreeType into the
// 256 x 256 picture of 16 x 16 cells the HUD draws from, with its glyph metrics.
//
// Every printable ASCII code 0x20-0x7E has a glyph in its cell (column c mod 16,
// row c div 16) on the rows 0 to 14, the baseline under row kTypefaceBaseline - 1;
// its width (metrics byte 2) is the glyph's advance less the one texel the HUD adds,
// so proportional text keeps the face's spacing. Other codes have no glyph and width 0.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace pel::authoring {

inline constexpr const char* kTypefaceFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
inline constexpr std::uint32_t kTypefacePixels = 13;   // the face's pixel size
inline constexpr std::int32_t kTypefaceBaseline = 12;  // cell rows above the baseline
inline constexpr std::uint8_t kTypefaceRise = 3;       // metrics byte 3 of every glyph
inline constexpr std::uint32_t kTypefaceLevels = 16;   // palette entries: 0 the ground, 1..15 coverage

// The typeface as it is written: one coverage level 0..15 per texel, 256 x 256, and
// the metric records. Rasterised once; throws std::runtime_error when the font is absent.
struct DemoTypeface {
    std::vector<std::uint8_t> levels;
    std::array<std::uint8_t, 1024> metrics{};
};
const DemoTypeface& demo_typeface();

// Alpha of a coverage level in the disc's scale (128 opaque); level 0 is the magenta ground.
std::uint8_t typeface_level_alpha(std::uint8_t level);

}  // namespace pel::authoring
