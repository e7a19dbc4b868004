/*
 * Walks the hero over magnetic surfaces whose up direction need not be the world's. GripFixture
 * builds a channel of collision triangles; a typical test places the hero, runs a first tick so
 * that kMoveGripboots starts, then steers, jumps or moves the hero off the surface. The grip state
 * carries its own up, view, speed and jump phase between ticks, and some tests write these fields
 * directly to reach a case at once. A stick y of -1 walks forward.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "levels/level_data.h"
#include "math/vector.h"
#include "platform/environment.h"
#include "world/world.h"

namespace pel {
namespace {

constexpr float kGripStep = 1.0f / 30.0f;
constexpr std::uint32_t kMagnetic = 7;
constexpr std::uint32_t kPlain = 8;

// Adds the quad a b c d (counter-clockwise seen from the side its normal faces).
void add_quad(World& w, const Float3& a, const Float3& b, const Float3& c, const Float3& d, std::uint32_t surface) {
    auto tri = [&](const Float3& p, const Float3& q, const Float3& r) {
        CollisionTriangle t;
        t.a = p;
        t.b = q;
        t.c = r;
        // The normal comes from the winding, so swapping two corners would turn the surface to
        // face the other way.
        t.normal = normalize(cross(sub(q, p), sub(r, p)), kUnitY, kDirectionMinLength);
        for (int i = 0; i < 3; ++i) {
            t.box_min[i] = std::min({p[i], q[i], r[i]});
            t.box_max[i] = std::max({p[i], q[i], r[i]});
        }
        t.surface = surface;
        w.collision.triangles.push_back(t);
    };
    tri(a, b, c);
    tri(a, c, d);
}

// A channel along z (80 wide): a magnetic floor from x = -10 to 4, a rounded corner up to a wall at
// x = 6, the wall up to y = 8, a rounded corner over to a ceiling at y = 10, the ceiling back
// to x = -10. An ordinary floor continues the magnetic one beyond x = -10.
struct GripFixture {
    LevelData level;
    World world;

    GripFixture() {
        // Triangles carry just the id 7 or 8; the magnetic flag is kept in this table.
        level.surfaces = {{kMagnetic, 0, kSurfaceMagnetic}, {kPlain, 0, 0}};
        // Points at this object's own member, so a copied fixture would still refer to the first
        // one's level.
        world.level = &level;
        std::vector<Float3> profile;  // (x, y) along the channel, inner side
        profile.push_back({-10, 0, 0});
        for (int i = 0; i <= 8; ++i) {
            // Runs from -90 to 0 degrees, from (4, 0) to (6, 2). At i = 4 the angle is -45
            // degrees, near (5.41, 0.59).
            const float a = -kPi / 2 + kPi / 2 * i / 8.0f;
            profile.push_back({4 + 2 * std::cos(a), 2 + 2 * std::sin(a), 0});
        }
        for (int i = 0; i <= 8; ++i) {
            const float a = kPi / 2 * i / 8.0f;
            profile.push_back({4 + 2 * std::cos(a), 8 + 2 * std::sin(a), 0});
        }
        profile.push_back({-10, 10, 0});
        for (std::size_t i = 0; i + 1 < profile.size(); ++i) {
            const Float3& p = profile[i];
            const Float3& q = profile[i + 1];
            // Two equal points would give a quad with no area and so no normal.
            if (length_squared(sub(p, q)) < 1e-8f) continue;
            // In this corner order the normals face into the channel: up on the floor, -x on the
            // wall, down on the ceiling.
            add_quad(world, {p[0], p[1], 40}, {q[0], q[1], 40}, {q[0], q[1], -40}, {p[0], p[1], -40}, kMagnetic);
        }
        add_quad(world, {-30, 0, 40}, {-10, 0, 40}, {-10, 0, -40}, {-30, 0, -40}, kPlain);
        world.position = {0, 0, 0};
        world.heading = kPi / 2;  // facing +x
    }
    void tick(const PadEdges& pad = {}) { world.tick(pad, 0.0f, kGripStep, true); }
};

PadEdges stick(float x, float y, std::uint32_t pressed = 0) {
    PadEdges p;
    p.left_x = x;
    p.left_y = y;
    p.pressed = pressed;
    p.pad.buttons = pressed;
    return p;
}

TEST(Gripboots, VectorHelpers) {
    GripBasis g;
    g.up = {0, 0, 1};
    // Removing the part along up leaves (3, 0, 0), which is returned at length 1. The next call
    // passes a vector parallel to up: nothing is left, and the second argument comes back.
    const Float3 v = g.project_on_surface_plane({3, 0, 5}, {9, 9, 9});
    EXPECT_NEAR(v[0], 1.0f, 1e-6);
    EXPECT_NEAR(v[2], 0.0f, 1e-6);
    EXPECT_EQ(g.project_on_surface_plane({0, 0, 2}, {9, 9, 9}), (Float3{9, 9, 9}));
    const Float3 r = rotate_about_axis({1, 0, 0}, {0, 1, 0}, kPi / 2);
    EXPECT_NEAR(r[0], 0.0f, 1e-6);
    EXPECT_NEAR(r[2], -1.0f, 1e-6);
}

TEST(Gripboots, EntryOnlyWhenNotRisingAndNotLaunched) {
    struct Case {
        float vy;
        std::uint8_t launched;
        HeroMoveState state;
        bool enters;
    };
    // The hero stands on magnetic floor in each case, so these values alone decide: 0.5 upwards
    // still enters, 0.6 does not, and being launched or sliding blocks entry.
    const Case cases[] = {{0.0f, 0, kMoveIdle, true}, {0.5f, 0, kMoveFall, true}, {0.6f, 0, kMoveFall, false},
                          {0.0f, 1, kMoveFall, false}, {0.0f, 0, kMoveSlide, false}};
    for (const Case& c : cases) {
        GripFixture f;
        f.world.velocity = {0, c.vy, 0};
        f.world.launched = c.launched;
        f.world.move_state = c.state;
        EXPECT_EQ(f.world.magnetic_probe(), c.enters) << c.vy;
    }
}

TEST(Gripboots, SpeedsFollowTheStick) {
    struct Case {
        float stick;
        float speed;
    };
    // A stick of 0.05 is too small to move the hero, and full stick is three times as fast as
    // half.
    const Case cases[] = {{0.05f, 0.0f}, {0.5f, 1.35f}, {1.0f, 4.05f}};
    for (const Case& c : cases) {
        GripFixture f;
        // Ten ticks at 4.05 / 30 cover at most 1.35, so the hero stays on the flat floor, which
        // ends at x = 4.
        f.world.position = {-8, 0, 0};
        for (int i = 0; i < 10; ++i) f.tick(stick(0, -c.stick));
        ASSERT_EQ(f.world.move_state, kMoveGripboots);
        EXPECT_NEAR(f.world.grip.speed, c.speed, 1e-5);
        EXPECT_EQ(f.world.grip.running, c.speed > 0.3f ? 1 : 0);
    }
    // Letting go decelerates by 20 per second per second.
    GripFixture f;
    f.world.position = {-8, 0, 0};
    for (int i = 0; i < 10; ++i) f.tick(stick(0, -1));
    f.tick();
    EXPECT_NEAR(f.world.grip.speed, 4.05f - 20.0f * kGripStep, 1e-5);
}

TEST(Gripboots, WalksUpTheWallOverTheCeilingAndBack) {
    GripFixture f;
    World& w = f.world;
    f.tick();
    ASSERT_EQ(w.move_state, kMoveGripboots);
    bool on_wall = false;
    bool on_ceiling = false;
    auto check_on_surface = [&] {
        // A failed ASSERT returns from the lambda alone; the test's loop goes on.
        ASSERT_EQ(w.move_state, kMoveGripboots);
        ASSERT_TRUE(is_finite(w.position));
        EXPECT_NEAR(length(w.grip.up), 1.0f, 1e-4);
        // The feet stay on the channel's inner side.
        EXPECT_GE(w.position[1], -0.01f);
        EXPECT_LE(w.position[1], 10.01f);
        EXPECT_LE(w.position[0], 6.01f);
    };
    // The way to the ceiling is about 18: 4 of floor, 3.14 per corner, 6 of wall and 2 of ceiling.
    // At 0.135 a tick that is some 136 ticks, so 200 leave a margin.
    for (int i = 0; i < 200 && !on_ceiling; ++i) {
        f.tick(stick(0, -1));
        check_on_surface();
        if (w.position[1] > 4 && w.position[1] < 6) {
            on_wall = true;
            EXPECT_NEAR(w.grip.up[0], -1.0f, 0.02f);
        }
        if (w.position[1] > 9.9f && w.position[0] < 2) on_ceiling = true;
    }
    ASSERT_TRUE(on_wall);
    ASSERT_TRUE(on_ceiling);
    // Up eases towards the surface normal, so it gets a few more ticks after the corner to match
    // the ceiling.
    for (int i = 0; i < 10; ++i) f.tick(stick(0, -1));
    EXPECT_NEAR(w.grip.up[1], -1.0f, 0.02f);

    // Turn the view about the ceiling's up and walk back the same way.
    const Float3 view = w.grip.view;
    w.turn_grip_forward(kPi);
    EXPECT_NEAR(dot(w.grip.view, view), -1.0f, 1e-3);
    EXPECT_NEAR(dot(w.grip.view, w.grip.up), 0.0f, 1e-3);
    bool back_on_floor = false;
    for (int i = 0; i < 300 && !back_on_floor; ++i) {
        f.tick(stick(0, -1));
        check_on_surface();
        if (w.position[1] < 0.01f && w.position[0] < 2) back_on_floor = true;
    }
    ASSERT_TRUE(back_on_floor);
    for (int i = 0; i < 10; ++i) f.tick(stick(0, -1));
    EXPECT_NEAR(w.grip.up[1], 1.0f, 0.02f);
}

TEST(Gripboots, StepsOffOntoOrdinaryGroundInIdle) {
    GripFixture f;
    World& w = f.world;
    w.position = {-9, 0, 0};
    w.heading = -kPi / 2;  // facing -x
    f.tick();
    ASSERT_EQ(w.move_state, kMoveGripboots);
    // One unit to the edge at 0.135 per tick takes about 8 ticks at full speed.
    for (int i = 0; i < 40 && w.move_state == kMoveGripboots; ++i) f.tick(stick(0, -1));
    EXPECT_EQ(w.move_state, kMoveIdle);
    EXPECT_EQ(w.grounded, 1);
    EXPECT_EQ(w.velocity, (Float3{}));
    EXPECT_EQ(w.grip.speed, 0.0f);
    EXPECT_LT(w.position[0], -10.0f);
}

TEST(Gripboots, JumpAwayAndLandBack) {
    GripFixture f;
    World& w = f.world;
    w.position = {-8, 0, 0};
    f.tick();
    w.audio_events.clear();
    f.tick(stick(0, 0, 0x4000));
    EXPECT_EQ(w.grip.jump_phase, GripJump::away);
    ASSERT_EQ(w.audio_events.size(), 1u);
    EXPECT_EQ(w.audio_events[0].sound_id, kSoundJump);
    EXPECT_EQ(w.grounded, 0);
    f.tick(stick(0, 0, 0x4000));  // a second press in the air is ignored
    EXPECT_GT(w.position[1], 0.0f);
    int ticks = 2;
    while (w.grip.jump_phase != GripJump::on_surface && ticks < 100) {
        f.tick();
        ++ticks;
    }
    // Up at 4.2 against 10.8: about 0.78 s in the air.
    EXPECT_NEAR(ticks * kGripStep, 2 * 4.2f / 10.8f, 0.1f);
    EXPECT_EQ(w.move_state, kMoveGripboots);
    EXPECT_EQ(w.grip.lock_timer, 0.0f);  // a soft landing
    EXPECT_NEAR(w.position[1], 0.0f, 1e-4);
}

TEST(Gripboots, LandingLockDependsOnTheImpact) {
    struct Case {
        float impact;
        float lock;
    };
    const Case cases[] = {{-9.0f, 0.0f}, {-10.0f, 0.1f}, {-23.0f, 0.233f}};
    for (const Case& c : cases) {
        GripFixture f;
        World& w = f.world;
        w.position = {-8, 0, 0};
        f.tick();
        w.position = {-8, 0.2f, 0};  // the step takes the feet below the floor
        // With up already equal to its target, no easing tilts it during the landing step.
        w.grip.up = w.grip.target_up = {0, 1, 0};
        w.grip.jump_phase = GripJump::falling_back;
        // One step of gravity is added in advance, so the landing speed equals c.impact. For -10
        // the field gets -9.64, and the step of 0.333 passes the floor 0.2 below.
        w.grip.jump_velocity = {0, c.impact + 10.8f * kGripStep, 0};
        f.tick();
        EXPECT_EQ(w.grip.jump_phase, GripJump::on_surface) << c.impact;
        EXPECT_NEAR(w.grip.lock_timer, c.lock, 1e-6) << c.impact;
    }
}

TEST(Gripboots, LosingTheSurfaceFallsAndNoHealthLeaves) {
    GripFixture f;
    World& w = f.world;
    w.position = {-8, 0, 0};
    f.tick();
    ASSERT_EQ(w.move_state, kMoveGripboots);
    w.grip.speed = 2.0f;
    w.position = {-8, 0, 50};  // outside the channel
    f.tick();
    EXPECT_EQ(w.move_state, kMoveFall);
    // Losing the surface counts as one jump used, though no button was pressed.
    EXPECT_EQ(w.jump_count, 1u);
    EXPECT_GT(length(w.velocity), 1.0f);

    GripFixture g;
    g.world.position = {-8, 0, 0};
    g.tick();
    g.world.health = 0;
    // Calls the grip step directly, so nothing else in World::tick can cause the fall.
    g.world.GripTick({}, kGripStep);
    EXPECT_EQ(g.world.move_state, kMoveFall);
    EXPECT_EQ(g.world.grip.jump_phase, GripJump::on_surface);
}

TEST(Gripboots, UpThatEasesToNothingFallsBackToWorldUp) {
    // At dt 0.05 up moves halfway to the target: opposite vectors cancel, nearly
    // opposite ones leave a vector too short to normalise.
    for (const Float3& target : {Float3{0, -1, 0}, normalize(Float3{1e-4f, -1, 0})}) {
        GripFixture f;
        World& w = f.world;
        w.position = {-8, 0, 0};
        f.tick();
        ASSERT_EQ(w.move_state, kMoveGripboots);
        w.grip.up = {0, 1, 0};
        // Halfway to the second target leaves about (5e-5, 0, 0), which is not zero but still has
        // to give way to world up.
        w.grip.target_up = target;
        w.tick({}, 0.0f, 0.05f, true);
        EXPECT_EQ(w.grip.up, kUnitY) << target[0];
        EXPECT_EQ(w.move_state, kMoveGripboots) << target[0];
        EXPECT_NEAR(w.position[1], 0.0f, 1e-4) << target[0];
    }
}

TEST(Gripboots, NothingIsPrintedWithoutTheDebugVariable) {
    // With the variable set in the calling shell, output would be expected and the check below
    // meaningless.
    if (platform::environment_variable("PEL_GRIP_DEBUG")) GTEST_SKIP() << "PEL_GRIP_DEBUG is set";
    GripFixture f;
    f.world.position = {-8, 0, 0};
    testing::internal::CaptureStdout();
    f.tick(stick(0, -1));
    f.tick(stick(0, -1));
    // EXPECT rather than ASSERT: returning here would leave stdout captured for the tests that
    // follow.
    EXPECT_EQ(f.world.move_state, kMoveGripboots);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

}  // namespace
}  // namespace pel
