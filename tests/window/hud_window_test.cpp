// The demo disc's HUD in a window of the demo's size, with a notice shown: the HUD stays in its
// top band and the level shows in its own colours everywhere below it.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "tests/window/window_test_support.h"

namespace pel {
namespace {

struct HudWindow : ::testing::Test {
    DemoWindowSession run;
    tools::WindowSession& w = run.w;

    void SetUp() override {
        ASSERT_TRUE(w.start(run.disc, {1280, 720, 60, false})) << w.error;
        for (int i = 0; i < 3; ++i) run.frame_of("start.bmp");
    }
};

TEST_F(HudWindow, DrawsOnlyItsTopBandAndTheNoticeStandsOnTheLevel) {
    w.s.level_loop.message = "Checkpoint reached";
    w.s.level_loop.message_timer = 4.0f;
    run.frame_of("notice.bmp");  // the prompt window takes its size in its first frame
    const Bmp hud = run.frame_of("hud.bmp");
    w.s.hud.preview_screen = 1 << 20;  // a screen beyond the layout: no HUD at all
    const Bmp level = run.frame_of("level.bmp");
    w.s.hud.preview_screen = -1;
    ASSERT_EQ(hud.width, 1280u);
    ASSERT_EQ(hud.height, 720u);
    ASSERT_EQ(level.width, 1280u);

    // The HUD canvas: scale min(1280 / 480, 720 / 272), the 480 units centred, from the top.
    const double scale = 720.0 / 272.0, offset_x = (1280.0 - 480.0 * scale) / 2.0;
    // The notice in the prompt window centred at (640, 720 - 65), in both frames.
    EXPECT_LE(distance(hud.at(640, 655), level.at(640, 655)), 6);
    EXPECT_LT(hud.at(640, 655)[0] + hud.at(640, 655)[1] + hud.at(640, 655)[2], 150);  // the window's ground

    // Below the band, which ends at y 36, the level as it is without the HUD: the pixels that
    // differ are those of the hero's and the enemies' moves between the two frames.
    const auto band_bottom = static_cast<std::uint32_t>(std::ceil(36 * scale)) + 1;
    std::uint32_t sampled = 0, darker = 0, changed = 0;
    for (std::uint32_t y = band_bottom; y < 720; y += 2)
        for (std::uint32_t x = 0; x < 1280; x += 2) {
            const Rgb a = hud.at(x, y), b = level.at(x, y);
            ++sampled;
            changed += distance(a, b) > 24;
            darker += a[0] + a[1] + a[2] + 24 < b[0] + b[1] + b[2];
        }
    EXPECT_LT(changed, sampled / 100) << changed << " of " << sampled << " pixels differ below the HUD";
    EXPECT_LT(darker, sampled / 200) << darker << " of " << sampled << " pixels darker below the HUD";
    // The bottom rows, under the notice, one by one.
    for (std::uint32_t y = 680; y < 720; y += 8) {
        std::uint32_t row_darker = 0;
        for (std::uint32_t x = 0; x < 1280; ++x) {
            const Rgb a = hud.at(x, y), b = level.at(x, y);
            row_darker += a[0] + a[1] + a[2] + 24 < b[0] + b[1] + b[2];
        }
        EXPECT_LT(row_darker, 64u) << "row " << y;
    }

    // In the band, between the ammunition's bar (to x 140) and the health bar (from x 180), the
    // band's gradient over the level: alpha 0x80 / 255 at the top to 0 at y 36, colour (0x10, 0x20, 0x40).
    const Rgb band = {0x10, 0x20, 0x40};
    for (const double v : {1.0, 9.0, 18.0, 27.0}) {
        const double a = 0x80 / 255.0 * (1.0 - v / 36.0);
        for (const double u : {150.0, 170.0}) {
            const auto x = static_cast<std::uint32_t>(offset_x + u * scale);
            const auto y = static_cast<std::uint32_t>(v * scale);
            const Rgb under = level.at(x, y), seen = hud.at(x, y);
            const Rgb want = {int(std::lround(under[0] + (band[0] - under[0]) * a)),
                              int(std::lround(under[1] + (band[1] - under[1]) * a)),
                              int(std::lround(under[2] + (band[2] - under[2]) * a))};
            EXPECT_LE(distance(seen, want), 9) << "at " << u << ", " << v;
        }
    }
    EXPECT_EQ(w.runner->shutdown(), 0);
}

}  // namespace
}  // namespace pel
