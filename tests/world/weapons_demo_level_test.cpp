// The held weapons on the demo disc's level 01, loaded and ticked as the driver does.
#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

#include "authoring/demo_rides.h"
#include "input/pad_state.h"
#include "levels/level_data.h"
#include "math/vector.h"
#include "tests/world/world_fixture.h"
#include "tools/level_session.h"

namespace pel {
namespace {

constexpr int kTicksPerSecond = 30;

// A session with the demo's level 01 loaded and the all-weapons start option set. world refers
// into session, so session has to be declared first. Members are destroyed in reverse order, so
// the session goes before the directory its disc image was written to.
struct DemoSession {
    test::TempDir dir;
    tools::LevelSession session;
    World& world = session.world;

    DemoSession() {
        session.start.all_weapons = true;
        session.open(dir.write("demo.iso", test::demo_disc_image()));
        const SessionResult loaded = session.load("/WAD/01.WAD");
        EXPECT_TRUE(loaded) << loaded.message;
        EXPECT_NE(world.weapon_tables, nullptr);
    }
    void tick(std::uint32_t buttons = 0) {
        PadState pad;
        pad.buttons = buttons;
        session.tick(pad, false);
    }
    void ticks(int n, std::uint32_t buttons = 0) {
        for (int i = 0; i < n; ++i) tick(buttons);
    }
    // The weapon held, its switching hold over.
    void hold(std::uint32_t slot) {
        // A failed ASSERT leaves this helper but not the test that called it. The ten ticks are 10
        // / 30 = 0.33 s.
        ASSERT_TRUE(world.select_weapon(slot)) << slot;
        ticks(10);
    }
    // Gives back an index, as a reference could dangle when the list grows. The huge health lets
    // the enemy take the shield's damage for many seconds and still be there to be checked.
    std::size_t add_enemy_beside_the_hero() {
        Enemy e;
        e.health = 1.0e7f;
        e.alert_radius = 0.0f;
        e.position = add(world.position, Float3{1.2f, 0.0f, 0.0f});
        world.enemies.push_back(e);
        return world.enemies.size() - 1;
    }
    void ride_the_slide() {
        std::vector<Float3> slide;
        for (const LevelPath& p : session.disc().level.content.paths)
            if (p.name == authoring::kDemoSlideName) slide.assign(p.points.begin(), p.points.end());
        ASSERT_GE(slide.size(), 2u);
        world.teleport_hero(slide[0]);
        world.attach_slide(slide, 0.4f);
        ASSERT_EQ(world.move_state, kMoveSlide);
    }
    // The hero dies, or rides the slide, without a button down, until he stands again
    // (at most a minute); returns the ticks taken.
    int die_or_slide(bool die) {
        if (die) {
            world.kill_hero();
        } else {
            ride_the_slide();
        }
        int ticks = 0;
        // The limit is 60 x 30 = 1800 ticks. A caller that gets fewer knows that the hero stands
        // again; 1800 may mean that he does not.
        for (; ticks < 60 * kTicksPerSecond && (world.health == 0 || world.move_state == kMoveSlide); ++ticks) tick();
        return ticks;
    }
};

TEST(DemoWeapons, TheShieldEndsAfter12SecondsWithTheBlasterHeld) {
    DemoSession d;
    World& w = d.world;
    d.hold(5);
    d.tick(kPadB);
    ASSERT_EQ(w.shield_time, 12.0f);
    const std::size_t e = d.add_enemy_beside_the_hero();
    d.tick();
    EXPECT_LT(w.enemies[e].health, 1.0e7f);  // the shield's contact damage
    ASSERT_TRUE(w.select_weapon(0));
    // 363 ticks, three more than 12 s needs, so rounding in the summed steps cannot leave a rest
    // of the shield.
    d.ticks(12 * kTicksPerSecond + 3);
    EXPECT_EQ(w.shield_time, 0.0f);
    const float health = w.enemies[e].health;
    d.ticks(5);
    EXPECT_EQ(w.enemies[e].health, health);
    // The enemy must still be close, or its steady health would say nothing about the shield.
    EXPECT_LT(length(sub(w.enemies[e].position, w.position)), 1.7f);
}

TEST(DemoWeapons, BeamAndMarkerClearTheTickAfterTheWeaponIsLeft) {
    enum class Leave { blaster, death, slide };
    struct Case {
        std::uint32_t weapon;
        Leave leave;
    };
    for (const Case c : {Case{9, Leave::blaster}, Case{15, Leave::blaster}, Case{9, Leave::death},
                         Case{15, Leave::death}, Case{9, Leave::slide}, Case{15, Leave::slide}}) {
        SCOPED_TRACE(testing::Message() << c.weapon << " " << static_cast<int>(c.leave));
        DemoSession d;
        World& w = d.world;
        // A reference, so the check after the next tick reads the flag's new value and not a copy.
        const std::uint8_t& shown = c.weapon == 9 ? w.beam_visible : w.sprout_marker_visible;
        d.hold(c.weapon);
        d.tick(kPadB);
        ASSERT_EQ(shown, 1);
        switch (c.leave) {
        case Leave::blaster: ASSERT_TRUE(w.select_weapon(0)); break;
        case Leave::death: w.kill_hero(); break;
        case Leave::slide: d.ride_the_slide(); break;
        }
        // The button is still down, so the flag has to clear because the weapon was left, not
        // because of a release.
        d.tick(kPadB);
        EXPECT_EQ(shown, 0);
    }
}

TEST(DemoWeapons, APressDoesNotOutliveADeathOrARide) {
    for (const bool die : {true, false}) {
        SCOPED_TRACE(die ? "death" : "slide");
        DemoSession d;
        World& w = d.world;
        ASSERT_TRUE(w.select_weapon(6));
        d.tick();
        d.tick(kPadB);  // the switching hold keeps the rocket back
        // The press must be waiting and unfired here; otherwise there would be nothing for the
        // death or the ride to drop.
        ASSERT_GT(w.fire_request, 0.0f);
        ASSERT_EQ(w.shots_fired, 0u);
        ASSERT_LT(d.die_or_slide(die), 60 * kTicksPerSecond);
        EXPECT_EQ(w.fire_request, 0.0f);
        // Two seconds without a button give a request that was wrongly kept the time to fire.
        d.ticks(2 * kTicksPerSecond);
        EXPECT_EQ(w.shots_fired, 0u);
        EXPECT_TRUE(w.shots.empty());
        // Shows that the launcher can still fire, so the zero count above comes from the dropped
        // press.
        d.tick(kPadB);
        d.ticks(kTicksPerSecond);
        EXPECT_EQ(w.shots_fired, 1u);  // a new press fires
    }
}

TEST(DemoWeapons, TheFireTimersRunWhileDeadAndOnARide) {
    for (const bool die : {true, false}) {
        SCOPED_TRACE(die ? "death" : "slide");
        DemoSession d;
        World& w = d.world;
        d.hold(6);
        d.tick(kPadB);
        ASSERT_EQ(w.shots_fired, 1u);
        ASSERT_GT(w.fire_cooldown, 0.0f);
        // Both timers must have run down during the wait itself, as nothing ticks between it and
        // the checks below.
        ASSERT_GT(d.die_or_slide(die), kTicksPerSecond);  // longer than the rocket's cooldown and pose
        EXPECT_EQ(w.fire_cooldown, 0.0f);
        EXPECT_EQ(w.firing_pose_time, 0.0f);
        if (!die) {
            EXPECT_GT(w.since_shot, 1.0f);  // the respawn sets it to 0
        }
        d.tick(kPadB);
        EXPECT_EQ(w.shots_fired, 2u);  // at once
    }
}

}  // namespace
}  // namespace pel
