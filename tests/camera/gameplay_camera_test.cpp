// The camera choice, the follow camera's look input, pitch limits and wall
// pull-in on the demo level, and the magnetic-surface view.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "camera/gameplay_camera.h"
#include "math/vector.h"
#include "tests/world/demo_terrain.h"
#include "world/world.h"

namespace pel {
namespace {

TEST(GameplayCamera, Choice) {
    struct Case {
        std::string name;
        CameraChoiceInput in;
        CameraMode mode;
    };
    // This is the ordinary state of play. The rows below change one or two flags of it, so a wrong
    // result points to the flag named in the row.
    const CameraChoiceInput play{.gameplay_screen = true, .window_in_front = true, .hero_placed = true,
                                 .in_gameplay = true};
    // The input arrives by value, so the shared base stays as it was. The member pointer selects
    // which flag to change.
    auto with = [](CameraChoiceInput in, bool CameraChoiceInput::*flag, bool value) {
        in.*flag = value;
        return in;
    };
    // The free camera works without a hero, which the follow camera does not. In return it stops
    // in the background, during a movie and under the inspector, where the follow camera carries
    // on in the first two.
    const CameraChoiceInput free = with(play, &CameraChoiceInput::free_camera, true);
    const Case cases[] = {
        {"play", play, CameraMode::follow},
        {"borrowed camera option", with(play, &CameraChoiceInput::borrowed_camera, true), CameraMode::borrowed},
        {"follows in the background", with(play, &CameraChoiceInput::window_in_front, false), CameraMode::follow},
        {"follows through a movie", with(play, &CameraChoiceInput::movie_playing, true), CameraMode::follow},
        {"no hero", with(play, &CameraChoiceInput::hero_placed, false), CameraMode::unchanged},
        {"not in gameplay", with(play, &CameraChoiceInput::in_gameplay, false), CameraMode::unchanged},
        {"free camera", free, CameraMode::free_fly},
        {"free camera without a hero", with(free, &CameraChoiceInput::hero_placed, false), CameraMode::free_fly},
        {"free camera in the background", with(free, &CameraChoiceInput::window_in_front, false), CameraMode::unchanged},
        {"free camera during a movie", with(free, &CameraChoiceInput::movie_playing, true), CameraMode::unchanged},
        {"free camera with the inspector", with(free, &CameraChoiceInput::inspector_open, true), CameraMode::unchanged},
        {"free camera off the gameplay screen", with(free, &CameraChoiceInput::gameplay_screen, false),
         CameraMode::unchanged},
    };
    for (const Case& c : cases) EXPECT_EQ(choose_camera(c.in), c.mode) << c.name;
}

// The demo level's terrain: floor, ramp and the 6-high wall at x = 15 (z -10..10).
struct DemoLevelCamera : ::testing::Test {
    World world;
    SceneCamera camera;
    FollowCamera follow;
    FollowCameraInput in{.fraction = 1.0f, .dt = 1.0f / 60, .gameplay_screen = true, .window_in_front = true};

    void SetUp() override {
        std::string error;
        ASSERT_TRUE(test::load_demo_terrain(world.collision, error)) << error;
        stand_at({0, 0, 0});
    }

