// Level 3's shaft in a hidden window: the platform boarded by walking, as the level's
// gameplay script does, and the frame at its first stop.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "authoring/demo_models.h"
#include "authoring/demo_shaft.h"
#include "camera/scene_camera.h"
#include "formats/gde.h"
#include "formats/gim.h"
#include "levels/game_disc.h"
#include "math/vector.h"
#include "objects/handlers/level03_shaft.h"
#include "scene/light_set.h"
#include "tests/host/gameplay_scripts.h"
#include "tests/window/window_test_support.h"

namespace pel {
namespace {

constexpr std::uint32_t kWidth = 640, kHeight = 360;

// The three numbers after `key` in the line, which begins at `at`.
Float3 numbers_after(const std::string& text, std::size_t at, const char* key) {
    Float3 v{};
    const std::size_t k = text.find(key, at);
    if (k == std::string::npos || std::sscanf(text.c_str() + k + std::string(key).size(), "%f,%f,%f", &v[0], &v[1], &v[2]) != 3)
        ADD_FAILURE() << "no " << key << " after " << at;
    return v;
}

// The starts of the lines that report the hero after a command.
std::vector<std::size_t> status_lines(const std::string& out) {
    std::vector<std::size_t> at;
    std::istringstream in(out);
    std::size_t offset = 0;
    for (std::string line; std::getline(in, line); offset += line.size() + 1)
        if (line.find(": position=") != std::string::npos) at.push_back(offset);
    return at;
}

// Light of a surface with that normal at the point, per channel, from the level's lights.
Float3 light_at(const LevelLights& lights, const Float3& point, const Float3& normal) {
    const LightSet set = compute_light_set(lights, point);
    Float3 k = set.ambient;
    for (std::uint32_t j = 0; j < set.count; ++j)
        for (int c = 0; c < 3; ++c) k[c] += std::max(0.0f, dot(normal, set.direction[j])) * set.color[j][c];
    return k;
}

// A texel (0..255) under a vertex colour byte lit by k, as the plain pixel program draws it.
Rgb lit_texel(const std::array<int, 3>& texel, const std::array<int, 3>& vertex, const Float3& k) {
    Rgb out{};
    for (int c = 0; c < 3; ++c) {
        const float byte = std::min(255.0f, std::trunc(float(vertex[c]) * k[c]));
        out[c] = int(std::lround(float(texel[c]) * byte / 255.0f));
    }
    return out;
}

struct ScreenBox {
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    bool contains(int x, int y) const { return x >= x0 && x <= x1 && y >= y0 && y <= y1; }
};

// Where the camera's view puts the corners of a figure standing at `feet` (half width w, from
// h0 to h1 above its feet), widened by a few pixels for a tick's movement.
ScreenBox figure_box(const Mat4& vp, const Float3& feet, float w, float h0, float h1) {
    ScreenBox b;
    for (int i = 0; i < 8; ++i) {
        const Float3 p{feet[0] + (i & 1 ? w : -w), feet[1] + (i & 2 ? h1 : h0), feet[2] + (i & 4 ? w : -w)};
        float clip[4] = {};
        for (int j = 0; j < 4; ++j) clip[j] = p[0] * vp[j] + p[1] * vp[4 + j] + p[2] * vp[8 + j] + vp[12 + j];
        if (!(clip[3] > 0.01f)) return ScreenBox{};
        const float sx = (clip[0] / clip[3] + 1.0f) * 0.5f * kWidth, sy = (1.0f - clip[1] / clip[3]) * 0.5f * kHeight;
        b = {std::min(b.x0, sx - 3), std::min(b.y0, sy - 3), std::max(b.x1, sx + 3), std::max(b.y1, sy + 3)};
    }
    return b;
}

TEST(ShaftWindow, FirstStopShowsTheHeroOnTheLitPlatformAndTheLitCrawlerAhead) {
    test::TempFolder dir;
    test::ScopedEnv audio("SDL_AUDIODRIVER", "dummy");
    const std::string disc = test::write_demo_disc(dir);
    const test::LevelScript shaft = test::level_script("level03_shaft");
    // The script up to the platform's first stop: its first "ydown:" command.
    const std::size_t ride = shaft.script.find("ydown:");
    ASSERT_NE(ride, std::string::npos);
    const std::string script = shaft.script.substr(0, shaft.script.find(',', ride));
    const std::string bmp = (dir / "stop1.bmp").string();
    const test::RunResult r =
        run_disc(dir, disc, {"--level", shaft.level, "--waypoints", shaft.waypoints, "--gameplay-script", script,
                             "--frames", "2", "--hidden", "--capture", bmp, "--width", std::to_string(kWidth),
                             "--height", std::to_string(kHeight)});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("; 0 DX11 errors\n"), std::string::npos) << r.out;
    const Bmp frame = read_bmp(bmp);
    ASSERT_EQ(frame.width, kWidth);
    ASSERT_EQ(frame.height, kHeight);

    // The walk onto the platform (the last two moves) gives the hero's heading, which the
    // window's camera takes; the ride's line, where he stands and the crawler nearest him.
    const std::vector<std::size_t> lines = status_lines(r.out);
    ASSERT_GE(lines.size(), 3u);
    const Float3 walk0 = numbers_after(r.out, lines[lines.size() - 3], "position=");
    const Float3 walk1 = numbers_after(r.out, lines[lines.size() - 2], "position=");
    const Float3 hero = numbers_after(r.out, lines.back(), "position=");
    const Float3 crawler = numbers_after(r.out, r.out.find("Nearest enemy: ShaftCrawler", lines.back()), " m at ");
    float platform_y = 0.0f;
    ASSERT_EQ(std::sscanf(r.out.c_str() + r.out.find(" y=", r.out.find("Shaft: ", lines.back())), " y=%f", &platform_y), 1);
    EXPECT_NEAR(platform_y, kShaftStopHeights[0], 0.1f);

