/*
 * Runs one scripted session of 3000 ticks twice, each in a freshly built world, and requires both
 * runs to give the same hash. The input depends on the tick number alone, and the state is hashed
 * after every tick, so a difference that later evens out still changes the result.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <string>

#include "input/pad_state.h"
#include "tests/world/synthetic_hero.h"
#include "tests/world/world_fixture.h"

namespace {

using namespace pel;
using namespace pel::test;

// Xors in one byte at a time and then multiplies, so the order of the values matters. It reads raw
// bytes, padding included, so a hashed type must be trivially copyable and leave no padding unset.
struct Fnv {
    std::uint64_t h = 1469598103934665603ull;
    template <typename T>
    void add(const T& v) {
        unsigned char bytes[sizeof(T)];
        std::memcpy(bytes, &v, sizeof(T));
        for (unsigned char b : bytes) h = (h ^ b) * 1099511628211ull;
    }
};

void hash_state(Fnv& f, const World& w) {
    f.add(w.position);
    f.add(w.velocity);
    f.add(w.heading);
    f.add(w.state_time);
    f.add(w.move_state);
    f.add(w.grounded);
    f.add(w.jump_count);
    f.add(w.jump_kind);
    f.add(w.swimming);
    f.add(w.wading);
    f.add(w.health);
    f.add(w.respawns);
    f.add(w.water_entries);
    f.add(w.run_clip_rate);
    f.add(w.pack_state);
    f.add(w.pack_time);
    f.add(w.clip_index);
    for (const BonePose& b : w.pose) f.add(b);
    for (const BonePose& b : w.pack_pose) f.add(b);
    for (const AudioEvent& e : w.audio_events) {
        f.add(e.sound_id);
        f.add(e.release);
    }
}

// A fixed script over the demo level: running in turning circles, jumps, double
// jumps, glides, crouch jumps, strafing, the water and a hit now and then.
std::uint64_t run_script(const PlayerAssets& assets, std::set<HeroMoveState>* visited = nullptr) {
    PlacedWorld p(true);
    World& w = p.world;
    bind_synthetic_hero(w, assets);
    Fnv f;
    for (int t = 0; t < 3000; ++t) {
        const float a = static_cast<float>(t) * 0.013f;
        PadEdges pad = pad_of(std::sin(a), -std::cos(a * 0.7f));
        // In each cycle of 47 ticks, A is pressed on ticks 0 and 9 and held from 13 to 29.
        if (t % 47 == 0 || t % 47 == 9) pad.pressed |= kPadA;
        if (t % 47 > 12 && t % 47 < 30) pad.pad.buttons |= kPadA;
        if (t % 113 < 3) pad.pad.buttons |= kPadR1;
        if (t % 200 > 150) pad.pad.buttons |= kPadL2;
        // The presses above were added after pad_of filled the button mask, so they are merged in
        // here to make a pressed button count as held too.
        pad.pad.buttons |= pad.pressed;
        if (t % 500 == 250) w.damage_hero(2, {0, 0, 0}, true);
        p.tick(pad, a * 0.1f);
        hash_state(f, w);
        if (visited) visited->insert(w.move_state);
    }
    return f.h;
}

TEST(WorldDeterminism, TheSameScriptGivesTheSameState) {
    auto assets = synthetic_hero();
    std::set<HeroMoveState> visited;
    const std::uint64_t first = run_script(*assets, &visited);
    // The script reaches the air, the water, a hit and a death.
    for (HeroMoveState s : {kMoveRun, kMoveJump, kMoveLongJump, kMoveGlide, kMoveSwim, kMoveHit, kMoveDeath})
        EXPECT_TRUE(visited.count(s)) << s;
    const std::uint64_t second = run_script(*assets);
    EXPECT_EQ(first, second);
    // Kept in the test report, to compare the builds.
    RecordProperty("state_hash", std::to_string(first));
}

}  // namespace
