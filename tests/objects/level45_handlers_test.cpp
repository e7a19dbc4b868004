/*
 * Runs small synthetic versions of levels 4 and 5 and checks their scripted objects tick by tick:
 * the start object and growth pads, the crane, and the portals. Each fixture declares the classes
 * and places objects linked by id; a test then moves the hero, presses a button or ticks, and
 * reads the result from the world, the object's words or requests such as movie_request and
 * travel_request. The start object arms the pads, so those tests depend on whether it is present.
 * Timings are counted in ticks of a thirtieth of a second.
 */
#include <cmath>

#include "input/pad_state.h"
#include "objects/handlers/level45_handlers.h"
#include "tests/objects/synthetic_level.h"

namespace {

using namespace pel;
using namespace pel::test;

// Height is left out, because the hook sits above the crane's origin and only the turn around it
// matters.
float flat_distance(const Float3& a, const Float3& b) { return std::hypot(a[0] - b[0], a[2] - b[2]); }

// The order of the place calls matters, since tests reach into placements by index: 2 is the start
// object and 3 the linked pad.
struct Level4 : SyntheticLevel {
    std::uint32_t start = 0, marker = 0, pad = 0, free_pad = 0;
    Float3 marker_at{10, 2, 10};
    Float3 pad_at{-10, 0, 10};

