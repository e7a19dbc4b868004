#pragma once
// Dear ImGui contexts without a window (a built font atlas, no settings file),
// their frames and the texts a frame drew.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cstdio>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace pel::test {

struct ImGuiTestContext {
    ImGuiContext* context = ImGui::CreateContext();

    ImGuiTestContext(float width, float height) {
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        io.DisplaySize = ImVec2(width, height);
        io.DeltaTime = 1.0f / 60.0f;
        unsigned char* pixels = nullptr;
        int w = 0, h = 0;
        io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
    }
    ~ImGuiTestContext() { ImGui::DestroyContext(context); }
    ImGuiTestContext(const ImGuiTestContext&) = delete;
    ImGuiTestContext& operator=(const ImGuiTestContext&) = delete;
};

// Frames of a test context and the texts they drew.
// One ImGui context with a built font and no settings file.
struct ImGuiFrames {
    ImGuiTestContext imgui;

    explicit ImGuiFrames(float width = 1280.0f, float height = 720.0f) : imgui(width, height) {}

    // One frame; returns the texts it showed, one per line.
    std::string frame(const std::function<void()>& draw) {
        ImGui::NewFrame();
        draw();
        EXPECT_EQ(GImGui->CurrentWindowStack.Size, 1);  // every Begin has its End
        ImGui::Render();
        EXPECT_TRUE(ImGui::GetDrawData()->Valid);
        return drawn_text();
    }
    struct DrawnLine {
        std::string text;
        ImVec2 at;              // top left of its first glyph
        std::vector<float> xs;  // left edge of each byte's glyph (a space: where the pen was)
    };
    // The frame's text read back from its glyph quads: one line per draw list
    // and baseline, a space wherever the pen skipped a space's advance.
    static std::vector<DrawnLine> drawn_lines() {
        const ImFont* font = ImGui::GetIO().Fonts->Fonts[0];
        const float space = font->FindGlyph(' ')->AdvanceX;
        struct Quad { float top, pen; const ImFontGlyph* glyph; float scale; ImVec2 at; };
        std::vector<DrawnLine> out;
        const ImDrawData* data = ImGui::GetDrawData();
        for (int l = 0; l < data->CmdListsCount; ++l) {
            const ImVector<ImDrawVert>& v = data->CmdLists[l]->VtxBuffer;
            std::vector<Quad> quads;
            for (int i = 0; i + 3 < v.Size; ++i) {
                for (const ImFontGlyph& g : font->Glyphs) {
                    if (!g.Visible || v[i].uv.x != g.U0 || v[i].uv.y != g.V0 || v[i + 2].uv.x != g.U1 ||
                        v[i + 2].uv.y != g.V1 || v[i + 1].uv.x != g.U1 || v[i + 1].uv.y != g.V0)
                        continue;
                    const float scale = (v[i + 1].pos.x - v[i].pos.x) / (g.X1 - g.X0);
                    quads.push_back({v[i].pos.y - g.Y0 * scale, v[i].pos.x - g.X0 * scale, &g, scale, v[i].pos});
                    i += 3;
                    break;
                }
            }
            std::stable_sort(quads.begin(), quads.end(), [](const Quad& a, const Quad& b) {
                return a.top < b.top - 0.5f || (std::abs(a.top - b.top) <= 0.5f && a.pen < b.pen);
            });
            for (std::size_t q = 0; q < quads.size(); ++q) {
                if (q > 0 && std::abs(quads[q].top - quads[q - 1].top) <= 0.5f) {
                    const float expected = quads[q - 1].pen + quads[q - 1].glyph->AdvanceX * quads[q - 1].scale;
                    const long gaps = std::lround((quads[q].pen - expected) / (space * quads[q].scale));
                    if (gaps > 0) {
                        out.back().text.append(static_cast<std::size_t>(gaps), ' ');
                        out.back().xs.resize(out.back().text.size(), expected);
                    }
                } else {
                    out.push_back({"", quads[q].at, {}});
                }
                std::string& line = out.back().text;
                const unsigned c = quads[q].glyph->Codepoint;
                if (c < 0x80) {
                    line += static_cast<char>(c);
                } else if (c < 0x800) {
                    line += static_cast<char>(0xC0 | (c >> 6));
                    line += static_cast<char>(0x80 | (c & 0x3F));
                } else {
                    line += static_cast<char>(0xE0 | (c >> 12));
                    line += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
                    line += static_cast<char>(0x80 | (c & 0x3F));
                }
                out.back().xs.resize(line.size(), quads[q].at.x);
            }
        }
        return out;
    }
    static std::string drawn_text() {
        std::string out;
        for (const DrawnLine& line : drawn_lines()) out += line.text + '\n';
        return out;
    }
    // A point inside the first glyph of the text where a line first holds it; false when none does.
    static bool text_at(const std::string& text, ImVec2& at) {
        for (const DrawnLine& line : drawn_lines()) {
            const std::size_t found = line.text.find(text);
            if (found == std::string::npos) continue;
            at = ImVec2(line.xs[found] + 2.0f, line.at.y + 2.0f);
            return true;
        }
        return false;
    }
    // A mouse click where the text was drawn, over the frames it takes; false when the text is not drawn.
    bool click(const std::string& text, const std::function<void()>& draw) {
        frame(draw);
        ImVec2 at;
        if (!text_at(text, at)) return false;
        ImGuiIO& io = ImGui::GetIO();
        io.MousePos = at;
        frame(draw);
        io.MouseDown[0] = true;
        frame(draw);
        io.MouseDown[0] = false;
        frame(draw);
        return true;
    }
    // Window of the name drawn in the last frame; null when it was not.
    static ImGuiWindow* shown_window(const char* name) {
        ImGuiWindow* w = ImGui::FindWindowByName(name);
        return w && w->WasActive ? w : nullptr;
    }
    // The windows of the last frame that cut some of their contents off: a window
    // reaching past the display, contents wider than what the window shows (no
    // window here scrolls sideways), or taller in one that cannot scroll. One
    // line per window, empty when everything shows whole.
    static std::vector<std::string> clipped_windows() {
        std::vector<std::string> out;
        const ImVec2 display = ImGui::GetIO().DisplaySize;
        constexpr float kSlack = 0.5f;
        for (ImGuiWindow* w : GImGui->Windows) {
            if (!w->Active || w->Hidden) continue;
            const ImRect r = w->Rect();
            const ImRect& shown = w->InnerClipRect;
            const ImVec2 content = w->DC.CursorMaxPos;
            const bool scrolls = (w->Flags & (ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_AlwaysAutoResize)) == 0;
            char line[256];
            if (r.Min.x < -kSlack || r.Min.y < -kSlack || r.Max.x > display.x + kSlack || r.Max.y > display.y + kSlack)
                std::snprintf(line, sizeof line, "%s: (%.0f, %.0f)-(%.0f, %.0f) outside the display", w->Name, r.Min.x,
                              r.Min.y, r.Max.x, r.Max.y);
            else if (content.x > shown.Max.x + kSlack)
                std::snprintf(line, sizeof line, "%s: contents %.0f wide past %.0f", w->Name,
                              content.x - shown.Max.x, shown.Max.x);
            else if (!scrolls && content.y > shown.Max.y + kSlack)
                std::snprintf(line, sizeof line, "%s: contents %.0f high past %.0f", w->Name,
                              content.y - shown.Max.y, shown.Max.y);
            else
                continue;
            out.emplace_back(line);
        }
        return out;
    }
};

inline bool has_line(const std::string& shown, const std::string& line) {
    std::size_t start = 0;
    while (start <= shown.size()) {
        std::size_t end = shown.find('\n', start);
        if (end == std::string::npos) end = shown.size();
        std::string l = shown.substr(start, end - start);
        while (!l.empty() && (l.back() == ' ' || l.back() == '\r')) l.pop_back();
        std::size_t first = l.find_first_not_of(' ');
        if (first != std::string::npos && l.substr(first) == line) return true;
        start = end + 1;
    }
    return false;
}

}  // namespace pel::test
