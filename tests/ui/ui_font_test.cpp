// The interface font: the built-in font with the em dash merged in from the system font.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <new>

#include "platform/imgui_backend.h"
#include "platform/out_of_memory.h"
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

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

// ImGui's heap refuses what is larger than the built-in font needs.
void* refuse_large(std::size_t bytes, void*) { return bytes >= (256u << 10) ? nullptr : std::malloc(bytes); }
void release(void* block, void*) { std::free(block); }

// Memory that runs short ends the step with what could not be allocated, never a
// copy into a null block: the font's copy, and any allocation of ImGui's own.
TEST(UiFont, MemoryThatRunsShortIsNamed) {
    ImGuiFrames f;
    ImGuiMemAllocFunc alloc = nullptr;
    ImGuiMemFreeFunc free = nullptr;
    void* user = nullptr;
    ImGui::GetAllocatorFunctions(&alloc, &free, &user);
    ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
    atlas.Clear();
    const std::uintmax_t bytes = std::filesystem::file_size(kUiFallbackFontPath);
    ImGui::SetAllocatorFunctions(refuse_large, release);
    std::string error;
    try {
        add_ui_fonts(atlas, &error);
        ADD_FAILURE() << "no failure";
    } catch (const std::bad_alloc& e) {
        EXPECT_EQ(std::string(e.what()), "Out of memory for the interface font " + std::string(kUiFallbackFontPath) +
                                             " (" + std::to_string(bytes) + " bytes)");
    }
    // AddressSanitizer's allocator ends the process rather than return no block.
    if (!kAddressSanitizer) {
        platform::install_imgui_allocator();
        try {
            (void)ImGui::MemAlloc(std::size_t{1} << 62);
            ADD_FAILURE() << "no failure";
        } catch (const std::bad_alloc& e) {
            EXPECT_EQ(std::string(e.what()), "Out of memory for Dear ImGui (" + std::to_string(std::size_t{1} << 62) +
                                                 " bytes)");
        }
    }
    ImGui::SetAllocatorFunctions(alloc, free, user);
    atlas.Clear();
}

}  // namespace
}  // namespace pel::test
