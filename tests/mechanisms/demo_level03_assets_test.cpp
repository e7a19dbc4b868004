// The demo disc's level 3 loads its mechanism models as the host's level load does.
#include <gtest/gtest.h>

#include "authoring/demo_disc.h"
#include "authoring/demo_extra_level.h"
#include "authoring/iso_writer.h"
#include "levels/game_disc.h"
#include "mechanisms/mechanism_set.h"
#include "tests/formats/iso_test_util.h"

namespace pel {
namespace {

TEST(DemoLevel3Mechanisms, TheLiftModelsComeFromTheLevelsOwnArchive) {
    test::TempDir tmp;
    GameDisc disc;
    std::string error;
    ASSERT_TRUE(disc.open(tmp.write("demo.iso", authoring::write_iso(authoring::build_demo_disc().files,
                                                                     authoring::kDemoVolumeId)),
                          &error))
        << error;
    ASSERT_TRUE(disc.load_level(authoring::demo_extra_level_path(3), &error)) << error;
    ActorAssets actors;
    std::vector<NamedImage> textures;
    EXPECT_TRUE(MechanismSet::load_assets(disc.image, disc.level, actors, textures, &error, &disc.archives)) << error;
    EXPECT_FALSE(actors.mechanism_models.empty());
}

}  // namespace
}  // namespace pel
