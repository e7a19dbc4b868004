/*
 * Draws HUD and pause-screen shapes, text, icons and bars into ImGui's foreground draw list. A
 * canvas maps virtual screen units to pixels with one scale and an offset, and the draw methods
 * take virtual coordinates and apply that mapping as they emit vertices. Layout elements end up in
 * draw_triangles, while text goes through draw_glyphs, whose pen steps match the widths that
 * text_width adds up. The list is fetched when the canvas is made, so a canvas should be made and
 * used within one ImGui frame.
 */
#include "ui/hud_canvas.h"

#include <imgui.h>

#include <algorithm>

#include "ui/pause_menu.h"
#include "ui/texture_id.h"

namespace pel {
namespace {

// Only draw_screen leaves this element out; draw_element and draw_resolved still draw it when
// asked.
constexpr std::uint32_t kSkippedElement = 1179;
constexpr float kFontTexels = 256.0f;
constexpr float kTextScale = 0.75f;
constexpr float kTextRise = 3.4f;  // glyph tops of scaled text lie this far above the pen, times k
// Triangles per reservation, so that a large shape can move to a new vertex offset.
constexpr std::size_t kTrianglesPerChunk = 1024;

HudCanvas make_canvas(const HudAssets& hud, const HudLayout* layout, float height, float shift, bool centre_y) {
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    HudCanvas c{hud, layout, ImGui::GetForegroundDrawList()};
    // The smaller ratio is used for both axes, so the whole virtual screen fits without
    // distortion. Spare width is split evenly at the sides; spare height is split only with
    // `centre_y`, and otherwise falls below the screen.
    c.scale = std::min(display.x / kHudScreenWidth, display.y / height);
    c.offset_x = (display.x - kHudScreenWidth * c.scale) / 2.0f;
    c.offset_y = centre_y ? (display.y - height * c.scale) / 2.0f + shift * c.scale : 0.0f;
    return c;
}

// f held to [0, 1]; NaN gives 0.
float bar_fraction(float f) { return f > 1.0f ? 1.0f : (f > 0.0f ? f : 0.0f); }

}  // namespace

HudCanvas HudCanvas::hud_screen(const HudAssets& hud) {
    return make_canvas(hud, &hud.layout, kHudScreenHeight, 0.0f, false);
}

HudCanvas HudCanvas::pause_screen(const HudAssets& hud, const HudLayout* layout) {
    return make_canvas(hud, layout, kPauseScreenHeight, kPauseScreenShift, true);
}

void HudCanvas::draw_screen(std::uint32_t n) const {
    if (layout == nullptr || n >= layout->screens.size()) return;
    for (const std::uint32_t element : layout->screens[n])
        if (element != kSkippedElement) draw_resolved(element);
}

void HudCanvas::draw_triangles(const HudVertex* vertices, std::size_t count, float x, float y) const {
    // The white texel of the font atlas leaves the vertex colours unchanged, so plain shapes need
    // no texture switch.
    const ImVec2 uv = ImGui::GetFontTexUvWhitePixel();
    // Vertices left over after the last full triangle are dropped: 8 vertices give 2 triangles.
    const std::size_t triangles = count / 3;
    for (std::size_t first = 0; first < triangles; first += kTrianglesPerChunk) {
        // 2500 triangles go out as 1024, 1024 and 452.
        const std::size_t n = std::min(kTrianglesPerChunk, triangles - first) * 3;
        list->PrimReserve(static_cast<int>(n), static_cast<int>(n));
        for (std::size_t i = first * 3; i < first * 3 + n; ++i) {
            const HudVertex& v = vertices[i];
            // The index goes first because PrimWriteVtx advances _VtxCurrentIdx.
            list->PrimWriteIdx(static_cast<ImDrawIdx>(list->_VtxCurrentIdx));
            list->PrimWriteVtx(ImVec2(offset_x + (x + v.x) * scale, offset_y + (y + v.y) * scale), uv, v.colour);
        }
    }
}

void HudCanvas::draw_element(std::uint32_t element, float x, float y) const {
    if (layout == nullptr || element >= layout->elements.size()) return;
    const HudElement& e = layout->elements[element];
    if (e.type != kHudElementParts) return;
    // Subtracting the element's own offset makes x and y the place where that offset point lands.
    draw_triangles(e.vertices.data(), e.vertices.size(), x - e.offset_x, y - e.offset_y);
}

void HudCanvas::draw_resolved(std::uint32_t element) const {
    if (layout == nullptr) return;
    float dx = 0.0f, dy = 0.0f;
    if (const HudElement* e = layout->resolve_target(element, dx, dy))
        draw_triangles(e->vertices.data(), e->vertices.size(), dx, dy);
}

void HudCanvas::draw_sprite(const HudRef& ref) const {
    if (layout == nullptr) return;
    float dx = 0.0f, dy = 0.0f;
    // A reference that resolves wins, and then ref.x and ref.y are not used. If it is 0 or does
    // not resolve, the plain element is tried, where 0 again means none.
    if (ref.reference != 0) {
        if (const HudElement* e = layout->resolve_target(ref.reference, dx, dy))
            return draw_triangles(e->vertices.data(), e->vertices.size(), dx, dy);
    }
    if (ref.element != 0) draw_element(ref.element, ref.x, ref.y);
}

float HudCanvas::advance(char c, float k) const {
    // Each character has four metric bytes, the third being its width; one unit of gap is added
    // before scaling, so a width of 9 at k 0.75 advances 7.5. The cast keeps bytes above 127 from
    // becoming negative indices where char is signed.
    return static_cast<float>(hud.font_metrics[4 * static_cast<std::uint8_t>(c) + 2] + 1) * k;
}

// The gap after the last character is included, so right-aligned text ends k units short of its
// edge.
float HudCanvas::text_width(std::string_view text, float k) const {
    float w = 0.0f;
    for (const char c : text) w += advance(c, k);
    return w;
}

void HudCanvas::draw_glyphs(std::string_view text, float x, float y_top, float k, std::uint32_t colour) const {
    list->PushTextureID(imgui_texture(hud.typeface_texture));
    float pen = x;
    for (const char ch : text) {
        const auto c = static_cast<std::uint8_t>(ch);
        const float w = hud.font_metrics[4 * c + 2];
        // The fourth metric byte is signed, so a glyph can be shifted up as well as down.
        const float v = static_cast<std::int8_t>(hud.font_metrics[4 * c + 3]);
        if (w > 0.0f) {
            // The atlas is a 16 by 16 grid of 16-texel cells in character order: 'A', 65, is in
            // column 1 and row 4, at texel (16, 64).
            const float u0 = 16.0f * static_cast<float>(c % 16), t0 = 16.0f * static_cast<float>(c / 16);
            const float top = y_top + v * k;
            list->PrimReserve(6, 4);
            list->PrimRectUV(ImVec2(offset_x + pen * scale, offset_y + top * scale),
                             ImVec2(offset_x + (pen + w * k) * scale, offset_y + (top + kHudGlyphHeight * k) * scale),
                             ImVec2(u0 / kFontTexels, t0 / kFontTexels),
                             ImVec2((u0 + w) / kFontTexels, (t0 + kHudGlyphHeight) / kFontTexels), colour);
        }
        // Outside the width test, so a character of zero width still moves the pen by k.
        pen += (w + 1.0f) * k;
    }
    list->PopTextureID();
}

void HudCanvas::draw_text(std::string_view text, float x, float y, bool right_aligned) const {
    const float start = right_aligned ? x - text_width(text, kTextScale) : x;
    // Here y is the bottom of the glyph cell, whereas draw_text_scaled takes a y near its top.
    draw_glyphs(text, start, y - kHudGlyphHeight * kTextScale, kTextScale, kTextWhite);
}

void HudCanvas::draw_text_scaled(std::string_view text, float x, float y, float k, std::uint32_t colour) const {
    draw_glyphs(text, x, y - kTextRise * k, k, colour);
}

void HudCanvas::draw_text_fit(std::string_view text, float x0, float y0, float x1, float y1, float k,
                              std::uint32_t colour) const {
    const float room = x1 - x0 - 4.0f;
    const float wide = text_width(text, k);
    // Width grows in proportion to k, so one correction is enough: in a box 100 wide the room is
    // 96, and text 192 wide at k 1 is drawn at k 0.5. Text that already fits is never enlarged.
    if (wide > room) k = k * room / wide;
    const float w = text_width(text, k);
    draw_text_scaled(text, (x0 + x1 - w) / 2.0f, (y0 + y1 - kHudGlyphHeight * k) / 2.0f, k, colour);
}

// Returns the number of wrapped lines in the whole text. Skipped lines and those below y1 are
// counted too, so the result depends on neither `skip` nor the box height.
std::uint32_t HudCanvas::draw_wrapped_text(std::string_view text, float x0, float y0, float x1, float y1, float k,
                                           std::uint32_t skip) const {
    const float h = kHudGlyphHeight * k + 2.0f;
    const float room = x1 - x0;
    float y = y0;
    std::uint32_t lines = 0;
    std::size_t start = 0;
    // `<=` lets a final newline yield one last empty paragraph; `start` then passes the size and
    // ends the loop.
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view paragraph = text.substr(start, end - start);
        start = end + 1;
        if (paragraph.empty()) {
            // A blank line takes half a line's height and is not counted in `lines`.
            if (lines >= skip) y += h / 2.0f;
            continue;
        }
        while (!paragraph.empty()) {
            // The longest run of whole words that fits; else the first word alone.
            std::size_t cut = std::string_view::npos;
            float width = 0.0f;
            // At index i, `width` covers the characters before i, and the pass at the end closes
            // the last word. With 6 units per character and room 30, "abc de" records a cut at 3
            // (18 units) and stops at 6 (36 units), so "abc" is the line.
            for (std::size_t i = 0; i <= paragraph.size(); ++i) {
                if (i == paragraph.size() || paragraph[i] == ' ') {
                    if (width > room) break;
                    cut = i;
                }
                if (i < paragraph.size()) width += advance(paragraph[i], k);
            }
            if (cut == std::string_view::npos) {
                // A first word wider than the room gets its own line and runs past x1; without
                // this cut the loop would have no place to break.
                cut = paragraph.find(' ');
                if (cut == std::string_view::npos) cut = paragraph.size();
            }
            if (lines >= skip) {
                // A line is drawn only if its full height fits above y1, but y and the count move
                // on either way.
                if (y + h <= y1) draw_text_scaled(paragraph.substr(0, cut), x0, y, k, kTextWhite);
                y += h;
            }
            ++lines;
            paragraph.remove_prefix(cut);
            if (!paragraph.empty()) paragraph.remove_prefix(1);  // the space at the break
        }
    }
    return lines;
}

