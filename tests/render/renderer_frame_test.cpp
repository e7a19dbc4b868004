// Frames of small hand-made lists, each pixel checked against the shading
// formulas computed here.
#include <cmath>

#include "render_test_support.h"
#include "formats/water.h"
#include "scene/water_animation.h"

namespace pel::render_test {
namespace {

// t is not clamped, so a saturation of 2 pushes a channel beyond its own value, away from the
// luminance.
double lerp(double a, double b, double t) { return a + (b - a) * t; }

// The colour controls of the scene program on one channel set.
Rgb colour_controls(const Rgb& texel, const Rgb& vertex, const PresentationSettings& p) {
    // A strength of 0 makes the factor 1 and leaves the texel alone; a strength of 1 multiplies by
    // the full vertex colour.
    double c[3] = {texel.r * lerp(1, vertex.r, p.vertex_color_strength),
                   texel.g * lerp(1, vertex.g, p.vertex_color_strength),
                   texel.b * lerp(1, vertex.b, p.vertex_color_strength)};
    const double g = p.color_scale;
    // A gain above 1 follows a curve that keeps 0 at 0 and 1 at 1 instead of clipping: with gain
    // 2, 0.5 becomes 1 / 1.5, about 0.667. A gain of 1 or less is a plain product.
    for (double& v : c) v = g > 1 ? v * g / (1 + (g - 1) * v) : v * g;
    // The luminance is taken after the gain and before the loop changes any channel, so all three
    // channels mix with the same grey.
    const double lum = c[0] * 0.2126 + c[1] * 0.7152 + c[2] * 0.0722;
    for (double& v : c) {
        v = lerp(lum, v, p.saturation);
        // Contrast turns about 0.5. The clamp has to come before the gamma step, since pow of a
        // negative base with a fractional exponent is not a number.
        v = std::clamp((v - 0.5) * p.contrast + 0.5, 0.0, 1.0);
        if (p.gamma != 1) v = std::pow(v, 1.0 / p.gamma);
    }
    return {c[0], c[1], c[2]};
}

Rgb mul(const Rgb& a, const Rgb& b) { return {a.r * b.r, a.g * b.g, a.b * b.b}; }
Rgb blend(const Rgb& src, double a, const Rgb& dst) {
    return {src.r * a + dst.r * (1 - a), src.g * a + dst.g * (1 - a), src.b * a + dst.b * (1 - a)};
}
// Additive blending keeps the whole background and adds the source scaled by its alpha, stopping
// at 1 as the frame's channels do.
Rgb add(const Rgb& src, double a, const Rgb& dst) {
    return {std::min(1.0, dst.r + src.r * a), std::min(1.0, dst.g + src.g * a), std::min(1.0, dst.b + src.b * a)};
}

constexpr std::uint32_t kRed = 0xFF0000FFu, kGreen = 0xFF00FF00u, kBlue = 0xFFFF0000u, kWhite = 0xFFFFFFFFu;

// Two texels, red then blue, side by side (or red above blue when tall).
GimImage red_blue(bool tall) {
    GimImage g;
    g.width = tall ? 1 : 2;
    g.height = tall ? 2 : 1;
    g.rgba = {255, 0, 0, 255, 0, 0, 255, 255};
    return g;
}

// Bilinear weight of the blue texel at texture coordinate c (0..1 along the
// two texels), with wrapping: red..blue..red.
Rgb red_blue_at(double c) {
    // Shifting by half a texel puts red's centre (c = 0.25) at 0 and blue's (c = 0.75) at 1.
    // Adding 4 keeps fmod's input positive for slightly negative c. At c = 0 the result is 1.5, so
    // blue weighs 0.5, halfway across the wrap.
    const double t = std::fmod(c * 2 - 0.5 + 4, 2.0);
    const double blue = t <= 1 ? t : 2 - t;
    return {1 - blue, 0, blue};
}

// The actors' red rectangle would fill the picture, so the clear colour shows that actors are not
// drawn until a level has been uploaded.
TEST_F(RendererTest, WithoutLevelOnlyTheClearColourShows) {
    DrawList actors;
    add_rect(actors, -1, -1, 1, 1, 0.5f, kRed);
    std::string error;
    ASSERT_TRUE(renderer.upload_actors(actors, &error)) << error;
    const Frame f = render();
    // The size is asserted first because a capture that could not be parsed has no pixels for at
    // to read.
    ASSERT_EQ(f.width, kWidth);
    ASSERT_EQ(f.height, kHeight);
    EXPECT_TRUE(near_colour(f.at(0, 0), kClear));
    EXPECT_TRUE(near_colour(f.at(160, 100), kClear));
}

TEST_F(RendererTest, TexturesSampleUprightAndRowsReadFromTheTop) {
    // A 1 x 2 picture, red above blue, on a rectangle whose top has v = 0; a
    // white-textured green rectangle at the bottom (texture -1), one past the list (white).
    DrawList level;
    add_rect(level, -1, 0, 0, 1, 0.5f, kWhite, 0);
    add_rect(level, 0, 0, 1, 1, 0.5f, kGreen, -1);
    // Texture 7 lies beyond the one-picture list and must count as white, which leaves the grey
    // vertex colour as the result.
    add_rect(level, -1, -1, 1, 0, 0.5f, 0xFF808080u, 7);
    upload(level, textures_of({red_blue(true)}));
    const Frame f = render();
    // Rows 25 and 75 of the 100-row rectangle lie next to the centres of the picture's rows.
    for (std::uint32_t y : {25u, 75u}) EXPECT_TRUE(near_colour(f.at(px(-0.5f), y), red_blue_at((y + 0.5) / 100))) << y;
    EXPECT_TRUE(near_colour(f.at(px(0.5f), py(0.5f)), {0, 1, 0}));
    EXPECT_TRUE(near_colour(f.at(px(0.0f), py(-0.5f)), rgb_of(0xFF808080u)));
}

TEST_F(RendererTest, BilinearSamplingWrapsAndShiftsByTheOffset) {
    // Red | blue, two texels; u = 0.25 and 0.75 are texel centres.
    DrawList level;
    add_rect(level, -1, 0, 1, 1, 0.5f, kWhite, 0);
    // Half a picture is one texel here, so the lower rectangle shows red and blue exchanged; the
    // expected value below adds the same 0.5 to u.
    add_rect(level, -1, -1, 1, 0, 0.5f, kWhite, 0).uv_offset = {0.5f, 0};
    upload(level, textures_of({red_blue(false)}));
    const Frame f = render();
    // Pixel x's centre has u = (x + 0.5) / 320.
    for (std::uint32_t x : {0u, 40u, 79u, 120u, 200u, 239u, 300u, 319u}) {
        const double u = (x + 0.5) / kWidth;
        EXPECT_TRUE(near_colour(f.at(x, py(0.5f)), red_blue_at(u))) << x;
        EXPECT_TRUE(near_colour(f.at(x, py(-0.5f)), red_blue_at(u + 0.5))) << x;
    }
}

struct ControlCase {
    const char* name;
    PresentationSettings p;
};

// Starts from the default settings, so each case differs from them only in what its function
// changes. The plain function pointer accepts lambdas without captures.
PresentationSettings with(void (*change)(PresentationSettings&)) {
    PresentationSettings p;
    change(p);
    return p;
}

TEST_F(RendererTest, ColourControlsFollowTheirFormulas) {
    // The texel is (192, 128, 64) and the vertex colour (64, 128, 192), so their bare product
    // comes out at about (48, 64, 48) in bytes.
    const std::uint32_t texel = 0xFF4080C0u, vertex = 0xFFC08040u;
    const ControlCase cases[] = {
        {"defaults", {}},
        {"gain 2", with([](PresentationSettings& p) { p.color_scale = 2; })},
        {"gain 0.5", with([](PresentationSettings& p) { p.color_scale = 0.5f; })},
        {"no vertex colour", with([](PresentationSettings& p) { p.vertex_color_strength = 0; })},
        {"half vertex colour", with([](PresentationSettings& p) { p.vertex_color_strength = 0.5f; })},
        {"grey", with([](PresentationSettings& p) { p.saturation = 0; })},
        {"saturation 2", with([](PresentationSettings& p) { p.saturation = 2; })},
        {"contrast 2", with([](PresentationSettings& p) { p.contrast = 2; })},
        {"contrast 0.5", with([](PresentationSettings& p) { p.contrast = 0.5f; })},
        {"gamma 2.2", with([](PresentationSettings& p) { p.gamma = 2.2f; })},
        {"gamma 4", with([](PresentationSettings& p) { p.gamma = 4; })},
        {"preset", gnv_presentation_preset()},
        {"everything", with([](PresentationSettings& p) {
             p.color_scale = 1.5f;
             p.vertex_color_strength = 0.25f;
             p.saturation = 1.5f;
             p.contrast = 1.25f;
             p.gamma = 0.8f;
         })},
        {"non-finite gain", with([](PresentationSettings& p) { p.color_scale = NAN; })},
    };
    DrawList level;
    add_rect(level, -1, 0, 1, 1, 0.5f, vertex, 0);             // plain
    add_rect(level, -1, -1, 1, 0, 0.5f, vertex, 0).sky = 1;    // sky: untouched by the controls
    upload(level, textures_of({solid_image(4, 4, texel)}));
    for (const ControlCase& c : cases) {
        SCOPED_TRACE(c.name);
        FrameParams frame;
        frame.draw_sky = 1;
        frame.presentation = c.p;
        const Frame f = render(frame);
        // The expected colour uses the clamped settings, so the renderer has to limit its inputs
        // in the same way; the non-finite gain depends on this.
        const PresentationSettings p = clamp_presentation(c.p);
        const bool on = p.color_scale != 1 || p.vertex_color_strength != 1 || p.saturation != 1 || p.contrast != 1 ||
                        p.gamma != 1;
        const Rgb plain = on ? colour_controls(rgb_of(texel), rgb_of(vertex), p) : mul(rgb_of(texel), rgb_of(vertex));
        EXPECT_TRUE(near_colour(f.at(160, py(0.5f)), plain));
        // The sky rectangle has the same texel and vertex colour, yet must stay at the bare
        // product in each case.
        EXPECT_TRUE(near_colour(f.at(160, py(-0.5f)), mul(rgb_of(texel), rgb_of(vertex))));
    }
}

TEST_F(RendererTest, FogGrowsWithDistanceFromTheEye) {
    const std::uint32_t colour = 0xFF2060E0u;
    DrawList level;
    add_rect(level, -1, -1, 1, 1, 0.5f, colour);
    upload(level);
    const struct {
        float distance, near_, far_, strength;
    } cases[] = {{125, 50, 200, 1}, {40, 50, 200, 1}, {300, 50, 200, 1}, {125, 50, 200, 0.5f}, {200, 300, 100, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.distance);
        FrameParams frame;
        // The eye sits on the z axis behind the rectangle, so the pixel in the middle of the
        // picture is almost exactly c.distance away. For 125 the eye is at z = -124.5.
        frame.eye = {0, 0, 0.5f - c.distance};
        frame.presentation.fog = true;
        frame.presentation.fog_near = c.near_;
        frame.presentation.fog_far = c.far_;
        frame.presentation.fog_strength = c.strength;
        const Frame f = render(frame);
        const PresentationSettings p = clamp_presentation(frame.presentation);
        // With near 50 and far 200, a distance of 125 gives 75 / 150 = 0.5, 40 gives 0 and 300
        // stops at 1; a strength of 0.5 halves the first to 0.25. The floor of 0.01 keeps the
        // divisor positive if far does not exceed near, as in the raw settings of the last case.
        const double k = std::clamp((c.distance - p.fog_near) / std::max(0.01, double(p.fog_far) - p.fog_near), 0.0, 1.0) *
                         p.fog_strength;
        const Rgb fog{p.fog_r, p.fog_g, p.fog_b};
        EXPECT_TRUE(near_colour(f.at(160, 100), blend(fog, k, rgb_of(colour))));
    }
}

TEST_F(RendererTest, BlendStatesAndAlphaClip) {
    // Alpha 128 is about 0.502, which lies between the two clip thresholds used below, 0.4 and
    // 0.6.
    const std::uint32_t base = 0xFF204080u, over = 0x80C06020u;  // alpha 128
    DrawList level;
    add_rect(level, -1, -1, 1, 1, 0.9f, base);                          // opaque background
    add_rect(level, -1, 0.5f, 0, 1, 0.5f, over).alpha_blend = 1;        // alpha
    add_rect(level, 0, 0.5f, 1, 1, 0.5f, over).additive = 1;            // additive, opaque depth
    {
        // The reference is used for both flags before another add_rect can move the commands.
        DrawCommand& c = add_rect(level, -1, 0, 0, 0.5f, 0.5f, over);   // additive and blended
        c.additive = 1;
        c.alpha_blend = 1;
    }
    add_rect(level, 0, 0, 1, 0.5f, 0.5f, over).alpha_clip = 0.6f;      // clipped away
    add_rect(level, -1, -0.5f, 0, 0, 0.5f, over).alpha_clip = 0.4f;    // kept, opaque
    upload(level);
    const Frame f = render();
    const double a = alpha_of(over);
    // Over the base (128, 64, 32), the colour (32, 96, 192) at alpha 0.502 gives about (80, 80,
    // 112).
    EXPECT_TRUE(near_colour(f.at(px(-0.5f), py(0.75f)), blend(rgb_of(over), a, rgb_of(base))));
    EXPECT_TRUE(near_colour(f.at(px(0.5f), py(0.75f)), add(rgb_of(over), a, rgb_of(base))));
    // With both flags set the result is still additive, about (144, 112, 128); alpha_blend does
    // not bring in the source-over formula.
    EXPECT_TRUE(near_colour(f.at(px(-0.5f), py(0.25f)), add(rgb_of(over), a, rgb_of(base))));
    EXPECT_TRUE(near_colour(f.at(px(0.5f), py(0.25f)), rgb_of(base)));
    // A pixel that passes the alpha clip replaces the background completely; its alpha of 0.502 is
    // not used for blending.
    EXPECT_TRUE(near_colour(f.at(px(-0.5f), py(-0.25f)), rgb_of(over)));
    EXPECT_TRUE(near_colour(f.at(px(0.5f), py(-0.75f)), rgb_of(base)));
}

TEST_F(RendererTest, DepthKeepsTheNearestAndClipsOutsideZeroToOne) {
    DrawList level;
    // The same pair of depths is drawn in both orders, so red on both sides shows that depth
    // decides and not list order.
    add_rect(level, -1, 0, 0, 1, 0.3f, kRed);     // near first ...
    add_rect(level, -1, 0, 0, 1, 0.6f, kBlue);    // ... far second
    add_rect(level, 0, 0, 1, 1, 0.6f, kBlue);     // far first ...
    add_rect(level, 0, 0, 1, 1, 0.3f, kRed);      // ... near second
    // With the identity matrix z is the depth itself, so 1.2 and -0.1 fall just outside the
    // visible range 0..1.
    add_rect(level, -1, -1, 0, 0, 1.2f, kGreen);  // behind the far plane
    add_rect(level, 0, -1, 1, 0, -0.1f, kGreen);  // in front of the near plane
    // An additive command without alpha_blend writes depth: the far quad after it loses.
    add_rect(level, -0.5f, -0.5f, 0.5f, -0.1f, 0.2f, 0xFF000000u).additive = 1;
    add_rect(level, -0.5f, -0.5f, 0.5f, -0.1f, 0.4f, kWhite);
    upload(level);
    const Frame f = render();
    EXPECT_TRUE(near_colour(f.at(px(-0.75f), py(0.5f)), {1, 0, 0}));
    EXPECT_TRUE(near_colour(f.at(px(0.75f), py(0.5f)), {1, 0, 0}));
    EXPECT_TRUE(near_colour(f.at(px(-0.75f), py(-0.5f)), kClear));
    EXPECT_TRUE(near_colour(f.at(px(0.75f), py(-0.5f)), kClear));
    // The additive quad is black and adds nothing, so the clear colour remains. If it had not
    // written depth, the white quad at 0.4 would show here.
    EXPECT_TRUE(near_colour(f.at(px(0.0f), py(-0.3f)), kClear));
}

TEST_F(RendererTest, SkyDrawsFirstWithoutDepthAndOnlyWhenAsked) {
    DrawList level;
    add_rect(level, 0, -1, 1, 1, 0.9f, kGreen);                    // opaque, far, right half
    // The sky comes second in the list and nearer than the green rectangle, so green on the right
    // needs the sky drawn first and without leaving depth behind.
    add_rect(level, -1, -1, 1, 1, 0.1f, kBlue).sky = 1;             // near sky over everything
    upload(level);
    FrameParams frame;
    frame.draw_sky = 1;
    Frame f = render(frame);
    EXPECT_TRUE(near_colour(f.at(px(-0.5f), py(0)), {0, 0, 1}));
    EXPECT_TRUE(near_colour(f.at(px(0.5f), py(0)), {0, 1, 0}));
    frame.draw_sky = 0;
    f = render(frame);
    EXPECT_TRUE(near_colour(f.at(px(-0.5f), py(0)), kClear));
    EXPECT_TRUE(near_colour(f.at(px(0.5f), py(0)), {0, 1, 0}));
}

TEST_F(RendererTest, SkyFollowsTheEyeInAnOceanLevel) {
    DrawList level;
    add_rect(level, -0.2f, -0.2f, 0.2f, 0.2f, 0.5f, kBlue).sky = 1;
    level.water_params.enabled = 1;
    upload(level);
    FrameParams frame;
    frame.draw_sky = 1;
    // The sky quad is built around the origin; moving with the eye puts it at x from 0.3 to 0.7,
    // so the origin turns clear and 0.5 turns blue.
    frame.eye = {0.5f, 0, 0};
    const Frame f = render(frame);
    EXPECT_TRUE(near_colour(f.at(px(0), py(0)), kClear));
    EXPECT_TRUE(near_colour(f.at(px(0.5f), py(0)), {0, 0, 1}));
}

TEST_F(RendererTest, TransparentItemsDrawFarthestFirstAndTiesKeepQueueOrder) {
    const std::uint32_t red = 0x800000FFu, blue = 0x80FF0000u;  // alpha 128 each
    DrawList level, actors;
    // Left: the level's blue is nearer the eye than the actors' red, so red draws first.
    add_rect(level, -1, -1, 0, 1, 0.2f, blue).alpha_blend = 1;
    add_rect(actors, -1, -1, 0, 1, 0.8f, red).alpha_blend = 1;
    // Right: the same distance, level (red) before actors (blue).
    add_rect(level, 0, -1, 1, 1, 0.5f, red).alpha_blend = 1;
    add_rect(actors, 0, -1, 1, 1, 0.5f, blue).alpha_blend = 1;
    upload(level);
    std::string error;
    ASSERT_TRUE(renderer.upload_actors(actors, &error)) << error;
    FrameParams frame;
    // Along z, the left pair is 1.2 (blue) and 1.8 (red) away from the eye, while the right pair
    // is equally far.
    frame.eye = {0, 0, -1};
    const Frame f = render(frame);
    const double a = 128 / 255.0;
    const Rgb red_over = blend(rgb_of(red), a, kClear);
    // Both halves expect blue over red, roughly 0.26 red and 0.52 blue. Drawing in the reverse
    // order would leave more red than blue.
    EXPECT_TRUE(near_colour(f.at(px(-0.5f), py(0)), blend(rgb_of(blue), a, red_over)));
    EXPECT_TRUE(near_colour(f.at(px(0.5f), py(0)), blend(rgb_of(blue), a, red_over)));
}

TEST_F(RendererTest, OceanTilesDrawAroundTheFocusWithHalfAlpha) {
    // Looking straight down: clip x = world x / 300, clip y = world z / 300.
    const Mat4 down = {1 / 300.0f, 0, 0, 0, 0, 0, 0, 0, 0, 1 / 300.0f, 0, 0, 0, 0, 0.5f, 1};
    DrawList level;
    const std::uint32_t water = kWhite;
    {
        // A flat 100 x 100 mesh on y = 0; each tile scales it by 0.7001 around 70 i.
        const std::uint32_t base = 0;
        // Scaled by 0.7001 the mesh is 70.01 wide, slightly more than the 70 between tiles, so
        // neighbours overlap a little instead of leaving gaps.
        const float c[4][2] = {{-50, -50}, {50, -50}, {50, 50}, {-50, 50}};
        for (const auto& p : c) {
            DrawVertex v;
            v.position = {p[0], 0, p[1]};
            v.uv = {0.25f, 0.5f};  // the red texel's centre
            set_color(v, water);
            level.vertices.push_back(v);
        }
        for (std::uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) level.indices.push_back(base + i);
        DrawCommand cmd;
        cmd.index_count = 6;
        cmd.texture = 0;
        cmd.water = 1;
        cmd.water_lod = 0;
        cmd.uv_offset = {0.5f, 0};  // water scrolls by time instead
        level.commands.push_back(cmd);
    }
    level.water_params.enabled = 1;
    level.water_params.ocean_index = 0;
    // The waves may move vertices up and down, but the view matrix ignores world y, so the
    // positions of the checked pixels do not depend on the height.
    level.water_params.amplitude = 1;
    level.water_params.speed = 1;
    // Red | blue: the offset (0.5, 0) would turn red into blue.
    upload(level, textures_of({red_blue(false)}));

    FrameParams frame;
    frame.draw_water = 1;
    Frame f = render(frame, down);
    // World x = 70 i maps to clip x = 70 i / 300. Near tiles: |i|, |j| <= 1.
    auto at_world = [&](const Frame& fr, float x, float z) { return fr.at(px(x / 300), py(z / 300)); };
    const Rgb tex{1, 0, 0};  // scroll (0, 0) at time 0
    // The vertex colour and the texture are fully opaque, so the 0.5 comes from the way water is
    // drawn.
    EXPECT_TRUE(near_colour(at_world(f, 0, 0), blend(tex, 0.5, kClear)));
    EXPECT_TRUE(near_colour(at_world(f, 70, 70), blend(tex, 0.5, kClear)));
    EXPECT_TRUE(near_colour(at_world(f, -70, 0), blend(tex, 0.5, kClear)));
    // Both this point (clip x 0.47) and the next (-0.7) are inside the picture, so a clear pixel
    // means that no tile was drawn there.
    EXPECT_TRUE(near_colour(at_world(f, 140, 0), kClear));    // distant tile
    EXPECT_TRUE(near_colour(at_world(f, -210, 0), kClear));
    // Later the texture has scrolled.
    frame.time = 123.0f;
    const WaterUv scroll = water_uv_scroll(frame.time);
    f = render(frame, down);
    // The mesh has u = 0.25 at each vertex, so the scroll alone moves the sample between red and
    // blue. Only scroll.u matters, as the picture is a single texel high.
    EXPECT_TRUE(near_colour(at_world(f, 0, 0), blend(red_blue_at(0.25 + scroll.u), 0.5, kClear)));
    frame.draw_water = 0;
    f = render(frame, down);
    EXPECT_TRUE(near_colour(at_world(f, 0, 0), kClear));
}

TEST_F(RendererTest, LevelTexturesKeepTheirFullLevelUnlessSfxOrFiltered) {
    // A one-texel checker, minified 16 times so that every sample lands on a
    // white texel of level 0, while the mip chain at that size is grey.
    GimImage checker;
    checker.width = 64;
    checker.height = 64;
    for (std::uint32_t y = 0; y < 64; ++y)
        for (std::uint32_t x = 0; x < 64; ++x) {
            const std::uint8_t v = (x + y) % 2 == 0 ? 255 : 0;
            checker.rgba.insert(checker.rgba.end(), {v, v, v, 255});
        }
    // The first pixel's centre lies 8 texels in from the edge, and -7.5 + 8 = 0.5 is the centre of
    // texel 0. Each further pixel moves 16 texels, an even step, so the samples stay on white
    // squares.
    const float u0 = -7.5f / 64, v0 = -7.5f / 64;
    const float u1 = u0 + 80, v1 = v0 + 50;  // 320 and 200 pixels: 16 texels each
    DrawList level;
    add_rect(level, -1, -1, 1, 1, 0.5f, kWhite, 0, u0, v0, u1, v1);
    LevelContent plain = textures_of({checker}, {"tex\\ground.gim"});
    // The picture is the same as in the plain content; only the SFX folder in the name, here in
    // capitals, differs.
    LevelContent sfx = textures_of({checker}, {"TEX\\SFX\\glow.gim"});
    upload(level, plain);
    Frame f = render();
    EXPECT_TRUE(near_colour(f.at(100, 100), {1, 1, 1}));
    FrameParams biased;
    biased.presentation.mip_bias = 0.5f;
    f = render(biased);
    // The smaller mip levels average equal numbers of 255 and 0 to about 128; the margin of 8
    // allows for rounding and filtering.
    EXPECT_NEAR(f.at(100, 100)[0], 128, 8);
    // Rendering again with default settings checks that the bias of one frame does not stay on the
    // texture.
    f = render();  // back to level 0
    EXPECT_TRUE(near_colour(f.at(100, 100), {1, 1, 1}));
    upload(level, sfx);
    f = render();
    EXPECT_NEAR(f.at(100, 100)[0], 128, 8);
}

TEST_F(RendererTest, NearestFilterSnapsToTexels) {
    DrawList level;
    add_rect(level, -1, -1, 1, 1, 0.5f, kWhite, 0);
    upload(level, textures_of({red_blue(false)}));
    FrameParams frame;
    frame.presentation.texture_filter = 1;
    Frame f = render(frame);
    EXPECT_TRUE(near_colour(f.at(20, 100), {1, 0, 0}));
    // Here u is about 0.47, still inside the red texel; bilinear filtering would already mix in
    // about 44 percent blue.
    EXPECT_TRUE(near_colour(f.at(150, 100), {1, 0, 0}));
    EXPECT_TRUE(near_colour(f.at(170, 100), {0, 0, 1}));
    frame.presentation.texture_filter = 2;  // anisotropic: made without errors
    f = render(frame);
    EXPECT_GT(f.at(80, 100)[0], 200);
}

// Cubic B-spline weights of the effect program.
std::array<double, 4> bspline(double f) {
    // The four weights add up to 1. At f = 0 they are 1/6, 4/6, 1/6 and 0, so even a sample on a
    // texel centre is softened by its neighbours.
    const double g = 1 - f;
    return {g * g * g / 6, (3 * f * f * f - 6 * f * f + 4) / 6, (-3 * f * f * f + 3 * f * f + 3 * f + 1) / 6,
            f * f * f / 6};
}

// Rises from 0 at e0 to 1 at e1 with flat ends: for 0 to 0.12, x = 0.06 gives t = 0.5 and a result
// of 0.5.
double smoothstep(double e0, double e1, double x) {
    const double t = std::clamp((x - e0) / (e1 - e0), 0.0, 1.0);
    return t * t * (3 - 2 * t);
}

TEST_F(RendererTest, EffectsReconstructSmoothlyAndFeatherTheirEdges) {
    // A 4 x 4 picture: red rises left to right, green top to bottom.
    GimImage picture;
    picture.width = 4;
    picture.height = 4;
    for (std::uint32_t y = 0; y < 4; ++y)
        for (std::uint32_t x = 0; x < 4; ++x) picture.rgba.insert(picture.rgba.end(), {std::uint8_t(x * 85), std::uint8_t(y * 85), 0, 255});
    auto texel = [&](int x, int y) {
        // Effects repeat the edge texel outside the picture, unlike the wrapping expected of
        // ordinary textures above.
        x = std::clamp(x, 0, 3);
        y = std::clamp(y, 0, 3);
        return Rgb{x * 85 / 255.0, y * 85 / 255.0, 0};
    };
    DrawList level;
    {
        DrawCommand& c = add_rect(level, -1, -1, 1, 1, 0.5f, kWhite, 0);
        c.effect = 1;
        c.alpha_blend = 1;
    }
    upload(level, textures_of({picture}));
    for (bool smooth : {true, false}) {
        SCOPED_TRACE(smooth);
        FrameParams frame;
        frame.presentation.smooth_effects = smooth;
        const Frame f = render(frame);
        // The outer positions fall within the feathered border and the inner ones beyond it, so
        // both parts of the formula are checked.
        for (std::uint32_t x : {3u, 60u, 130u, 200u, 290u, 317u})
            for (std::uint32_t y : {2u, 50u, 100u, 160u, 197u}) {
                const double u = (x + 0.5) / kWidth, v = (y + 0.5) / kHeight;
                Rgb c{};
                // Subtracting 0.5 puts texel centres on whole numbers. For x = 3, u is about 0.011
                // and sx about -0.46, so bx is -1 and the clamp in texel supplies the missing
                // columns.
                const double sx = u * 4 - 0.5, sy = v * 4 - 0.5;
                const double bx = std::floor(sx), by = std::floor(sy);
                if (smooth) {
                    const auto wx = bspline(sx - bx), wy = bspline(sy - by);
                    for (int j = 0; j < 4; ++j)
                        for (int i = 0; i < 4; ++i) {
                            // The 4 x 4 block starts one texel before the base texel and ends two
                            // after it, matching the order of the bspline weights.
                            const Rgb t = texel(int(bx) - 1 + i, int(by) - 1 + j);
                            c.r += t.r * wx[i] * wy[j];
                            c.g += t.g * wx[i] * wy[j];
                        }
                } else {
                    const double fx = sx - bx, fy = sy - by;
                    for (int j = 0; j < 2; ++j)
                        for (int i = 0; i < 2; ++i) {
                            const double w = (i ? fx : 1 - fx) * (j ? fy : 1 - fy);
                            const Rgb t = texel(int(bx) + i, int(by) + j);
                            c.r += t.r * w;
                            c.g += t.g * w;
                        }
                }
                // At this size 1.5 / 320 is far below 0.12, so the feather covers 12 percent of
                // the width at each side. At x = 3 ex is only about 0.023.
                const double ex = smoothstep(0, std::max(0.12, 1.5 / kWidth), std::min(u, 1 - u));
                const double ey = smoothstep(0, std::max(0.12, 1.5 / kHeight), std::min(v, 1 - v));
                // The feather scales alpha rather than colour, so the edges fade into the clear
                // colour.
                EXPECT_TRUE(near_colour(f.at(x, y), blend(c, ex * ey, kClear))) << x << ", " << y;
            }
    }
}

TEST_F(RendererTest, UnderwaterPassLeavesThePictureUnchanged) {
    DrawList level;
    add_rect(level, -1, -1, 1, 1, 0.5f, 0xFF336699u);
    upload(level);
    FrameParams frame;
    // The rectangle is opaque and covers the picture, so any tint or change of brightness by the
    // pass would show in the centre pixel.
    frame.underwater = 1;
    const Frame f = render(frame);
    EXPECT_TRUE(near_colour(f.at(160, 100), rgb_of(0xFF336699u)));
}

TEST_F(RendererTest, ActorsDrawFromTheirOwnBuffersWithTheLevelTextures) {
    DrawList level, actors;
    add_rect(level, -1, -1, 1, 1, 0.9f, kGreen);
    // Texture 0 refers to the list uploaded with the level, as upload_actors takes no textures;
    // the white vertex colour lets that red through.
    add_rect(actors, -0.5f, -0.5f, 0.5f, 0.5f, 0.4f, kWhite, 0);
    upload(level, textures_of({solid_image(2, 2, kRed)}));
    std::string error;
    ASSERT_TRUE(renderer.upload_actors(actors, &error)) << error;
    Frame f = render();
    EXPECT_TRUE(near_colour(f.at(160, 100), {1, 0, 0}));
    EXPECT_TRUE(near_colour(f.at(10, 10), {0, 1, 0}));
    // An empty list (vertices without indices) clears the actor draws.
    actors.indices.clear();
    // The actors' vertices and command are still in the list, but without indices the upload must
    // succeed and uncover the green level.
    ASSERT_TRUE(renderer.upload_actors(actors, &error)) << error;
    f = render();
    EXPECT_TRUE(near_colour(f.at(160, 100), {0, 1, 0}));
}

}  // namespace
}  // namespace pel::render_test
