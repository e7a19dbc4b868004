/*
 * Drives object behaviours on the demo level and checks what they do to the hero, the enemies and
 * their own state words. A test takes references to placed objects, then moves the hero, queues a
 * hit or feeds a button press, and ticks the fixture; the results are read back from the world,
 * the object world and the object itself. Input has to be in place before the tick that should
 * consume it, so the tick counts are part of what is checked. The last test gives a placed object
 * another handler and hand-built properties instead of using its own.
 */
#include <cmath>
#include <cstring>

#include "input/pad_state.h"
#include "tests/objects/object_fixture.h"

namespace {

using namespace pel;
using namespace pel::test;

// Adds up the flags, so the result is a head count as long as held_back is 0 or 1. The wave's
// members are enemies 0 to 2 and the controller's are 3 and 4, hence the calls with (0, 3) and (3,
// 2).
std::uint32_t held(const World& w, std::size_t first, std::size_t count) {
    std::uint32_t n = 0;
    for (std::size_t i = first; i < first + count; ++i) n += w.enemies[i].held_back;
    return n;
}

// Feeds a single press edge; nothing reacts until the next tick, so callers tick right after it.
void press_action(ObjectWorld& w) {
    PadEdges e;
    e.pressed = kPadY;
    w.feed_pad(e);
}

TEST(EnemyWave, HoldsItsMembersUntilTheHeroEntersThenReleasesThemAtRandom) {
    ObjectsOnDemo d;
    LevelObject& wave = d.nth("EnemyWave");
    d.tick(20);  // the hero never enters the trigger
    ASSERT_EQ(wave.members.size(), 3u);
    EXPECT_EQ(held(d.world, 0, 3), 3u);
    EXPECT_EQ(d.objects.waves, 0u);
    EXPECT_EQ(wave.state, 0);

    d.put_hero_in(authoring::kDemoWaveArea);
    d.tick();
    EXPECT_EQ(d.objects.waves, 1u);
    EXPECT_EQ(wave.state, 2);  // timer 0 and a random delay
    EXPECT_EQ(held(d.world, 0, 3), 3u);

    // The schedule the rules give: a pick on the tick after counting, then after 0..0.5 s each.
    Lcg g;
    // This model must draw from its generator in the same order as the wave: one number for the
    // pick, then one for the delay. An extra or missing draw on either side would shift all later
    // picks.
    std::vector<bool> expect_held(3, true);
    float timer = 0.0f;
    for (int tick = 1; tick <= 120; ++tick) {
        // The timer starts at 0, so the first pass already takes it below zero and a member is
        // released on tick 1.
        timer -= kDt;
        bool state3 = false;
        if (timer <= 0.0f) {
            std::uint32_t count = 0;
            for (bool h : expect_held) count += h;
            if (count > 0) {
                // Truncation turns the draw into an index among those still held: with three held,
                // a draw of 0.5 gives 1.5, so pick is 1 and the second of them goes free.
                const auto pick = static_cast<std::uint32_t>(g.next() * static_cast<float>(count));
                // The && skips n++ for members already released, so n numbers the held ones alone.
                // With member 0 free, pick 0 means member 1.
                for (std::size_t i = 0, n = 0; i < 3; ++i)
                    if (expect_held[i] && n++ == pick) expect_held[i] = false;
            }
            // The count was taken before this release, so a count of 1 means the last member has
            // just gone, and state 3 is due on the same tick.
            state3 = count < 2;
            timer = authoring::kDemoWaveDelay * g.next();
        }
        d.tick();
        // Comparing on each tick catches a release that comes too early or too late, not just a
        // wrong final result; the tick number is printed on failure.
        for (std::size_t i = 0; i < 3; ++i) ASSERT_EQ(d.world.enemies[i].held_back, expect_held[i] ? 1 : 0) << tick;
        if (state3) break;
    }
    EXPECT_EQ(wave.state, 3);
    EXPECT_EQ(held(d.world, 0, 3), 0u);
    EXPECT_EQ(wave.words[1], 3u);  // releases counted
    EXPECT_TRUE(wave.active);
    // Releasing everyone does not end the wave. It stays active until its members are dead, which
    // it notices on the next update.
    for (std::size_t i = 0; i < 3; ++i) d.world.enemies[i].state = EnemyState::dead;
    d.tick();
    EXPECT_FALSE(wave.active);
}

// An empty wave must switch itself off on entry without being counted in waves, and the controller
// must keep running through a full hold period with no members either.
TEST(EnemyWave, WithoutMembersItEndsAndTheControllerStaysSafe) {
    ObjectsOnDemo d(false);
    LevelObject& wave = d.nth("EnemyWave");
    LevelObject& controller = d.nth("EnemyController");
    d.put_hero_in(authoring::kDemoWaveArea);
    d.tick();
    EXPECT_TRUE(wave.members.empty());
    EXPECT_FALSE(wave.active);
    EXPECT_EQ(d.objects.waves, 0u);
    d.tick(40);
    EXPECT_TRUE(controller.active);  // nothing to count, nothing to index
    d.put_hero(12, 1, -19);          // its destroy trigger
    d.tick();
    EXPECT_FALSE(controller.active);
}

TEST(EnemyController, HoldChangesAfterThirtyTicksAndTheDestroyTriggerKills) {
    ObjectsOnDemo d;
    LevelObject& controller = d.nth("EnemyController");
    d.put_hero(0, 0, 0);  // outside its update area
    // Ticks 29 and 30 are checked separately to pin the change to the thirtieth tick. The way
    // back, after the hero enters the area, takes another full thirty.
    d.tick(29);
    ASSERT_EQ(controller.members.size(), 2u);
    EXPECT_EQ(held(d.world, 3, 2), 0u);
    d.tick();
    EXPECT_EQ(held(d.world, 3, 2), 2u);
    d.put_hero_in(authoring::kDemoControllerArea);
    d.tick(29);
    EXPECT_EQ(held(d.world, 3, 2), 2u);
    d.tick();
    EXPECT_EQ(held(d.world, 3, 2), 0u);
    d.put_hero(12, 1, -19);
    d.tick();
    for (std::size_t i = 3; i < 5; ++i) {
        EXPECT_EQ(d.world.enemies[i].state, EnemyState::dead);
        EXPECT_EQ(d.world.enemies[i].health, 0.0f);
        EXPECT_EQ(d.world.enemies[i].state_time, 1000000.0f);
    }
    EXPECT_FALSE(controller.active);
    EXPECT_EQ(d.world.enemies[0].state, EnemyState::idle);  // the wave's members are not its own
}

TEST(Teleporter, ShowsItsPromptAndMovesTheHeroOnAction) {
    ObjectsOnDemo d;
    LevelObject& a = d.at("Teleporter", authoring::kDemoTeleporterA);
    LevelObject& b = d.at("Teleporter", authoring::kDemoTeleporterB);
    d.put_hero(0, 0, 0);
    d.tick();
    EXPECT_EQ(a.state, 1);  // no activation trigger: on, idling
    EXPECT_EQ(a.loop, 1);
    EXPECT_EQ(b.state, 0);  // off until its trigger is entered
    EXPECT_EQ(b.clip, 1);   // "Contract", once
    EXPECT_EQ(b.loop, 0);
    // Offsets of 0.5 and 0.4 are about 0.64 apart horizontally, just inside the 0.7 limit; the 0.8
    // used further down is just outside.
    d.put_hero(authoring::kDemoTeleporterA[0] + 0.5f, 0.0f, authoring::kDemoTeleporterA[2] + 0.4f);
    d.tick();
    EXPECT_EQ(d.objects.prompt, "Teleport");
    EXPECT_EQ(d.objects.teleports, 0u);
    press_action(d.objects);
    d.tick();
    EXPECT_EQ(d.objects.teleports, 1u);
    // The preferred destination is off, so the plain one (the same teleporter) takes him and switches on.
    EXPECT_FLOAT_EQ(d.world.position[0], authoring::kDemoTeleporterB[0]);
    EXPECT_FLOAT_EQ(d.world.position[1], authoring::kDemoTeleporterB[1] + 0.1f);
    EXPECT_FLOAT_EQ(d.world.position[2], authoring::kDemoTeleporterB[2]);
    EXPECT_EQ(b.state, 1);
    EXPECT_EQ(b.clip, 0);
    EXPECT_EQ(b.loop, 1);
    d.put_hero(authoring::kDemoTeleporterA[0] + 0.8f, 0.0f, authoring::kDemoTeleporterA[2]);
    d.tick();
    EXPECT_TRUE(d.objects.prompt.empty());  // beyond 0.7 horizontally
}

TEST(DeathTrigger, KillsOnlyBelowItsHeightOutsideItsIgnoreAreasOrInsideItsKillAreas) {
    struct Case {
        Float3 hero;
        bool dies;
        const char* by;  // which trigger: "fall" or "zone"
    };
    const float* k = authoring::kDemoKillArea;
    const Case cases[] = {
        {{0, 0.5f, 0}, false, ""},
        {{0, -6, 0}, false, ""},            // below the height, but in the ignored area
        {{8, -4.9f, 8}, false, ""},         // above the height
        {{8, -6, 8}, true, "fall"},
        {{k[0], k[1], k[2]}, true, "zone"},  // inside the listed kill area
    };
    // Each case gets a fresh level, because a death or a cleared invulnerability would carry over
    // into the next one.
    for (const Case& c : cases) {
        ObjectsOnDemo d;
        d.put_hero(c.hero[0], c.hero[1], c.hero[2]);
        d.world.invulnerable_time = 1.0f;  // cleared by the trigger before the blow
        d.tick();
        EXPECT_EQ(d.world.health == 0, c.dies) << c.hero[0] << " " << c.hero[1];
        EXPECT_EQ(d.objects.deaths, c.dies ? 1u : 0u);
        if (c.dies) {
            EXPECT_EQ(d.objects.death_by, d.nth("DeathTrigger", c.by[0] == 'f' ? 0 : 1).uid);
        }
        d.tick(3);
        EXPECT_EQ(d.objects.deaths, c.dies ? 1u : 0u);  // only while alive
    }
    // A level behaviour's skip word makes it skip one update.
    ObjectsOnDemo d;
    // The skip word is used up by the update it suppresses: the first tick clears it and spares
    // the hero, the second kills him in the same spot.
    d.nth("DeathTrigger", 1).words[kWordDeathSkip] = 1;
    d.put_hero(k[0], k[1], k[2]);
    d.tick();
    EXPECT_GT(d.world.health, 0u);
    EXPECT_EQ(d.nth("DeathTrigger", 1).words[kWordDeathSkip], 0u);
    d.tick();
    EXPECT_EQ(d.world.health, 0u);
}

TEST(MovedObject, RisesSixUnitsOnceItsTargetIsGone) {
    ObjectsOnDemo d;
    d.put_hero(10, 0, 10);
    LevelObject& platform = d.nth("MovedObject");
    d.tick(5);
    EXPECT_EQ(platform.state, 0);
    // The hit is queued for the next update, in which the crate goes and the platform already
    // starts to move.
    d.world.object_hits.push_back({d.at("Crate", authoring::kDemoCratePlain).uid, 0, 1, {}});
    d.tick();
    EXPECT_EQ(platform.state, 1);
    EXPECT_TRUE(d.heard(0x35a61db1u, 0));
    int ticks = 0;
    float last = platform.matrix[13];
    // Element 13 is the height. It may never drop between ticks, and the cap of 2000 stops a
    // platform that never arrives from hanging the test.
    while (platform.state == 1 && ticks < 2000) {
        d.tick();
        EXPECT_GE(platform.matrix[13], last);
        last = platform.matrix[13];
        ++ticks;
    }
    EXPECT_EQ(platform.state, 2);
    EXPECT_TRUE(d.heard(0x35a61db1u, 1));
    EXPECT_NEAR(platform.matrix[13], authoring::kDemoPlatform[1] + 6.0f, 1e-4f);
    d.tick(10);
    EXPECT_NEAR(platform.matrix[13], authoring::kDemoPlatform[1] + 6.0f, 1e-4f);
}

TEST(GenericBehaviours, GroupHookshotAndMovie) {
    ObjectsOnDemo d;
    d.put_hero(10, 0, 10);
    d.tick();
    ASSERT_EQ(d.world.hookshot_targets.size(), 1u);
    const HookshotTarget& t = d.world.hookshot_targets[0];
    EXPECT_EQ(t.uid, d.nth("Hookshot").uid);
    EXPECT_EQ(t.range, authoring::kDemoHookshotRange);
    EXPECT_EQ(t.rope_length, authoring::kDemoHookshotRope);
    EXPECT_EQ(t.swing, 1);
    // The target list must not keep entries from earlier ticks, so switching the object off
    // empties it on the next one.
    d.nth("Hookshot").words[kWordHookshotOff] = 1;
    d.tick();
    EXPECT_TRUE(d.world.hookshot_targets.empty());

    LevelObject& group = d.nth("MobyGroup");
    d.world.object_hits.push_back({d.at("CrateExplosive", authoring::kDemoCrateExplosive).uid, 0, 1, {}});
    d.tick(3);
    EXPECT_EQ(group.state, 1);
    EXPECT_TRUE(group.active);
    d.tick(4);
    EXPECT_FALSE(group.active);  // both listed crates are gone

    LevelObject& movie = d.nth("MovieTeleport");
    d.put_hero_in(authoring::kDemoMovieArea);
    d.tick();
    EXPECT_EQ(d.objects.movie_request, "/VID/L01/01B.BIK");
    EXPECT_EQ(movie.state, 2);
    EXPECT_FLOAT_EQ(d.world.position[1], movie.matrix[13] + 0.05f);
    EXPECT_FLOAT_EQ(d.world.heading, 0.0f);
    // The old request is cleared first; otherwise a leftover string could not be told from a
    // second request.
    d.objects.movie_request.clear();
    d.put_hero_in(authoring::kDemoMovieArea);
    d.tick();
    EXPECT_TRUE(d.objects.movie_request.empty());  // once only
}

}  // namespace

