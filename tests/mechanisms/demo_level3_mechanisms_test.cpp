// The mechanism set on the demo disc's level 3: the shaft's lifts are models
// of the level archive, and the shaft platform keeps them for itself.
#include <gtest/gtest.h>

#include "authoring/demo_disc.h"
#include "authoring/iso_writer.h"
#include "formats/name_hash.h"
#include "levels/game_disc.h"
#include "mechanisms/mechanism_set.h"
#include "tests/formats/iso_test_util.h"
#include "world/player_assets.h"

namespace pel::test {
namespace {

namespace au = authoring;

TEST(DemoLevel3Mechanisms, TheShaftPlatformKeepsItsLiftsFromTheMechanismSet) {
    TempDir tmp;
    GameDisc disc;
    std::string error;
    ASSERT_TRUE(disc.open(tmp.write("demo.iso", au::write_iso(au::build_demo_disc().files, au::kDemoVolumeId)), &error))
        << error;
    ASSERT_TRUE(disc.load_level("/WAD/03.WAD", &error)) << error;
    ActorAssets assets;
    std::vector<NamedImage> textures;
    ASSERT_TRUE(MechanismSet::load_assets(disc.image, disc.level, assets, textures, &error, &disc.archives)) << error;
    EXPECT_FALSE(assets.mechanism_models.empty());
    MechanismSet set;
    ASSERT_TRUE(set.setup(disc.level, assets, &error)) << error;
    std::size_t lifts = 0;
    for (const LevelInstance& inst : disc.level.content.instances)
        if (const LevelClass* c = class_of(inst, disc.level.content.classes); c && c->class_id == hash_name("Lvl3Elevator"))
            ++lifts;
    EXPECT_EQ(lifts, 4u);
    for (const Mechanism& m : set.mechanisms) EXPECT_NE(m.kind, kMechElevator);  // every lift is the shaft's
}

}  // namespace
}  // namespace pel::test
