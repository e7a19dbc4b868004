// The demo level seen from behind its hero start: terrain below, the sky shell above.
#include "demo_view.h"
#include "render_test_support.h"

namespace pel::render_test {
namespace {

TEST_F(RendererTest, DemoLevelFromTheHeroStartShowsTerrainAndSky) {
    LevelContent content;
    DrawList level;
    std::string error;
    ASSERT_TRUE(demo_level(content, level, error)) << error;
    ASSERT_TRUE(std::any_of(level.commands.begin(), level.commands.end(), [](const DrawCommand& c) { return c.sky; }));
    upload(level, content);
    const Mat4 vp = demo_view_projection(float(kWidth) / kHeight);
    FrameParams frame;
    frame.eye = demo_eye();
    frame.focus = {authoring::kDemoHeroStart[0], authoring::kDemoHeroStart[1], authoring::kDemoHeroStart[2]};
    frame.draw_sky = 1;
    const Frame with_sky = render(frame, vp);
    frame.draw_sky = 0;
    const Frame without_sky = render(frame, vp);

    // Rows below the middle look down onto the 40 x 40 floor; the top rows
    // look over it at the shell 150 units out.
    for (std::uint32_t x : {40u, 160u, 280u}) {
        for (std::uint32_t y : {120u, 160u, 199u}) {
            SCOPED_TRACE(std::to_string(x) + ", " + std::to_string(y));
            EXPECT_FALSE(near_colour(with_sky.at(x, y), kClear));
            EXPECT_EQ(with_sky.at(x, y), without_sky.at(x, y));  // terrain, not sky
        }
        for (std::uint32_t y : {0u, 20u}) {
            SCOPED_TRACE(std::to_string(x) + ", " + std::to_string(y));
            EXPECT_FALSE(near_colour(with_sky.at(x, y), kClear));
            EXPECT_TRUE(near_colour(without_sky.at(x, y), kClear));
        }
    }
}

}  // namespace
}  // namespace pel::render_test
