#pragma once
// Frames of a window-less Dear ImGui context, and the HUD drawing read back from
// its foreground draw list: glyph quads of the HUD typeface decoded to texts,
// textured quads by texture, and coloured vertices.
#include <gtest/gtest.h>
#include <imgui.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "formats/hud_assets.h"
#include "tests/imgui_frames.h"
#include "ui/hud_canvas.h"

namespace pel::test {

inline constexpr std::uint32_t kTypefaceTexture = 7;
inline constexpr std::uint32_t kFirstIconTexture = 100;  // icon n is texture 99 + n
inline constexpr std::uint8_t kGlyphWidth = 6;
inline constexpr std::int8_t kGlyphRise = 12;

// Assets of a given layout: every glyph kGlyphWidth texels wide with offset
// kGlyphRise, `icons` icons uploaded as textures 100, 101, ...
inline HudAssets test_hud(HudLayout layout, std::uint32_t icons = 96) {
    HudAssets hud;
    hud.layout = std::move(layout);
    for (std::size_t c = 0; c < 256; ++c) {
        hud.font_metrics[4 * c + 2] = kGlyphWidth;
        hud.font_metrics[4 * c + 3] = static_cast<std::uint8_t>(kGlyphRise);
    }
    hud.icons.resize(icons);
    for (std::uint32_t i = 0; i < icons; ++i) hud.icon_textures.push_back(kFirstIconTexture + i);
    hud.typeface_texture = kTypefaceTexture;
    return hud;
}

// A layout of `elements` empty shapes and `screens` empty screens.
inline HudLayout blank_layout(std::size_t elements, std::size_t screens = 20) {
    HudLayout l;
    l.elements.resize(elements);
    l.screens.resize(screens);
    return l;
}

inline HudElement box_element(float x0, float y0, float x1, float y1) {
    HudElement e;
    e.type = kHudElementBox;
    e.box[0] = x0, e.box[1] = y0, e.box[2] = x1, e.box[3] = y1;
    return e;
}

// One triangle of a colour at (x, y) relative to the element's offset.
inline HudElement triangle_element(float x, float y, std::uint32_t colour, float offset_x = 0, float offset_y = 0) {
    HudElement e;
    e.offset_x = offset_x, e.offset_y = offset_y;
    e.vertices = {{x, y, colour}, {x + 4, y, colour}, {x, y + 4, colour}};
    return e;
}

struct DrawnText {
    std::string text;
    float x = 0, top = 0, k = 0;  // virtual units: pen start, glyph top less the glyph's rise, scale
    std::uint32_t colour = 0;
};

struct DrawnQuad {
    ImVec2 min, max, uv_min, uv_max;
    std::uint32_t colour = 0;
};

struct HudFrames {
    ImGuiTestContext imgui;

    HudFrames(float width, float height) : imgui(width, height) {}

    void frame(const std::function<void()>& draw, float dt = 1.0f / 60.0f) {
        ImGui::GetIO().DeltaTime = dt;
        ImGui::NewFrame();
        draw();
        ImGui::Render();
    }

    static const ImDrawList& drawn() { return *ImGui::GetForegroundDrawList(); }

    // Quads of one texture in drawing order.
    static std::vector<DrawnQuad> quads(std::uint32_t texture) {
        std::vector<DrawnQuad> out;
        const ImDrawList& l = drawn();
        for (const ImDrawCmd& cmd : l.CmdBuffer) {
            if (reinterpret_cast<std::uintptr_t>(cmd.TextureId) != texture) continue;
            for (unsigned i = 0; i + 6 <= cmd.ElemCount; i += 6) {
                const ImDrawVert& a = l.VtxBuffer[cmd.VtxOffset + l.IdxBuffer[cmd.IdxOffset + i]];
                const ImDrawVert& c = l.VtxBuffer[cmd.VtxOffset + l.IdxBuffer[cmd.IdxOffset + i + 2]];
                out.push_back({a.pos, c.pos, a.uv, c.uv, a.col});
            }
        }
        return out;
    }

    // The HUD texts in drawing order, in the canvas's virtual units.
    static std::vector<DrawnText> texts(const HudCanvas& canvas) {
        std::vector<DrawnText> out;
        float pen = 0;
        for (const DrawnQuad& q : quads(kTypefaceTexture)) {
            const int code = static_cast<int>(std::lround(q.uv_min.x * 16)) + 16 * static_cast<int>(std::lround(q.uv_min.y * 16));
            const float k = (q.max.y - q.min.y) / canvas.scale / 15.0f;
            const float x = (q.min.x - canvas.offset_x) / canvas.scale;
            const float top = (q.min.y - canvas.offset_y) / canvas.scale - kGlyphRise * k;
            if (out.empty() || std::abs(out.back().k - k) > 1e-3f || std::abs(out.back().top - top) > 1e-3f ||
                std::abs(pen - x) > 1e-3f || out.back().colour != q.colour)
                out.push_back({"", x, top, k, q.colour});
            out.back().text += static_cast<char>(code);
            pen = x + (kGlyphWidth + 1) * k;
        }
        return out;
    }

    static const DrawnText* find(const std::vector<DrawnText>& texts, const std::string& text) {
        for (const DrawnText& t : texts)
            if (t.text == text) return &t;
        return nullptr;
    }

    // Bounding box of the untextured vertices of a colour (ImGui's white texel;
    // the test atlas has texture 0); false when there is none.
    static bool colour_box(std::uint32_t colour, ImVec2& min, ImVec2& max) {
        min = ImVec2(1e9f, 1e9f), max = ImVec2(-1e9f, -1e9f);
        const ImDrawList& l = drawn();
        for (const ImDrawCmd& cmd : l.CmdBuffer) {
            if (cmd.TextureId != nullptr) continue;
            for (unsigned i = 0; i < cmd.ElemCount; ++i) {
                const ImDrawVert& v = l.VtxBuffer[cmd.VtxOffset + l.IdxBuffer[cmd.IdxOffset + i]];
                if (v.col != colour) continue;
                min.x = std::min(min.x, v.pos.x), min.y = std::min(min.y, v.pos.y);
                max.x = std::max(max.x, v.pos.x), max.y = std::max(max.y, v.pos.y);
            }
        }
        return min.x <= max.x;
    }
};

}  // namespace pel::test