    // The follow camera behind him: 4.5 back from 0.8 above his feet, pitch -0.25, nothing between.
    SceneCamera camera;
    camera.yaw = std::atan2(walk1[0] - walk0[0], walk1[2] - walk0[2]);
    camera.pitch = -0.25f;
    camera.fov = 45.0f;
    const std::array<float, 4> d = camera.direction();
    camera.x = hero[0] - d[0] * 4.5f;
    camera.y = hero[1] + 0.8f - d[1] * 4.5f;
    camera.z = hero[2] - d[2] * 4.5f;
    const Mat4 vp = camera.view_projection(kWidth, kHeight);

    std::string error;
    GameDisc level;
    ASSERT_TRUE(level.open(disc, &error)) << error;
    ASSERT_TRUE(level.load_level(shaft.level, &error)) << error;
    const LevelLights& lights = level.level.content.lights;
    const Float3 eye{camera.x, camera.y, camera.z};

    // The crawler (the demo's untextured figure, torso and head from 1.0 to 2.35 above its feet, its
    // arm 0.85 to the side): its sides face the way it faces, which turns toward the hero, so its
    // side seen lies within 30 degrees of the camera's way, in the colour of the lights where it stands.
    const float to_eye = std::atan2(eye[0] - crawler[0], eye[2] - crawler[2]);
    std::vector<Rgb> crawler_colours;
    for (int degrees = -30; degrees <= 30; degrees += 2) {
        const float a = to_eye + float(degrees) * 3.14159265f / 180.0f;
        crawler_colours.push_back(
            lit_texel({255, 255, 255}, {255, 255, 255}, light_at(lights, crawler, {std::sin(a), 0.0f, std::cos(a)})));
    }
    const auto crawler_colour = [&](const Rgb& c) {
        return std::any_of(crawler_colours.begin(), crawler_colours.end(), [&](const Rgb& k) { return distance(c, k) <= 8; });
    };
    const ScreenBox crawler_box = figure_box(vp, crawler, 0.85f, 1.0f, 2.35f);
    const ScreenBox hero_box = figure_box(vp, hero, 0.5f, 0.0f, 2.5f);
    ASSERT_LT(crawler_box.x0, crawler_box.x1) << "the crawler is behind the camera";
    // Lit beyond the level's ambient light: the crawler's side toward the camera and the platform's top.
    const Float3 ambient = light_at(LevelLights{lights.present, lights.ambient, {}, {}}, crawler, {});
    const Float3 side_light = light_at(lights, crawler, normalize(Float3{eye[0] - crawler[0], 0.0f, eye[2] - crawler[2]}));
    for (int c = 0; c < 3; ++c) EXPECT_GT(side_light[c], ambient[c] + 0.4f) << "the crawler is in the dark";

    // The platform's top fills the bottom of the frame: the demo checker's two colours under the
    // vertex colours of the demo's textured boxes, lit where the platform stands.
    const std::vector<std::uint8_t> picture = authoring::demo_pictures().front();
    GimImage checker;
    ASSERT_TRUE(decode_gim({picture.data(), picture.size()}, checker));
    const std::vector<std::uint8_t> slab_asset = authoring::demo_textured_model_asset();
    GdeModel slab;
    ASSERT_TRUE(decode_gde_asset({slab_asset.data(), slab_asset.size()}, slab, &error)) << error;
    const std::array<int, 3> vertex{slab.meshes[0].colors[0], slab.meshes[0].colors[1], slab.meshes[0].colors[2]};
    const Float3 top_light =
        light_at(lights, {authoring::kDemoShaftAt[0], platform_y, authoring::kDemoShaftAt[2]}, {0.0f, 1.0f, 0.0f});
    for (int c = 0; c < 3; ++c) EXPECT_GT(top_light[c], ambient[c] + 0.4f) << "the platform is in the dark";
    const Rgb squares[2] = {lit_texel({checker.rgba[0], checker.rgba[1], checker.rgba[2]}, vertex, top_light),
                            lit_texel({checker.rgba[32], checker.rgba[33], checker.rgba[34]}, vertex, top_light)};

    // The hero's body and face pictures are red ramps without blue and with little green.
    const auto hero_texel = [](const Rgb& c) { return c[2] <= 6 && c[0] >= 20 && c[0] >= 3 * c[1]; };
    int crawler_pixels = 0, platform_pixels = 0, floor_pixels = 0, hero_pixels = 0;
    for (int y = 0; y < int(kHeight); ++y)
        for (int x = 0; x < int(kWidth); ++x) {
            const Rgb c = frame.at(std::uint32_t(x), std::uint32_t(y));
            const bool platform = std::min(distance(c, squares[0]), distance(c, squares[1])) <= 8;
            // Seen past the hero, whose own untextured parts take the same lights.
            if (crawler_box.contains(x, y) && !hero_box.contains(x, y) && crawler_colour(c)) ++crawler_pixels;
            if (hero_box.contains(x, y) && hero_texel(c)) ++hero_pixels;
            if (y >= int(kHeight) * 3 / 4 && !hero_box.contains(x, y)) {
                ++floor_pixels;
                platform_pixels += platform;
            }
        }
    EXPECT_GE(crawler_pixels, 60);
    EXPECT_GE(platform_pixels * 2, floor_pixels) << platform_pixels << " of " << floor_pixels;
    EXPECT_GE(hero_pixels, 200);
}

}  // namespace
}  // namespace pel
