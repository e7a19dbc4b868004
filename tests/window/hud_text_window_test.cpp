// A text drawn through the HUD canvas with the demo disc's typeface, in a hidden window:
// every texel of every glyph lands where the canvas puts it, at the coverage the
// typeface was written with.
#include <gtest/gtest.h>
#include <imgui.h>

#include "authoring/demo_typeface.h"
#include "platform/imgui_backend.h"
#include "session/game_session.h"
#include "tests/host/demo_disc_file.h"
#include "tests/render/render_test_support.h"
#include "ui/hud_canvas.h"

namespace pel::render_test {
namespace {

struct HudTextWindow : RendererTest {};

TEST_F(HudTextWindow, ShowsTheDemoTypefacesGlyphsWhereTheCanvasPutsThem) {
    test::TempFolder dir;
    GameSession session;
    const SessionResult opened = session.open_disc(test::write_demo_disc(dir));
    ASSERT_TRUE(opened) << opened.message;
    HudAssets& hud = session.hud;
    std::string error;
    hud.typeface_texture = renderer.upload_image(hud.typeface, &error);
    ASSERT_NE(hud.typeface_texture, 0u) << error;
    ASSERT_TRUE(platform::imgui_backend_init(test_window(), *renderer.context(), &error)) << error;

    // Three pixels a texel, so that the middle pixel of each 3 x 3 block samples its texel alone.
    constexpr float kScale = 3.0f, kOffsetX = 4.0f, kOffsetY = 2.0f;
    constexpr float kX = 2.0f, kY = 12.4f;  // glyph tops at y - 3.4 + rise: row 12 of the canvas
    const std::string text = "Hq 7/40";
    constexpr std::uint32_t kGold = 0xff09a5d0u;
    ASSERT_TRUE(renderer.render_frame(kIdentityMatrix, FrameParams{}, &error)) << error;
    platform::imgui_backend_new_frame();
    ImGui::NewFrame();
    const HudCanvas canvas{hud, &hud.layout, ImGui::GetForegroundDrawList(), kOffsetX, kOffsetY, kScale};
    canvas.draw_text_scaled(text, kX, kY, 1.0f, kGold);
    const float width = canvas.text_width(text, 1.0f);
    ImGui::Render();
    renderer.bind_frame_target();
    platform::imgui_backend_render();
    const Frame frame = capture();
    platform::imgui_backend_shutdown();
    ASSERT_EQ(frame.width, kWidth);
    ASSERT_LT(kOffsetX + (kX + width) * kScale, float(kWidth));

    const Rgb gold = rgb_of(kGold);
    const authoring::DemoTypeface& face = authoring::demo_typeface();
    const int top = int(kY - 3.4f + authoring::kTypefaceRise + 0.5f);
    int pen = int(kX), inked = 0, wrong = 0;
    for (const char ch : text) {
        const auto c = static_cast<std::uint8_t>(ch);
        const int w = face.metrics[4 * c + 2];
        // The glyph's texels and the blank texel after it.
        for (int ty = 0; ty < 15; ++ty)
            for (int tx = 0; tx <= w; ++tx) {
                const std::uint8_t level =
                    tx < w ? face.levels[std::size_t(16 * (c / 16) + ty) * 256 + 16 * (c % 16) + tx] : 0;
                const std::uint8_t a = authoring::typeface_level_alpha(level);
                const double alpha = level == 0 ? 0.0 : a >= 128 ? 1.0 : 2.0 * a / 255.0;
                const Rgb want{kClear.r + (gold.r - kClear.r) * alpha, kClear.g + (gold.g - kClear.g) * alpha,
                               kClear.b + (gold.b - kClear.b) * alpha};
                const auto px = std::uint32_t(kOffsetX + (pen + tx) * kScale + 1);
                const auto py = std::uint32_t(kOffsetY + (top + ty) * kScale + 1);
                const auto result = near_colour(frame.at(px, py), want);
                if (!result && ++wrong <= 5) ADD_FAILURE() << "'" << ch << "' texel " << tx << ", " << ty << ": " << result.message();
                inked += alpha > 0.5;
            }
        pen += w + 1;
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_GT(inked, 60);
    // Above and below the text, nothing.
    for (std::uint32_t x = 0; x < kWidth; x += 7) {
        EXPECT_TRUE(near_colour(frame.at(x, std::uint32_t(kOffsetY + top * kScale) - 2), kClear)) << x;
        EXPECT_TRUE(near_colour(frame.at(x, std::uint32_t(kOffsetY + (top + 15) * kScale) + 1), kClear)) << x;
    }
}

}  // namespace
}  // namespace pel::render_test
