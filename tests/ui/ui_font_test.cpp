// The interface font: the built-in font with the em dash merged in from the system font.
#include <gtest/gtest.h>

#include "tests/imgui_frames.h"
#include "ui/ui_font.h"

namespace pel::test {
namespace {

constexpr const char* kDashed = "Planet select \xE2\x80\x94 all destinations";

void rebuild_fonts(const std::string& path, bool expect_ok) {
    ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
    atlas.Clear();
    std::string error;
    EXPECT_EQ(add_ui_fonts(atlas, &error, path), expect_ok) << error;
    if (!expect_ok) {
        EXPECT_EQ(error, "Interface font unreadable: " + path);
    }
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    atlas.GetTexDataAsRGBA32(&pixels, &w, &h);
    ASSERT_EQ(atlas.Fonts.Size, 1);
}

// Two frames: a new window shows from its second.
std::string draw_dashed(ImGuiFrames& f) {
    const auto draw = [] {
        ImGui::Begin("dash");
        ImGui::TextUnformatted(kDashed);
        ImGui::End();
    };
    f.frame(draw);
    return f.frame(draw);
}

TEST(UiFont, TheEmDashIsDrawnWithItsOwnGlyph) {
    ImGuiFrames f;
    rebuild_fonts(kUiFallbackFontPath, true);
    const ImFont* font = ImGui::GetIO().Fonts->Fonts[0];
    ASSERT_NE(font->FindGlyphNoFallback(0x2014), nullptr);
    EXPECT_FLOAT_EQ(font->FontSize, kUiFontSize);
    const std::string shown = draw_dashed(f);
    EXPECT_TRUE(has_line(shown, kDashed)) << shown;
}

TEST(UiFont, WithoutTheFileTheBuiltInFontShowsTheFallback) {
    ImGuiFrames f;
    rebuild_fonts("/nonexistent/font.ttf", false);
    EXPECT_EQ(ImGui::GetIO().Fonts->Fonts[0]->FindGlyphNoFallback(0x2014), nullptr);
    const std::string shown = draw_dashed(f);
    EXPECT_TRUE(has_line(shown, "Planet select ? all destinations")) << shown;
}

}  // namespace
}  // namespace pel::test
