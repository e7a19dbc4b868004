// The scene keeps its shape in a window of any shape: the projection takes the
// window's (render) size, and the frame, kept at the requested size, is
// stretched onto the window.
#include <gtest/gtest.h>

#include <string>

#include "platform/window_events.h"
#include "tests/window/window_test_support.h"

namespace pel {
namespace {

TEST(WindowShape, ASquareWindowGetsASquareProjection) {
    DemoWindowSession run;
    tools::WindowSession& w = run.w;
    const std::string wide = (run.dir / "wide.bmp").string(), square = (run.dir / "square.bmp").string();
    w.options.frames = 2;
    w.options.capture = wide;
    ::testing::internal::CaptureStdout();
    const bool started = w.start(run.disc, {640, 360, 240, false}, false);
    if (!started) ::testing::internal::GetCapturedStdout();
    ASSERT_TRUE(started) << w.error;
    std::uint32_t frames = 0;
    for (; frames < 2; ++frames) w.runner->frame(false);

    // The window made square; the frame keeps the requested 640 x 360.
    const platform::GlWindow& window = w.runner->window();
    platform::place_window(window, 100, 100, 360, 360);
    int cw = 0, ch = 0;
    for (int i = 0; i < 200 && (cw != 360 || ch != 360); ++i) {
        w.runner->frame(false);
        ++frames;
        platform::window_client_size(window, cw, ch);
    }
    ASSERT_EQ(cw, 360);
    ASSERT_EQ(ch, 360);
    w.options.capture = square;
    w.options.frames = frames + 1;
    w.runner->frame(false);
    EXPECT_EQ(w.runner->shutdown(), 0);
    ::testing::internal::GetCapturedStdout();

    const Bmp a = read_bmp(wide), b = read_bmp(square);
    ASSERT_EQ(a.width, 640u);
    ASSERT_EQ(b.width, 640u);
    ASSERT_EQ(b.height, 360u);
    // The projection's horizontal scale is its vertical one over the aspect: at 1 instead of 16 / 9
    // every column of the scene lies 16 / 9 times as far from the middle of the frame, so that the
    // frame, squeezed onto the square window, shows the scene undistorted. Rows stay where they are.
    const double stretch = (640.0 / 360.0) / (360.0 / 360.0);
    long as_projected = 0, unchanged = 0;
    for (int y = 100; y <= 260; y += 8)
        for (int d = -170; d <= 170; d += 5) {
            const auto xb = static_cast<std::uint32_t>(320 + d * stretch);
            as_projected += distance(b.at(xb, y), a.at(static_cast<std::uint32_t>(320 + d), y));
            unchanged += distance(b.at(static_cast<std::uint32_t>(320 + d), y), a.at(static_cast<std::uint32_t>(320 + d), y));
        }
    EXPECT_LT(as_projected * 4, unchanged) << as_projected << " vs " << unchanged;
}

}  // namespace
}  // namespace pel
