// The scene camera: direction, view-projection figures and depth, roll and
// basis mode, free flight, terrain framing and the easing behind the hero.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <initializer_list>
#include <string>

#include "camera/scene_camera.h"
#include "math/vector.h"
#include "scene/draw_list.h"
#include "tests/render/demo_view.h"
#include "world/world.h"

namespace pel {
namespace {

using platform::Key;
using platform::KeyboardState;


// (p, 1) x m, then divided by w: screen x and y in -1..1, depth in 0..1.
std::array<float, 4> project(const Mat4& m, const Float3& p) {
    // A row vector times a matrix stored row by row: the translation sits in m[12] to m[14], and
    // column c of the matrix gives component c of the clip position.
    std::array<float, 4> clip{};
    for (int c = 0; c < 4; ++c) clip[c] = p[0] * m[c] + p[1] * m[4 + c] + p[2] * m[8 + c] + m[12 + c];
    // The fourth value is w itself, undivided. A point behind the camera has a negative w, which
    // flips the signs of x and y in the division, so a caller can test w to tell front from back.
    // A point level with the eye has w = 0 and must not be passed.
    return {clip[0] / clip[3], clip[1] / clip[3], clip[2] / clip[3], clip[3]};
}

Float3 eye_of(const SceneCamera& c) { return {c.x, c.y, c.z}; }

// The direction has unit length, so the distance is in world units. Points built this way tie
// direction() to view_projection(): both must read yaw and pitch alike for them to land at the
// screen's centre.
Float3 ahead_of(const SceneCamera& c, float distance) {
    const auto d = c.direction();
    return {c.x + d[0] * distance, c.y + d[1] * distance, c.z + d[2] * distance};
}

// At yaw 0 and pitch -0.5 the view runs along +z and downwards, about (0, -0.479, 0.878). The
// fourth component is 0, as for a direction and not a point.
TEST(SceneCamera, DefaultDirection) {
    const SceneCamera camera;
    const auto d = camera.direction();
    EXPECT_FLOAT_EQ(d[0], 0.0f);
    EXPECT_FLOAT_EQ(d[1], std::sin(-0.5f));
    EXPECT_FLOAT_EQ(d[2], std::cos(-0.5f));
    EXPECT_EQ(d[3], 0.0f);
}

// Pitch is cleared because the default of -0.5 would mix the y and z rows and hide the plain
// projection figures.
TEST(SceneCamera, ViewProjectionAt1920x1080) {
    SceneCamera camera;
    camera.pitch = 0.0f;
    const Mat4 m = camera.view_projection(1920, 1080);
    // Looking along +z from the origin, the screen's right is world -x.
    EXPECT_NEAR(m[0], -1.3580f, 1e-4f);
    // 1 / tan(22.5 degrees) = 2.4142 scales y; x has the same figure divided by the aspect, 2.4142
    // / 1.7778 = 1.3580, negated because right is -x.
    EXPECT_NEAR(m[5], 2.4142f, 1e-4f);
    // far / (far - near), with near 0.1 and far 20000, written with the signs turned round.
    EXPECT_NEAR(m[10], 20000.0f / (0.1f - 20000.0f) * -1.0f, 1e-6f);
    // This 1 copies the view depth into w, and the 0 in m[15] adds nothing to it, so the division
    // is by distance along the view.
    EXPECT_EQ(m[11], 1.0f);
    EXPECT_EQ(m[15], 0.0f);
    // The top edge of the 45-degree view, the right edge at the 16:9 aspect.
    const float t = std::tan(22.5f * kPi / 180.0f);
    // Ten units ahead, half the view's height is 10 * 0.4142 = 4.142, so that y lands exactly on
    // the edge at 1. Half the width is 4.142 * 16 / 9 = 7.364, taken towards -x.
    const auto top = project(m, {0, 10 * t, 10});
    EXPECT_NEAR(top[0], 0.0f, 1e-6f);
    EXPECT_NEAR(top[1], 1.0f, 1e-5f);
    const auto right = project(m, {-10 * t * 1920.0f / 1080.0f, 0, 10});
    EXPECT_NEAR(right[0], 1.0f, 1e-5f);
}

// The eye stands away from the origin and the view is turned, so a wrong translation row or a
// wrong order of rotation and translation shows up here, though not in the test at the origin.
TEST(SceneCamera, DepthRunsFromNearToFar) {
    struct Case {
        float yaw, pitch;
    };
    for (const Case c : {Case{0, 0}, Case{1.2f, -0.4f}, Case{-2.5f, 1.1f}}) {
        SceneCamera camera;
        camera.x = 3;
        camera.y = -7;
        camera.z = 120;
        camera.yaw = c.yaw;
        camera.pitch = c.pitch;
        const Mat4 m = camera.view_projection(1920, 1080);
        const auto near = project(m, ahead_of(camera, 0.1f));
        const auto far = project(m, ahead_of(camera, 20000.0f));
        // Depth is far from linear: ten units ahead is already about 0.99, since it goes as 1 -
        // near / distance. That leaves little room below the far plane's 1.
        const auto mid = project(m, ahead_of(camera, 10.0f));
        EXPECT_NEAR(near[2], 0.0f, 1e-4f) << c.yaw;
        EXPECT_NEAR(far[2], 1.0f, 1e-4f) << c.yaw;
        EXPECT_GT(mid[2], near[2]);
        EXPECT_LT(mid[2], far[2]);
        EXPECT_NEAR(mid[0], 0.0f, 1e-4f);  // the view direction is the screen's centre
        EXPECT_NEAR(mid[1], 0.0f, 1e-4f);
        EXPECT_GT(mid[3], 0.0f);
    }
}

// Compares the whole matrix with one built from an eye and a target point. The target's distance
// does not matter, only its direction from the eye, so 5 units is an arbitrary choice.
TEST(SceneCamera, MatchesTheRenderersLookAtConvention) {
    SceneCamera camera;
    camera.x = 2;
    camera.y = 3;
    camera.z = -6;
    camera.yaw = 0.3f;
    camera.pitch = -0.2f;
    const Float3 target = ahead_of(camera, 5);
    const Mat4 expected = render_test::look_view_projection(eye_of(camera), target, 45.0f * kPi / 180.0f,
                                                               1920.0f / 1080.0f, 0.1f, 20000.0f);
    const Mat4 m = camera.view_projection(1920, 1080);
    // The tolerance is 2e-3 for entries up to 1 in size and grows in proportion for larger ones,
    // such as those holding the translation.
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(m[i], expected[i], 2e-3f * std::fmax(1.0f, std::fabs(expected[i]))) << i;
}

TEST(SceneCamera, RollTurnsTheUpVector) {
    SceneCamera camera;
    camera.pitch = 0.0f;
    // Roll is in degrees, while yaw and pitch are in radians: 90 here is a quarter turn.
    camera.roll = 90.0f;
    const Mat4 m = camera.view_projection(1000, 1000);
    const auto p = project(m, {-1, 0, 10});  // world -x is the screen's up after the roll
    EXPECT_NEAR(p[0], 0.0f, 1e-5f);
    EXPECT_GT(p[1], 0.0f);
    // Without roll the same camera has world +y as up again, which shows that the change above
    // came from roll alone.
    camera.roll = 0.0f;
    const auto q = project(camera.view_projection(1000, 1000), {0, 1, 10});
    EXPECT_NEAR(q[0], 0.0f, 1e-6f);
    EXPECT_GT(q[1], 0.0f);
}

TEST(SceneCamera, BasisModeIgnoresYawPitchAndRoll) {
    SceneCamera a;
    a.basis_mode = true;
    a.forward = {1, 0, 0};
    a.up = {0, 0, 1};
    // Copied after the basis is set, so a and b differ only in the three angles. The matrices are
    // compared exactly, so the angles may not enter the sum even as a rounding error.
    SceneCamera b = a;
    b.yaw = 2.0f;
    b.pitch = 1.0f;
    b.roll = 45.0f;
    EXPECT_EQ(a.view_projection(1920, 1080), b.view_projection(1920, 1080));
    const auto p = project(a.view_projection(1920, 1080), {10, 0, 1});
    EXPECT_NEAR(p[0], 0.0f, 1e-6f);
    EXPECT_GT(p[1], 0.0f);  // up is +z
}

KeyboardState held(std::initializer_list<Key> keys) {
    KeyboardState s;
    for (Key k : keys) s.set(k, true);
    return s;
}

struct FlyCase {
    std::string name;
    // The list does not own its keys. Their array lives as long as the cases array, because that
    // is initialised in place with braces; a FlyCase filled from a shorter-lived list would
    // dangle.
    std::initializer_list<Key> keys;
    bool keyboard;
    // Stick up is negative: left_y = -0.5 moves forward by 10. Positive left_x goes right, which
    // is world -x.
    float left_x, left_y;
    std::uint32_t buttons;
    Float3 moved;  // after one second at yaw 0, pitch 0, speed 20
};

TEST(SceneCamera, FreeFlyMovement) {
    // Each component of a diagonal move, 14.142, so that the two together still make a length of
    // 20.
    const float d = 20.0f / std::sqrt(2.0f);
    const FlyCase cases[] = {
        {"W", {Key::w}, true, 0, 0, 0, {0, 0, 20}},
        {"S", {Key::s}, true, 0, 0, 0, {0, 0, -20}},
        {"D goes right (-x)", {Key::d}, true, 0, 0, 0, {-20, 0, 0}},
        {"W and D no faster", {Key::w, Key::d}, true, 0, 0, 0, {-d, 0, d}},
        {"W and S cancel", {Key::w, Key::s}, true, 0, 0, 0, {0, 0, 0}},
        {"E rises, Q sinks", {Key::e}, true, 0, 0, 0, {0, 20, 0}},
        {"Q", {Key::q}, true, 0, 0, 0, {0, -20, 0}},
        {"shift is four times", {Key::w, Key::shift}, true, 0, 0, 0, {0, 0, 80}},
        {"stick halfway is half speed", {}, true, 0, -0.5f, 0, {0, 0, 10}},
        {"stick right", {}, true, 1, 0, 0, {-20, 0, 0}},
        {"pad R1 rises", {}, true, 0, 0, kPadR1, {0, 20, 0}},
        {"pad L1 sinks", {}, true, 0, 0, kPadL1, {0, -20, 0}},
        {"keyboard off ignores keys", {Key::w, Key::d, Key::e, Key::shift}, false, 0, 0, 0, {0, 0, 0}},
        {"keyboard off still obeys the pad", {Key::shift}, false, 0, -1, kPadR1, {0, d, d}},
    };
    for (const FlyCase& c : cases) {
        SceneCamera camera;
        // Levels the default view of -0.5, as the expected figures are for pitch 0. The speed is
        // left at the camera's default, which is where the 20 units come from.
        camera.pitch = 0.0f;
        PadEdges pad;
        pad.left_x = c.left_x;
        pad.left_y = c.left_y;
        pad.pad.buttons = c.buttons;
        FreeFlyInput input;
        input.keys = held(c.keys);
        camera.free_fly(1.0f, pad, false, c.keyboard, input);
        EXPECT_NEAR(camera.x, c.moved[0], 1e-4f) << c.name;
        EXPECT_NEAR(camera.y, c.moved[1], 1e-4f) << c.name;
        EXPECT_NEAR(camera.z, c.moved[2], 1e-4f) << c.name;
    }
}

// Mouse look turns by 0.004 radians per count: 100 counts right take yaw to -0.4, and 50 counts up
// raise pitch by 0.2 to -0.3. The step works with dt 0, so mouse movement is not scaled by time.
TEST(SceneCamera, FreeFlyTurning) {
    FreeFlyInput input;
    input.mouse_dx = 100;
    input.mouse_dy = -50;
    SceneCamera camera;
    camera.free_fly(0.0f, PadEdges{}, false, true, input);
    EXPECT_EQ(camera.yaw, 0.0f);  // no mouse look: the mouse is ignored
    EXPECT_EQ(camera.pitch, -0.5f);
    camera.free_fly(0.0f, PadEdges{}, true, true, input);
    EXPECT_FLOAT_EQ(camera.yaw, -0.4f);
    EXPECT_FLOAT_EQ(camera.pitch, -0.3f);
    PadEdges stick;
    stick.right_x = 1;
    stick.right_y = -1;
    // The stick does scale with time, at 2 radians a second: 0.1 s at full tilt changes both
    // angles by 0.2.
    camera.free_fly(0.1f, stick, false, true, {});
    EXPECT_FLOAT_EQ(camera.yaw, -0.6f);
    EXPECT_FLOAT_EQ(camera.pitch, -0.1f);
    // A hundred such steps would add 20 radians; pitch stops at exactly 1.5, just short of
    // straight up at 1.5708, where the horizontal part of the direction would vanish.
    for (int i = 0; i < 100; ++i) camera.free_fly(0.1f, stick, false, true, {});
    EXPECT_EQ(camera.pitch, 1.5f);
    stick.right_y = 1;
    for (int i = 0; i < 100; ++i) camera.free_fly(0.1f, stick, false, true, {});
    EXPECT_EQ(camera.pitch, -1.5f);
}

TEST(SceneCamera, FrameTerrain) {
    struct Case {
        std::string name;
        Float3 lo, hi;
        // The size used for framing: the longest side of the bounds but at least 10, which also
        // covers empty and inverted bounds. The large case has sides 200, 30 and 100, hence 200.
        float extent;
    };
    const Case cases[] = {
        {"empty list", {0, 0, 0}, {0, 0, 0}, 10},
        {"flat and small", {-2, 1, -3}, {3, 1, 4}, 10},
        {"inverted bounds", {5, 5, 5}, {-5, -5, -5}, 10},
        {"large", {-100, 0, -40}, {100, 30, 60}, 200},
    };
    for (const Case& c : cases) {
        DrawList list;
        list.bounds_min = c.lo;
        list.bounds_max = c.hi;
        SceneCamera camera;
        frame_terrain(camera, list);
        const Float3 centre = {(c.lo[0] + c.hi[0]) / 2, (c.lo[1] + c.hi[1]) / 2, (c.lo[2] + c.hi[2]) / 2};
        // In the large case the centre is (0, 15, 10), so the camera goes to (80, 135, -110) and
        // its speed becomes 40. An extent of 10 would give a speed of 2, which the floor raises to
        // 10.
        EXPECT_FLOAT_EQ(camera.x, centre[0] + 0.4f * c.extent) << c.name;
        EXPECT_FLOAT_EQ(camera.y, centre[1] + 0.6f * c.extent) << c.name;
        EXPECT_FLOAT_EQ(camera.z, centre[2] - 0.6f * c.extent) << c.name;
        EXPECT_FLOAT_EQ(camera.move_speed, std::fmax(0.2f * c.extent, 10.0f)) << c.name;
        // It looks at the centre.
        const float distance = std::sqrt(0.16f + 0.36f + 0.36f) * c.extent;
        // The offset (0.4, 0.6, -0.6) * extent has this length, so going that far along the view
        // must end at the centre. This checks yaw and pitch together without spelling out either.
        const Float3 seen = ahead_of(camera, distance);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(seen[i], centre[i], 1e-4f * c.extent) << c.name << " " << i;
    }
}

// Yaw closes 2.2 * dt of the gap to the heading and pitch 2 * dt of its gap to -0.28, each share
// stopping at 1. At dt 0.1 those are 0.22 and 0.2; at dt 5 an unlimited share would overshoot far
// past the target.
TEST(SceneCamera, EaseToHero) {
    struct Case {
        std::string name;
        float heading, yaw, pitch, dt;
        float yaw_after, pitch_after;
    };
    const float short_way = 6.0f - 2 * kPi;  // from -3 to 3 through -pi: -0.2832
    const Case cases[] = {
        {"short way through pi", 3.0f, -3.0f, 0.0f, 0.1f, -3.0f + 0.22f * short_way, -0.28f * 0.2f},
        {"the other short way", -3.0f, 3.0f, 0.0f, 0.1f, 3.0f - 0.22f * short_way, -0.28f * 0.2f},
        {"several turns apart", 0.5f + 4 * kPi, 0.0f, -0.28f, 0.1f, 0.22f * 0.5f, -0.28f},
        {"dt 0.5 reaches the pitch", 1.0f, 1.0f, 0.5f, 0.5f, 1.0f, -0.28f},
        {"dt 1/2.2 reaches the yaw", 0.4f, -0.6f, -0.28f, 1.0f / 2.2f, 0.4f, -0.28f},
        {"long dt stops at the target", 0.4f, -0.6f, -1.0f, 5.0f, 0.4f, -0.28f},
    };
    for (const Case& c : cases) {
        World world;
        world.heading = c.heading;
        float yaw = c.yaw, pitch = c.pitch;
        ease_camera_to_hero(yaw, pitch, world, c.dt);
        EXPECT_NEAR(yaw, c.yaw_after, 2e-5f) << c.name;
        EXPECT_NEAR(pitch, c.pitch_after, 1e-6f) << c.name;
    }
}

// Near 1e30 neighbouring floats lie much further apart than a full turn, so taking off 2 pi again
// and again would change nothing and a loop doing so would never end.
TEST(SceneCamera, EaseToHeroEndsForAnyHeading) {
    for (const float heading : {1e30f, -3e38f, 123456789.0f, INFINITY, NAN}) {
        World world;
        world.heading = heading;
        float yaw = 0.0f, pitch = 0.0f;
        ease_camera_to_hero(yaw, pitch, world, 0.1f);
        // For an infinite or NaN heading only the pitch is checked, which does not depend on the
        // heading: 0.2 of the way from 0 to -0.28 is -0.056.
        if (std::isfinite(heading)) {
            EXPECT_LE(std::fabs(yaw), kPi) << heading;
        }
        EXPECT_FLOAT_EQ(pitch, -0.056f);
    }
}

}  // namespace
}  // namespace pel