bool HudCanvas::has_icon(std::uint32_t icon) const {
    // Icons are numbered from 1, with 0 for none, and both lists must reach the number because
    // draw_texture reads the texture at icon - 1.
    return icon != 0 && icon <= hud.icons.size() && icon <= hud.icon_textures.size();
}

void HudCanvas::draw_texture(std::uint32_t icon, float cx, float cy, float width, float height) const {
    if (!has_icon(icon)) return;
    list->AddImage(imgui_texture(hud.icon_textures[icon - 1]),
                   ImVec2(offset_x + (cx - width / 2.0f) * scale, offset_y + (cy - height / 2.0f) * scale),
                   ImVec2(offset_x + (cx + width / 2.0f) * scale, offset_y + (cy + height / 2.0f) * scale));
}

void HudCanvas::fill_rect(float x0, float y0, float x1, float y1, std::uint32_t colour) const {
    list->AddRectFilled(ImVec2(offset_x + x0 * scale, offset_y + y0 * scale),
                        ImVec2(offset_x + x1 * scale, offset_y + y1 * scale), colour);
}

void HudCanvas::fill_gradient(float x0, float y0, float x1, float y1, std::uint32_t top, std::uint32_t bottom) const {
    // ImGui takes the corner colours clockwise from the upper left, hence top twice and then
    // bottom twice.
    list->AddRectFilledMultiColor(ImVec2(offset_x + x0 * scale, offset_y + y0 * scale),
                                  ImVec2(offset_x + x1 * scale, offset_y + y1 * scale), top, top, bottom, bottom);
}