    Level4() : SyntheticLevel(4) {
        add_floor();
        declare("Level04StartMoby", {{"gorbuPlayer", 1}});
        declare("GiantGorbuGrowthPad", {{"growMovie", 1}, {"giantGorbuLevel", 1}, {"spare", 1}, {"usable", 1}});
        marker = place("GorbuMarker", at(marker_at, 1.0f));
        place_at("vandrel", {0.5f, 0, 0});
        start = place_at("Level04StartMoby", {5, 0, 5}, {{"gorbuPlayer", marker}});
        pad = place_at("GiantGorbuGrowthPad", pad_at, {{"growMovie", 2}, {"giantGorbuLevel", 7}});
        // This pad has the marker word 0xFFFF0000 in usable, which lets it work without being
        // armed. It has no movie.
        free_pad = place_at("GiantGorbuGrowthPad", {-30, 0, 10}, {{"giantGorbuLevel", 8}, {"usable", 0xFFFF0000u}});
    }
    void press() { objects.pad_buttons |= kPadY; }
};

// A hero starting close by is moved to the marker, 0.05 above it and with its heading. One who
// starts far off stays where he is, but in both cases he becomes Gorbu, the movie is requested and
// the pads are armed.
TEST(Level04StartMoby, AtTheStartGorbuStandsAtTheMarkerWithTheOpeningMovie) {
    for (bool far : {false, true}) {
        SCOPED_TRACE(far);
        Level4 g;
        g.populate();
        const Float3 from = far ? Float3{20, 0, -20} : Float3{1, 0, 1};
        g.put_hero(from);
        g.tick();
        EXPECT_EQ(g.world.gorbu_mode, 1);
        if (far) {
            EXPECT_EQ(g.world.position, from);
        } else {
            EXPECT_NEAR(g.world.position[0], 10.0f, 1e-6f);
            EXPECT_NEAR(g.world.position[1], 2.05f, 1e-6f);
            EXPECT_NEAR(g.world.heading, 1.0f, 1e-5f);
        }
        // The respawn point is the place where he ends up, so it has to be stored after any move
        // to the marker.
        EXPECT_EQ(g.world.respawn_point, g.world.position);
        EXPECT_EQ(g.world.respawn_heading, g.world.heading);
        EXPECT_EQ(g.objects.movie_request, "/VID/L04/04B.BIK");
        EXPECT_EQ(g.object(g.pad).words[GiantGorbuGrowthPad::kArmed], 1u);
        // It acts once.
        g.objects.movie_request.clear();
        // He is put close by again, where a second run would move him and ask for the movie once
        // more.
        g.put_hero({3, 0, 3});
        g.tick();
        EXPECT_TRUE(g.objects.movie_request.empty());
        EXPECT_EQ(g.world.position, (Float3{3, 0, 3}));
        EXPECT_EQ(g.object(g.start).visible, 0);  // an invisible controller
    }
}

TEST(GiantGorbuGrowthPad, ArmedGorbuNearItIsPromptedAndPressingGrowsAndTravels) {
    Level4 g;
    // The erase has to come before populate(), which turns the placements into objects.
    g.placements.erase(g.placements.begin() + 2);  // no start object: nothing arms the pads
    g.populate();
    g.world.gorbu_mode = 1;
    g.put_hero({g.pad_at[0] + 1, 0, g.pad_at[2]});
    g.tick();
    EXPECT_TRUE(g.objects.prompt.empty());  // not armed
    // Arming the pad by hand takes the place of the missing start object.
    g.object(g.pad).words[GiantGorbuGrowthPad::kArmed] = 1;
    struct Case {
        Float3 offset;
        std::uint8_t gorbu;
        bool prompted;
    };
    // The limits are tested on both sides: 1.5 across is near enough and 1.7 is not, and a height
    // of 1.5 passes while 2.5 fails. The last case is close enough, but the hero is not Gorbu.
    const Case cases[] = {
        {{1.5f, 0, 0}, 1, true}, {{1.7f, 0, 0}, 1, false}, {{0, 2.5f, 0}, 1, false}, {{0, 1.5f, 0}, 1, true},
        {{0.5f, 0, 0}, 0, false},
    };
    for (const Case& c : cases) {
        g.world.gorbu_mode = c.gorbu;
        g.put_hero({g.pad_at[0] + c.offset[0], c.offset[1], g.pad_at[2] + c.offset[2]});
        g.tick();
        EXPECT_EQ(g.objects.prompt == "Grow", c.prompted) << c.offset[0] << " " << c.offset[1];
    }
    g.world.gorbu_mode = 1;
    g.put_hero(g.pad_at);
    g.press();
    g.tick();
    // The movie index counts letters from A, so 2 gives C.
    EXPECT_EQ(g.objects.movie_request, "/VID/L04/04C.BIK");
    EXPECT_EQ(g.objects.travel_request, 7);
    // The pad with the marker word needs no arming.
    g.objects.travel_request = 0;
    g.put_hero({-30, 0, 10});
    g.press();
    g.tick();
    EXPECT_EQ(g.objects.prompt, "Grow");
    EXPECT_EQ(g.objects.travel_request, 8);
}

TEST(GiantGorbuGrowthPad, AMovieIndexPastZGivesNoMovieButStillTravels) {
    // 25 is the last valid index, Z. The largest value is here because adding it to 'A' in 32 bits
    // wraps to 64, just below 'A', so a test of the sum against 'Z' alone would accept it.
    for (std::uint32_t letter : {25u, 26u, 200u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(letter);
        Level4 g;
        g.placements[3].values[0].words[0] = letter;
        g.populate();
        // This tick lets the start object arm the pad and request its own movie, which is then
        // cleared so that only the pad's request is left to check.
        g.tick();
        g.objects.movie_request.clear();
        g.put_hero(g.pad_at);
        g.press();
        g.tick();
        EXPECT_EQ(g.objects.movie_request, letter == 25 ? "/VID/L04/04Z.BIK" : "");
        EXPECT_EQ(g.objects.travel_request, 7);
    }
}

struct Crane : SyntheticLevel {
    std::uint32_t crane, ship_area, arena_area;
    Float3 origin{0, 5, 0};

    Crane() : SyntheticLevel(4) {
        add_floor();
        declare("Level04Crane", {{"shipArea", 1}, {"arenaArea", 1}});
        ship_area = add_area({-40, 0, 0}, {3, 3, 3});
        arena_area = add_area({40, 0, 0}, {3, 3, 3});
        crane = place_at("Level04Crane", origin, {{"shipArea", ship_area}, {"arenaArea", arena_area}}, add_model({}));
        populate();
        world.grounded = 1;
    }
    LevelObject& c() { return object(crane); }
    // The hook hangs 27.1 from the origin and 1.81 above it, turned 0.069 rad ahead of the crane's
    // yaw. Yaw 0 points along z, so the sine goes to x and the cosine to z.
    Float3 hook() {
        const float yaw = c().word_f32(Level04Crane::kYaw) + 0.069f;
        return {origin[0] + 27.1f * std::sin(yaw), origin[1] + 1.81f, origin[2] + 27.1f * std::cos(yaw)};
    }
};

// The swing speeds up for 15 ticks, runs at a steady rate and slows down over the last 15. The
// eased parts are quadratic: 0.000387851 * 15 * 15 = 0.08727, which is both the angle at tick 15
// and what is still missing 15 ticks before the end. Beyond the end the angle stays at its
// maximum.
TEST(Level04Crane, SwingAngleRisesEvenlyBetweenTheTwoEasedEnds) {
    EXPECT_FLOAT_EQ(crane_swing_angle(0), 0.0f);
    EXPECT_NEAR(crane_swing_angle(15), 0.087266475f, 1e-4f);
    EXPECT_NEAR(crane_swing_angle(65), 0.087266475f + 50 * 0.01163553f, 1e-5f);
    EXPECT_NEAR(crane_swing_angle(115.83751f), kCraneSwingAngle - 0.000387851f * 225.0f, 1e-4f);
    EXPECT_FLOAT_EQ(crane_swing_angle(kCraneSwingTicks), kCraneSwingAngle);
    // At the steady rate half a tick adds about 0.0058, so a limit of 0.0065 catches a break where
    // two parts meet.
    EXPECT_FLOAT_EQ(crane_swing_angle(500), kCraneSwingAngle);
    // No jump anywhere along the swing.
    for (float v = 0.5f; v < 140.0f; v += 0.5f)
        EXPECT_LT(std::fabs(crane_swing_angle(v) - crane_swing_angle(v - 0.5f)), 0.0065f) << v;
}

TEST(Level04Crane, StandingOnTheHookSwingsItAndCarriesTheHeroRoundItsOrigin) {
    Crane g;
    g.tick();
    EXPECT_EQ(g.c().state, Level04Crane::kAtArena);
    EXPECT_FLOAT_EQ(g.c().word_f32(Level04Crane::kYaw), kCraneArenaYaw);
    EXPECT_NEAR(g.c().matrix[8], std::sin(kCraneArenaYaw), 1e-6f);
    g.put_hero(g.hook());
    int ticks = 0;
    while (g.c().state == Level04Crane::kAtArena && ticks < 40) {
        g.tick();
        ++ticks;
        // The hero is marked as standing again after each tick, so the crane keeps counting him as
        // on the hook.
        g.world.grounded = 1;
    }
    EXPECT_EQ(ticks, 10);  // on for ten ticks
    ASSERT_EQ(g.c().state, Level04Crane::kToShip);
    const float radius = flat_distance(g.world.position, g.origin);
    int swing = 0;
    while (g.c().state == Level04Crane::kToShip && swing < 200) {
        const float before = g.c().word_f32(Level04Crane::kYaw);
        // The crane moves world.position, so the objects' copy of the hero's place is brought up
        // to date before the next tick.
        g.objects.hero_position = g.world.position;
        g.tick();
        ++swing;
        const float after = g.c().word_f32(Level04Crane::kYaw);
        // Yaw falls on the way to the ship, and each step must equal the difference between two
        // neighbouring values of the swing curve.
        EXPECT_NEAR(before - after, crane_swing_angle(static_cast<float>(swing)) -
                                        crane_swing_angle(static_cast<float>(swing - 1)), 1e-5f);
        EXPECT_NEAR(flat_distance(g.world.position, g.origin), radius, 1e-3f);
        g.world.grounded = 1;
    }
    // The slowing part begins at tick 115.8375 and lasts 15, so the swing ends at 130.8375 and the
    // 131st tick is the first to pass it.
    EXPECT_EQ(swing, 131);
    EXPECT_EQ(g.c().state, Level04Crane::kArrivedShip);
    EXPECT_NEAR(g.c().word_f32(Level04Crane::kYaw), kCraneArenaYaw - kCraneSwingAngle, 1e-5f);
    EXPECT_NEAR(flat_distance(g.world.position, g.hook()), 0.0f, 0.01f);  // still on the hook
    // Off it for ten ticks, it can be called back.
    g.put_hero({0, 0, 0});
    g.tick(9);
    EXPECT_EQ(g.c().state, Level04Crane::kArrivedShip);
    g.tick();
    EXPECT_EQ(g.c().state, Level04Crane::kAtShip);
    // The count runs below zero while nobody is on the hook, and -10 is what releases the crane
    // from its arrived state.
    EXPECT_EQ(g.c().word_i32(Level04Crane::kOnCount), -10);
}

TEST(Level04Crane, EnteringTheFarEndsAreaCallsItOver) {
    Crane g;
    g.tick(3);
    EXPECT_EQ(g.c().state, Level04Crane::kAtArena);
    g.put_hero({-40, 0, 0});
    g.tick();
    EXPECT_EQ(g.c().state, Level04Crane::kToShip);
    // 140 ticks cover the 131 of the swing and leave a few in which to settle.
    g.tick(140);
    EXPECT_EQ(g.c().state, Level04Crane::kAtShip);  // nobody on it: back to rest at once
    g.tick(3);  // staying inside the ship's area calls nothing
    EXPECT_EQ(g.c().state, Level04Crane::kAtShip);
    g.put_hero({40, 0, 0});
    g.tick();
    EXPECT_EQ(g.c().state, Level04Crane::kToArena);
    g.tick(131);
    EXPECT_NEAR(g.c().word_f32(Level04Crane::kYaw), kCraneArenaYaw, 1e-5f);
}

TEST(Level04Crane, SetYawKeepsTheSpawnScaleAndPosition) {
    LevelObject o;
    // The spawn matrix has a scale of 2 and the position (1, 2, 3). A yaw written as a plain
    // rotation would lose the scale, so the checks expect factors of 2.
    o.spawn_matrix = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 1, 2, 3, 1};
    Level04Crane::set_yaw(o, 0.5f);
    EXPECT_NEAR(o.matrix[0], 2 * std::cos(0.5f), 1e-6f);
    EXPECT_NEAR(o.matrix[2], -2 * std::sin(0.5f), 1e-6f);
    EXPECT_NEAR(o.matrix[5], 2.0f, 1e-6f);
    EXPECT_NEAR(o.matrix[8], 2 * std::sin(0.5f), 1e-6f);
    EXPECT_EQ(o.matrix[12], 1.0f);
    EXPECT_EQ(o.matrix[14], 3.0f);
    EXPECT_FLOAT_EQ(o.word_f32(Level04Crane::kYaw), 0.5f);
}

struct Level5 : SyntheticLevel {
    std::uint32_t to_point, to_level, hidden, target, hook;
    Level5() : SyntheticLevel(5) {
        add_floor();
        declare("Lvl05Portal", {{"levelChanger", 1}, {"newPos", 1}, {"respawner", 1}});
        target = place_at("PortalExit", {30, 1, 0});
        hook = place_at("Hookshot", {0, 5, 20});
        to_point = place_at("Lvl05Portal", {0, 0, 5}, {{"newPos", target}, {"respawner", hook}}, add_model({}));
        // This portal has no links at all, which is the case that falls back to the fixed
        // destination.
        to_level = place_at("Lvl05Portal", {-50, 0, 0}, {}, add_model({}));
        hidden = place_at("Lvl05Portal", {50, 0, -50}, {{"levelChanger", 1}}, add_model({}));
        populate();
    }
    // The portal's entry point: 0.5 behind and 0.5 below it.
    static Float3 entry(Float3 p) { return {p[0], p[1] - 0.5f, p[2] - 0.5f}; }
};

TEST(Lvl05Portal, ItHoldsTheHeroASecondThenCarriesHimToItsPoint) {
    Level5 g;
    g.put_hero(Level5::entry({0, 0, 5}));
    g.tick();
    LevelObject& p = g.object(g.to_point);
    ASSERT_EQ(p.state, 1);
    // Counting the tick that started it, the portal has now held him for 30 ticks. One more begins
    // the carry.
    g.tick(29);
    EXPECT_EQ(p.words[Lvl05Portal::kCarrying], 0u);
    g.tick();
    ASSERT_EQ(p.words[Lvl05Portal::kCarrying], 1u);
    // The start is read after the carry has begun, so that halfway through its 30 ticks he should
    // be at the midpoint between here and the exit.
    const Float3 start = g.world.position;
    g.tick(15);
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(g.world.position[k], start[k] + (Float3{30, 1, 0}[k] - start[k]) * 0.5f, 1e-4f);
    EXPECT_EQ(g.objects.teleports, 0u);
    g.tick(15);
    EXPECT_NEAR(g.world.position[0], 30.0f, 1e-4f);
    // The teleport is counted on arrival, not when the carry starts.
    EXPECT_EQ(g.objects.teleports, 1u);
    EXPECT_EQ(p.state, 0);
    EXPECT_EQ(g.objects.travel_request, 0);
}

TEST(Lvl05Portal, WithoutAPointItSendsTheLevelLoopToDestinationSix) {
    Level5 g;
    g.put_hero(Level5::entry({-50, 0, 0}));
    // The hold is as long as for a portal with a target: nothing after 30 ticks, and the request
    // on the 31st.
    g.tick(30);
    EXPECT_EQ(g.objects.travel_request, 0);
    g.tick();
    EXPECT_EQ(g.objects.travel_request, kPortalNoTargetDestination);
    EXPECT_EQ(g.object(g.to_level).state, 0);
}

TEST(Lvl05Portal, ALevelChangerStartsHiddenAndTheRespawnerIsSwitchedOnceAfterFiveSeconds) {
    Level5 g;
    g.tick();
    EXPECT_EQ(g.object(g.hidden).active, 0);
    EXPECT_EQ(g.object(g.hidden).visible, 0);
    g.put_hero({40, 0, 0});  // more than 30 away: no count
    // 200 ticks are more than the 150 needed, so a count that ran at this distance would already
    // have switched the hookshot off.
    g.tick(200);
    EXPECT_EQ(g.object(g.hook).words[kWordHookshotOff], 0u);
    g.put_hero({10, 0, 0});
    // Five seconds are 150 ticks, so 149 must fall just short.
    g.tick(149);
    EXPECT_EQ(g.object(g.hook).words[kWordHookshotOff], 0u);
    g.tick();
    EXPECT_EQ(g.object(g.hook).words[kWordHookshotOff], 1u);
    EXPECT_EQ(g.object(g.to_point).words[Lvl05Portal::kRespawnerDone], 1u);
    // The switch is undone by hand. If kRespawnerDone did not stop a second run, the next 200
    // ticks would set it again.
    g.object(g.hook).words[kWordHookshotOff] = 0;
    g.tick(200);
    EXPECT_EQ(g.object(g.hook).words[kWordHookshotOff], 0u);
}

}  // namespace
