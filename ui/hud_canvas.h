#pragma once
// Drawing in the HUD's fixed virtual screen with the disc's HUD shapes, typeface
// and icons, on Dear ImGui's foreground draw list of the frame.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "formats/hud_assets.h"

struct ImDrawList;

namespace pel {

struct HudRef;

inline constexpr std::uint32_t kTextWhite = 0xffffffffu;
inline constexpr float kHudScreenWidth = 480.0f;
inline constexpr float kHudScreenHeight = 272.0f;
inline constexpr float kPauseScreenHeight = 326.0f;
inline constexpr float kPauseScreenShift = 27.0f;  // the pause menu's y = 0 lies this far into its band
inline constexpr float kHudGlyphHeight = 15.0f;

// A short-lived drawing context: the virtual point (x, y) is drawn at the window
// pixel (offset_x + x * scale, offset_y + y * scale). Element shapes come from
// `layout`, which may be null (then no shape is drawn); the font and icons from `hud`.
struct HudCanvas {
    const HudAssets& hud;
    const HudLayout* layout = nullptr;
    ImDrawList* list = nullptr;
    float offset_x = 0.0f;
    float offset_y = 0.0f;
    float scale = 1.0f;

    // 480 x 272 at the top of ImGui's display, centred across it.
    static HudCanvas hud_screen(const HudAssets& hud);
    // 480 x 326 centred in the display, y shifted 27 units down; shapes from layout.
    static HudCanvas pause_screen(const HudAssets& hud, const HudLayout* layout);

    // Every element of screen n but 1179 through its reference chain; nothing for a screen beyond the layout.
    void draw_screen(std::uint32_t n) const;
    void draw_triangles(const HudVertex* vertices, std::size_t count, float x, float y) const;
    void draw_sprite(const HudRef& ref) const;
    // Element's own shape (its offset taken away) at (x, y); through its chain at no offset.
    void draw_element(std::uint32_t element, float x, float y) const;
    void draw_resolved(std::uint32_t element) const;
    void draw_text(std::string_view text, float x, float y, bool right_aligned) const;
    void draw_text_scaled(std::string_view text, float x, float y, float k, std::uint32_t colour) const;
    void draw_text_fit(std::string_view text, float x0, float y0, float x1, float y1, float k,
                       std::uint32_t colour) const;
    // Returns the number of lines of the non-empty paragraphs, skipped ones included.
    std::uint32_t draw_wrapped_text(std::string_view text, float x0, float y0, float x1, float y1, float k,
                                    std::uint32_t skip) const;
    // Icon n (1-based) over the box of that centre and size; nothing for 0 or an icon it lacks.
    void draw_texture(std::uint32_t icon, float cx, float cy, float width, float height) const;
    bool has_icon(std::uint32_t icon) const;
    // A bar of N segments on the element's box; nothing for an element beyond the layout.
    void draw_bar(std::uint32_t element, float fraction, std::uint32_t segments, std::uint32_t top,
                  std::uint32_t bottom) const;

    void fill_rect(float x0, float y0, float x1, float y1, std::uint32_t colour) const;
    void fill_gradient(float x0, float y0, float x1, float y1, std::uint32_t top, std::uint32_t bottom) const;
    // Width of a text at scale k: the sum of its glyphs' advances.
    float text_width(std::string_view text, float k) const;

    float advance(char c, float k) const;

private:
    void draw_glyphs(std::string_view text, float x, float y_top, float k, std::uint32_t colour) const;
};

}  // namespace pel
