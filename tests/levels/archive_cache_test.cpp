#include <gtest/gtest.h>

#include "authoring/demo_disc.h"
#include "authoring/demo_level.h"
#include "authoring/iso_writer.h"
#include "formats/audio_library.h"
#include "levels/game_disc.h"
#include "levels/object_catalog.h"
#include "tests/formats/iso_test_util.h"

namespace {

using namespace pel;
using namespace pel::authoring;

// What a level load asks of the archives: the level, the object catalogue and the audio library.
void load_everything(GameDisc& disc, const std::string& level) {
    std::string error;
    ASSERT_TRUE(disc.load_level(level, &error)) << error;
    ObjectCatalog catalog;
    std::vector<NamedImage> textures;
    ASSERT_TRUE(catalog.load(disc.image, disc.level, textures, &error, &disc.archives)) << error;
    const ArchiveSource source = disc.archives.source(disc.image);
    AudioLibrary audio;
    ASSERT_TRUE(load_retail_audio(disc.image, level, audio, &error, &source)) << error;
}

TEST(ArchiveCache, EachArchiveUnpackedOncePerLoadAndSharedOnesOncePerRun) {
    test::TempDir tmp;
    DemoDisc demo = build_demo_disc();
    std::vector<std::uint8_t> level;
    for (const IsoFile& f : demo.files)
        if (f.path == kDemoLevelPath) level = f.data;
    demo.add("/WAD/02.WAD", level);
    GameDisc disc;
    std::string error;
    ASSERT_TRUE(disc.open(tmp.write("disc.iso", write_iso(demo.files, kDemoVolumeId)), &error)) << error;

    // "/WAD/01.WAD", "/SP.WAD", "/GLOBAL.WAD", "/GLOBAL.BWD" and "/SND/01.BWD", once each.
    load_everything(disc, "/WAD/01.WAD");
    EXPECT_EQ(disc.archives.unpack_count(), 5u);
    // The next level unpacks its own archive and the other level-load ones again, never
    // "/SP.WAD" or "/GLOBAL.WAD" ("/SND/02.BWD" is absent).
    load_everything(disc, "/WAD/02.WAD");
    EXPECT_EQ(disc.archives.unpack_count(), 7u);
    // The same payloads, whatever the loader asks by.
    const ArchivePayload* sp = disc.archives.get(disc.image, "/sp.wad");
    ASSERT_NE(sp, nullptr);
    EXPECT_EQ(sp, disc.archives.get(disc.image, "/SP.WAD;1"));
    EXPECT_TRUE(sp->crc_matches());
    EXPECT_EQ(disc.archives.unpack_count(), 7u);

    // A missing archive is reported by its path and not looked for again as an unpacking.
    EXPECT_EQ(disc.archives.get(disc.image, "/TR.WAD", &error), nullptr);
    EXPECT_EQ(error, "Disc image file is missing: /TR.WAD");
    // Another image starts afresh.
    ASSERT_TRUE(disc.open(tmp.path.string() + "/disc.iso", &error)) << error;
    load_everything(disc, "/WAD/01.WAD");
    EXPECT_EQ(disc.archives.unpack_count(), 12u);
}

}  // namespace
