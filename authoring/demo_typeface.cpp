/*
 * Rasterises the printable ASCII characters of a font with FreeType into a 256 by 256 sheet of
 * coverage levels and records four metric bytes for each. The sheet is made on the first call of
 * demo_typeface and shared from then on; a failure to open the font or load a glyph throws.
 */
#include "authoring/demo_typeface.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <stdexcept>

namespace pel::authoring {
namespace {

constexpr int kSize = 256;
constexpr int kCell = 16;
// One row short of the cell, so the last row of every cell stays 0.
constexpr int kGlyphRows = 15;

struct Library {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    Library() {
        if (FT_Init_FreeType(&library) != 0) throw std::runtime_error("HUD typeface: FreeType does not start");
        if (FT_New_Face(library, kTypefaceFontPath, 0, &face) != 0 ||
            FT_Set_Pixel_Sizes(face, 0, kTypefacePixels) != 0) {
            // The destructor does not run when the constructor throws, so the library is released
            // here; that also frees a face already opened.
            FT_Done_FreeType(library);
            throw std::runtime_error(std::string("HUD typeface: cannot read ") + kTypefaceFontPath +
                                     " (the fonts-dejavu-core package)");
        }
    }
    ~Library() {
        FT_Done_Face(face);
        FT_Done_FreeType(library);
    }
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;
};

// Rasterises code c into its cell; returns the glyph's width in texels.
std::uint8_t put_glyph(FT_Face face, std::uint32_t c, std::vector<std::uint8_t>& levels) {
    if (FT_Load_Char(face, c, FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL) != 0)
        throw std::runtime_error("HUD typeface: no glyph for code " + std::to_string(c));
    const FT_GlyphSlot g = face->glyph;
    const FT_Bitmap& b = g->bitmap;
    const int left = std::max(0, g->bitmap_left);
    // The advance is in 26.6 fixed point; adding 32 rounds to the nearest pixel, so 608 (9.5)
    // becomes 10.
    const int advance = static_cast<int>((g->advance.x + 32) >> 6);
    // One texel less than the advance, since rasterise adds it back, unless the bitmap reaches
    // further.
    const int width = std::clamp(std::max(advance - 1, left + static_cast<int>(b.width)), 1, kCell);
    const int x0 = kCell * static_cast<int>(c % 16), y0 = kCell * static_cast<int>(c / 16);
    for (int row = 0; row < static_cast<int>(b.rows); ++row) {
        const int y = kTypefaceBaseline - g->bitmap_top + row;
        if (y < 0 || y >= kGlyphRows) continue;
        for (int col = 0; col < static_cast<int>(b.width); ++col) {
            const int x = left + col;
            if (x >= width) break;
            const std::uint8_t cover = b.buffer[row * b.pitch + col];
            levels[static_cast<std::size_t>((y0 + y) * kSize + x0 + x)] =
                static_cast<std::uint8_t>((cover * (kTypefaceLevels - 1) + 127) / 255);
        }
    }
    return static_cast<std::uint8_t>(width);
}

DemoTypeface rasterise() {
    const Library ft;
    DemoTypeface t;
    t.levels.assign(static_cast<std::size_t>(kSize) * kSize, 0);
    for (std::uint32_t c = 0x20; c <= 0x7E; ++c) {
        const std::uint8_t w = put_glyph(ft.face, c, t.levels);
        t.metrics[4 * c + 0] = static_cast<std::uint8_t>(w + 1);
        t.metrics[4 * c + 1] = 0;
        t.metrics[4 * c + 2] = w;
        t.metrics[4 * c + 3] = kTypefaceRise;
    }
    return t;
}

}  // namespace

const DemoTypeface& demo_typeface() {
    // Should rasterise throw, the static stays unset and the next call tries again.
    static const DemoTypeface typeface = rasterise();
    return typeface;
}

// Maps level 0 to 0 and the top level to 128, rounding between.
std::uint8_t typeface_level_alpha(std::uint8_t level) {
    return static_cast<std::uint8_t>((level * 128u + (kTypefaceLevels - 1) / 2) / (kTypefaceLevels - 1));
}

}  // namespace pel::authoring