void HudCanvas::draw_bar(std::uint32_t element, float fraction, std::uint32_t segments, std::uint32_t top,
                         std::uint32_t bottom) const {
    if (layout == nullptr || element >= layout->elements.size()) return;
    const float* box = layout->elements[element].box;
    const float x0 = box[0], y0 = box[1], x1 = box[2], y1 = box[3];
    fill_rect(x0 - 1.0f, y0 - 1.0f, x1 + 1.0f, y1 + 1.0f, 0xa0202020u);
    fill_rect(x0, y0, x1, y1, 0xff000000u);
    // Zero segments leave just the empty frame and avoid dividing by zero below.
    if (segments == 0) return;
    const float f = bar_fraction(fraction);
    const float n = static_cast<float>(segments);
    for (std::uint32_t i = 0; i < segments; ++i) {
        // Each segment ends at its own boundary or at the fraction, whichever is less. With 4
        // segments and 0.6, two are full, the third runs from 0.5 to 0.6 and the fourth is not
        // drawn.
        const float c = std::min(f, static_cast<float>(i + 1) / n);
        if (static_cast<float>(i) / n >= c) break;
        const float left = x0 + (x1 - x0) * static_cast<float>(i) / n;
        // One unit is left as a gap between segments; the clamp keeps a sliver narrower than that
        // from ending left of its start.
        const float right = std::max(x0 + (x1 - x0) * c - 1.0f, left);
        fill_gradient(left, y0, right, y1, top, bottom);
    }
}

}  // namespace pel
