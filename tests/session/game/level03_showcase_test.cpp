// Level 3's showcase as the driver loads it: a target of the hero's weapons.
#include <gtest/gtest.h>

#include <algorithm>

#include "authoring/demo_level03.h"
#include "formats/name_hash.h"
#include "input/pad_state.h"
#include "tests/host/demo_disc_file.h"
#include "tools/level_session.h"

namespace pel::test {
namespace {

// Forward is (sin, cos) of the heading in x and z, so pi faces along -z.
constexpr float kTowardMinusZ = 3.14159265f;  // heading

// Looks the uid up in the world's current target list, so the answer can change from tick to tick.
bool is_target(const World& world, std::uint32_t uid) {
    return std::any_of(world.object_targets.begin(), world.object_targets.end(),
                       [uid](const ObjectTarget& t) { return t.uid == uid; });
}

TEST(Level3Showcase, ABoltBreaksIt) {
    TempFolder dir;
    tools::LevelSession s;
    s.hidden = true;
    s.open(write_demo_disc(dir));
    const SessionResult loaded = s.load("/WAD/03.WAD");
    ASSERT_TRUE(loaded) << loaded.message;
    // Points into the session's own object list, so later ticks show through it without a new
    // search.
    LevelObject* showcase = nullptr;
    for (LevelObject& o : s.level_loop.objects.objects)
        if (o.class_id == hash_name("Lvl3Showcase")) showcase = &o;
    ASSERT_NE(showcase, nullptr);
    EXPECT_TRUE(is_target(s.world, showcase->uid));
    EXPECT_EQ(showcase->solid, 1);

    // In front of it, outside its break trigger, facing it.
    const auto& at = authoring::kDemo3Showcase;
    const auto& crack = authoring::kDemo3ShowcaseBreak;
    s.world.teleport_hero({at[0], at[1], at[2] + 4.5f});
    // Guards the setup: inside the trigger, the hero could break the showcase without a shot.
    ASSERT_GT(s.world.position[2], crack[2] + crack[5]);
    s.world.heading = kTowardMinusZ;
    PadState pad;
    // Idle ticks first: state must still be 0, so the later change can be put down to the bolt.
    for (int i = 0; i < 3; ++i) s.tick(pad, false);
    ASSERT_EQ(showcase->state, 0);
    pad.buttons = kPadB;
    s.tick(pad, false);
    ASSERT_EQ(s.world.shots_fired, 1u);
    pad.buttons = 0;
    // Gives the bolt up to 30 ticks to arrive, and stops at the first change of state.
    for (int t = 0; t < 30 && showcase->state == 0; ++t) s.tick(pad, false);
    EXPECT_EQ(showcase->state, 1);
    EXPECT_EQ(showcase->visible, 0);
    EXPECT_EQ(showcase->solid, 0);
    s.tick(pad, false);
    EXPECT_FALSE(is_target(s.world, showcase->uid));
}

}  // namespace
}  // namespace pel::test