    // Previous and current position are set together, so a blend between them gives the same point
    // for any frame fraction.
    void stand_at(const Float3& p) { world.position = world.previous_position = p; }
    Float3 eye() const { return {camera.x, camera.y, camera.z}; }
};

TEST_F(DemoLevelCamera, WallPullIn) {
    struct Case {
        std::string name;
        float hero_x, yaw;
        // For the hero at x = 14 the wall is 1 away and the boom reaches about 4.36, so the share
        // is 0.229 less a margin of 0.06, about 0.169. At x = 14.5 the same sum gives about 0.055,
        // which is raised to the minimum of 0.1.
        float t;  // share of the way from the target to the wanted eye
    };
    // The wall is vertical and the boom is tilted by the pitch, so distances to the wall compare
    // with its horizontal length and not with 4.5.
    const float reach = 4.5f * std::cos(0.25f);  // horizontal length of the boom
    const Case cases[] = {
        {"open floor", 10.0f, kPi / 2, 1.0f},
        {"wall behind", 14.0f, -kPi / 2, 1.0f / reach - 0.06f},
        {"close to the wall", 14.5f, -kPi / 2, 0.1f},
        {"wall beyond the boom", 9.0f, -kPi / 2, 1.0f},
    };
    for (const Case& c : cases) {
        stand_at({c.hero_x, 0, 0});
        // A yaw of zero looks along +z and pi/2 along +x. At -pi/2 the camera looks toward -x,
        // which puts the eye on the wall's side of the hero.
        camera.yaw = c.yaw;
        camera.pitch = -0.25f;
        follow.place(camera, world, in);
        const Float3 target = {c.hero_x, 0.8f, 0};
        const auto d = camera.direction();
        const Float3 wanted = sub(target, scale({d[0], d[1], d[2]}, 4.5f));
        const Float3 expected = add(target, scale(sub(wanted, target), c.t));
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(eye()[i], expected[i], 1e-4f) << c.name << " " << i;
        EXPECT_FALSE(camera.basis_mode);
        EXPECT_EQ(camera.fov, 45.0f);
    }
}

TEST_F(DemoLevelCamera, TargetIsRaisedLessWhileSwimming) {
    camera.yaw = 0;
    // With a level view the eye is as high as its target, so the camera's y shows directly how far
    // the target is raised above the hero.
    camera.pitch = 0;
    world.swimming = 1;
    follow.place(camera, world, in);
    EXPECT_FLOAT_EQ(camera.y, 0.2f);
    EXPECT_FLOAT_EQ(camera.z, -4.5f);
    world.swimming = 0;
    follow.place(camera, world, in);
    EXPECT_FLOAT_EQ(camera.y, 0.8f);
}

TEST_F(DemoLevelCamera, LookInput) {
    struct Case {
        std::string name;
        FollowCameraInput in;
        float yaw, pitch;  // after one frame from yaw 0, pitch -0.25
    };
    FollowCameraInput mouse = in;
    mouse.mouse_right_down = true;
    // These move the view by 0.004 radians per unit: 50 across turns the yaw by -0.2 and 25 down
    // lowers the pitch by 0.1.
    mouse.mouse_dx = 50;
    mouse.mouse_dy = 25;
    FollowCameraInput pad = in;
    // The stick turns at 2 radians per second, so full deflection for 0.1 seconds gives -0.2 of
    // yaw. Half a deflection upward raises the pitch by 0.1.
    pad.dt = 0.1f;
    pad.pad_connected = true;
    pad.right_x = 1;
    pad.right_y = -0.5f;
    auto with = [](FollowCameraInput f, bool FollowCameraInput::*flag, bool value) {
        f.*flag = value;
        return f;
    };
    const Case cases[] = {
        {"mouse", mouse, -0.2f, -0.35f},
        {"mouse over ImGui", with(mouse, &FollowCameraInput::ui_wants_mouse, true), 0, -0.25f},
        {"mouse without the right button", with(mouse, &FollowCameraInput::mouse_right_down, false), 0, -0.25f},
        {"pad", pad, -0.2f, -0.15f},
        {"pad inverted", with(with(pad, &FollowCameraInput::invert_x, true), &FollowCameraInput::invert_y, true), 0.2f,
         -0.35f},
        {"stick without a pad", with(pad, &FollowCameraInput::pad_connected, false), 0, -0.25f},
        {"panel open", with(mouse, &FollowCameraInput::panel_open, true), 0, -0.25f},
        {"background", with(pad, &FollowCameraInput::window_in_front, false), 0, -0.25f},
        {"movie", with(pad, &FollowCameraInput::movie_playing, true), 0, -0.25f},
        {"off the gameplay screen", with(mouse, &FollowCameraInput::gameplay_screen, false), 0, -0.25f},
    };
    for (const Case& c : cases) {
        // Placing the camera adds to the angles it already holds, so they must be put back before
        // each case.
        camera.yaw = 0;
        camera.pitch = -0.25f;
        follow.place(camera, world, c.in);
        EXPECT_NEAR(camera.yaw, c.yaw, 1e-6f) << c.name;
        EXPECT_NEAR(camera.pitch, c.pitch, 1e-6f) << c.name;
        // The camera still follows the hero.
        EXPECT_NEAR(std::hypot(camera.x, camera.y - 0.8f, camera.z), 4.5f, 1e-4f) << c.name;
    }
}

TEST_F(DemoLevelCamera, PilotEasesBehindTheHero) {
    world.heading = 1.0f;
    in.pilot = true;
    // The turn is eased by frame time. A full second completes it, so the result can be compared
    // with the heading itself.
    in.dt = 1.0f;  // all the way in one frame
    camera.yaw = 0;
    follow.place(camera, world, in);
    EXPECT_FLOAT_EQ(camera.yaw, 1.0f);
    EXPECT_FLOAT_EQ(camera.pitch, -0.28f);
    in.window_in_front = false;  // the pilot plays in the background too
    // Without this reset the yaw would already match, and the check would pass even if nothing
    // moved.
    camera.yaw = 0;
    follow.place(camera, world, in);
    EXPECT_FLOAT_EQ(camera.yaw, 1.0f);
}

TEST_F(DemoLevelCamera, PitchLimits) {
    struct Case {
        std::string name;
        bool magnetic;
        // At 0.004 radians per unit, 1000 asks for 4 radians and lands far past either limit. The
        // value 25 stays between them and moves the pitch by exactly 0.1.
        float mouse_dy;
        float pitch;
    };
    const Case cases[] = {
        {"down", false, 1000, -0.85f},
        {"up", false, -1000, 0.35f},
        {"in range", false, 25, -0.35f},
        {"down on a magnetic surface", true, 1000, -0.85f},
        {"up on a magnetic surface", true, -1000, 0.1f},
    };
    for (const Case& c : cases) {
        // The move state selects the limits. On a magnetic surface the upper one falls from 0.35
        // to 0.1 and the lower one stays.
        world.move_state = c.magnetic ? kMoveGripboots : kMoveIdle;
        camera.pitch = -0.25f;
        FollowCameraInput f = in;
        f.mouse_right_down = true;
        f.mouse_dy = c.mouse_dy;
        follow.place(camera, world, f);
        EXPECT_FLOAT_EQ(camera.pitch, c.pitch) << c.name;
    }
}

struct MagneticSurface : DemoLevelCamera {
    // Sets the surface but leaves the camera's smoothed up vector alone. A test that changes
    // surface has to invalidate that vector itself or expect the view to ease over.
    void walk_on(const Float3& up, const Float3& view) {
        world.move_state = kMoveGripboots;
        world.grip.up = up;
        world.grip.view = view;
    }
};

TEST_F(MagneticSurface, ViewTiltsWithTheSurface) {
    // On the wall at x = 15, facing up the wall: up is -x, the steering forward +y.
    stand_at({14.9f, 5.5f, 0});
    walk_on({-1, 0, 0}, {0, 1, 0});
    camera.yaw = 0.7f;
    camera.pitch = -0.3f;
    follow.place(camera, world, in);
    EXPECT_TRUE(camera.basis_mode);
    EXPECT_EQ(camera.fov, 45.0f);
    const Float3 s = {-1, 0, 0};
    EXPECT_EQ(camera.up, s);
    // The view is the steering forward tilted by the pitch toward up: cos(-0.3) along +y and
    // sin(-0.3) along -x, which is about (0.296, 0.955, 0).
    const Float3 d = {-std::sin(-0.3f), std::cos(-0.3f), 0};
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(camera.forward[i], d[i], 1e-6f) << i;
    EXPECT_FLOAT_EQ(camera.yaw, 0.7f);  // the view is steep: the yaw stays
    // The target is raised by 0.8 along the surface's up vector, so here it moves away from the
    // wall in x and not upward in y.
    const Float3 target = {14.9f - 0.8f, 5.5f, 0};
    // The boom is 5 long on a magnetic surface, against 4.5 for the ordinary follow view.
    const Float3 wanted = sub(target, scale(d, 5));
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(eye()[i], wanted[i], 1e-4f) << i;

    // On the floor, facing +x: the horizontal view sets the yaw.
    stand_at({0, 0, 0});
    walk_on({0, 1, 0}, {1, 0, 0});
    // Otherwise the up vector would still be easing away from the wall, and the view would not be
    // level yet.
    follow.smoothed_up_valid = false;
    follow.place(camera, world, in);
    EXPECT_NEAR(camera.yaw, kPi / 2, 1e-6f);
}

TEST_F(MagneticSurface, StickTurnsTheSteeringForward) {
    walk_on({0, 1, 0}, {0, 0, 1});
    in.pad_connected = true;
    in.right_x = 0.5f;
    in.dt = 0.1f;
    follow.place(camera, world, in);
    // The stick changes the hero's steering direction in the world and not the camera's yaw. Half
    // a deflection for 0.1 seconds at 2 radians per second makes the angle of 0.1.
    EXPECT_NEAR(world.grip.view[0], std::sin(-0.1f), 1e-6f);  // turned by -0.1 about up
    EXPECT_NEAR(world.grip.view[2], std::cos(-0.1f), 1e-6f);
    in.panel_open = true;
    const Float3 before = world.grip.view;
    follow.place(camera, world, in);
    // An open panel blocks the turn, and the stored direction must come through unchanged to the
    // last bit.
    EXPECT_EQ(world.grip.view, before);
}

TEST_F(MagneticSurface, SmoothedUpEasesAndRestartsOnANewSurface) {
    walk_on({0, 1, 0}, {0, 0, 1});
    // This first frame has no earlier vector to ease from, so it takes the surface's up as it is
    // and gives the next step its starting point.
    follow.place(camera, world, in);
    // The surface turns under the hero: the up vector eases toward it.
    walk_on({-1, 0, 0}, {0, 0, 1});
    in.dt = 0.1f;
    follow.place(camera, world, in);
    // A frame of 0.1 seconds covers 0.6 of the way: 0.4 of the old (0, 1, 0) plus 0.6 of the new
    // (-1, 0, 0). The sum is shorter than one and has to be normalized again.
    const Float3 eased = normalize({-0.6f, 0.4f, 0});
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(camera.up[i], eased[i], 1e-6f) << i;

    // Off the surface for one frame, then onto another: it starts at the new up.
    world.move_state = kMoveFall;
    follow.place(camera, world, in);
    EXPECT_FALSE(follow.smoothed_up_valid);
    EXPECT_FALSE(camera.basis_mode);
    walk_on({0, 0, -1}, {0, 1, 0});
    follow.place(camera, world, in);
    const Float3 fresh = {0, 0, -1};
    // Exact equality is meant here. Any remainder of the earlier surface in the smoothed vector
    // would show as a small difference.
    EXPECT_EQ(camera.up, fresh);

    // A second follow camera does not inherit the first one's smoothed up.
    FollowCamera other;
    SceneCamera second;
    walk_on({0, 1, 0}, {0, 0, 1});
    // The smoothed vector is kept in the follow camera object, so a new one starts at the
    // surface's own up even while the first still holds another.
    other.place(second, world, in);
    const Float3 up = {0, 1, 0};
    EXPECT_EQ(second.up, up);
}

TEST(GameplayCamera, LevelLoadFacesTheHero) {
    World world;
    world.heading = 1.25f;
    SceneCamera camera;
    reset_camera_for_level(camera, world, 0.5f);
    // The last argument is added to the hero's heading: 1.25 + 0.5 = 1.75. The pitch is set too,
    // so a level does not inherit the angles of the one before.
    EXPECT_FLOAT_EQ(camera.yaw, 1.75f);
    EXPECT_FLOAT_EQ(camera.pitch, -0.25f);
}

}  // namespace
}  // namespace pel