namespace {

using namespace pel;
using namespace pel::test;

TEST(MovePlayerHack, CarriesTheHeroAlongItsAreasZAxisAtItsSpeedOrTheOverride) {
    ObjectsOnDemo d;
    // The declaration fixes the byte layout used below: the trigger's uid at offset 0 and the
    // speed at offset 4, eight bytes in all.
    const char* decl = "TriggerLink area; f32 speed;";
    ClassRecord record;
    std::uint32_t size = 0;
    parse_class_declaration(decl, std::strlen(decl), record.properties, size);
    const std::uint32_t area = d.nth("EnemyWave").properties.get_int("trigger");
    const float speed = 3.0f;
    std::vector<std::uint8_t> bytes(8);
    std::memcpy(bytes.data(), &area, 4);
    std::memcpy(bytes.data() + 4, &speed, 4);
    LevelObject& o = d.nth("BoltController");
    o.properties = {bytes.data(), bytes.size(), &record};
    o.handler = &common_class_handlers().rows[5];
    // The row is picked by position, so a reordered handler table stops the test here instead of
    // running some other behaviour.
    ASSERT_STREQ(o.handler->name, "MovePlayerHack");
    const float* w = authoring::kDemoWaveArea;  // its z axis is (0, 0, half depth 1)
    d.put_hero(w[0], w[1], w[2] - 0.5f);
    d.tick();
    EXPECT_FLOAT_EQ(d.world.position[2], w[2] - 0.5f + speed * kDt);
    // Word 1 counts the ticks on which the hero was moved: 1 here, 2 after the override, and still
    // 2 once he is outside.
    EXPECT_EQ(o.words[1], 1u);
    o.words[kWordSpeedOverride] = 1;
    o.set_word_f32(kWordOverrideSpeed, -6.0f);
    const float z = d.world.position[2];
    d.tick();
    EXPECT_FLOAT_EQ(d.world.position[2], z - 6.0f * kDt);
    d.put_hero(0, 0, 0);  // outside: nothing
    d.tick();
    EXPECT_EQ(d.world.position[2], 0.0f);
    EXPECT_EQ(o.words[1], 2u);
}

}  // namespace
