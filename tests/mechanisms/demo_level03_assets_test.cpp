// The demo disc's level 3 loads its mechanism models as the host's level load does.
#include <gtest/gtest.h>

#include <cstring>

#include "authoring/demo_disc.h"
#include "authoring/demo_extra_level.h"
#include "authoring/iso_writer.h"
#include "formats/name_hash.h"
#include "levels/game_disc.h"
#include "mechanisms/mechanism_set.h"
#include "tests/formats/iso_test_util.h"

namespace pel {
namespace {

// Reads four bytes at `at` in the machine's own byte order. A read that would run past the end
// gives 0, which the test below treats as no uid. The copy through memcpy avoids an unaligned
// access.
std::uint32_t word_at(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    std::uint32_t v = 0;
    if (at + 4 <= bytes.size()) std::memcpy(&v, bytes.data() + at, 4);
    return v;
}

TEST(DemoLevel3Mechanisms, MechanismModelsLoadAndTheCrankerUsesTheSetsCrank) {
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

    // The bolt cranker's bolt is the set's crank.
    MechanismSet set;
    ASSERT_TRUE(set.setup(disc.level, actors, &error)) << error;
    // Stays 0 if the class is absent or its properties are too short, and the assertion after the
    // loop catches both cases.
    std::uint32_t bolt = 0;
    const LevelContent& c = disc.level.content;
    // The uid is the first property word of the class's first placement; `at` throws rather than
    // reading past the instance list.
    for (const LevelClass& cls : c.classes)
        if (cls.class_id == hash_name("Lvl3BoltCranker")) bolt = word_at(c.instances.at(cls.first_instance).properties, 0);
    ASSERT_NE(bolt, 0u);
    bool found = false;
    // Kind and uid must match on the same mechanism, so a crank with another uid, or another
    // mechanism with this one, does not count.
    for (const Mechanism& m : set.mechanisms) found = found || (m.kind == kMechBoltCrank && m.uid == bolt);
    EXPECT_TRUE(found);
}

}  // namespace
}  // namespace pel
