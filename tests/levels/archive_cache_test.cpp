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
    std::erase_if(demo.files, [](const IsoFile& f) { return f.path == "/SND/02.BWD"; });  // level 1's sounds only
    GameDisc disc;
    std::string error;
    ASSERT_TRUE(disc.open(tmp.write("disc.iso", write_iso(demo.files, kDemoVolumeId)), &error)) << error;

    // The archives a level load reads: the level's, the two shared ones and those of the audio library.
    std::size_t per_level = 0;
    for (const char* path : {"/GLOBAL.BWD", "/TR.BWD", "/SP.BWD", "/TR.WAD"}) per_level += disc.image.find(path) ? 1 : 0;
    ASSERT_TRUE(disc.image.find("/GLOBAL.BWD") && disc.image.find("/SND/01.BWD"));
    ASSERT_FALSE(disc.image.find("/SND/02.BWD"));

    // Each once: the level, "/SP.WAD", "/GLOBAL.WAD", "/SND/01.BWD" and the other audio archives.
    load_everything(disc, "/WAD/01.WAD");
    const std::size_t first = 4 + per_level;
    EXPECT_EQ(disc.archives.unpack_count(), first);
    // The next level unpacks its own archive and the other level-load ones again, never
    // "/SP.WAD" or "/GLOBAL.WAD".
    load_everything(disc, "/WAD/02.WAD");
    const std::size_t second = first + 1 + per_level;
    EXPECT_EQ(disc.archives.unpack_count(), second);
    // The same payloads, whatever the loader asks by.
    const ArchivePayload* sp = disc.archives.get(disc.image, "/sp.wad");
    ASSERT_NE(sp, nullptr);
    EXPECT_EQ(sp, disc.archives.get(disc.image, "/SP.WAD;1"));
    EXPECT_TRUE(sp->crc_matches());
    EXPECT_EQ(disc.archives.unpack_count(), second);

    // A missing archive is reported by its path and not looked for again as an unpacking.
    EXPECT_EQ(disc.archives.get(disc.image, "/NO.WAD", &error), nullptr);
    EXPECT_EQ(error, "Disc image file is missing: /NO.WAD");
    // Another image starts afresh.
    ASSERT_TRUE(disc.open(tmp.path.string() + "/disc.iso", &error)) << error;
    load_everything(disc, "/WAD/01.WAD");
    EXPECT_EQ(disc.archives.unpack_count(), second + first);
}

TEST(ArchiveCache, ALevelLoadDecodesIntoThePreviousLoadsStorage) {
    test::TempDir tmp;
    GameDisc disc;
    std::string error;
    ASSERT_TRUE(disc.open(tmp.write("disc.iso", write_iso(build_demo_disc().files, kDemoVolumeId)), &error)) << error;
    ASSERT_TRUE(disc.load_level(kDemoLevelPath, &error)) << error;
    const ArchivePayload* first = disc.archives.get(disc.image, kDemoLevelPath);
    ASSERT_NE(first, nullptr);
    const std::uint8_t* storage = first->bytes.data();
    const std::vector<std::uint8_t> bytes = first->bytes;
    const std::uint64_t held = disc.archives.held_bytes();
    ASSERT_TRUE(disc.load_level(kDemoLevelPath, &error)) << error;
    const ArchivePayload* again = disc.archives.get(disc.image, kDemoLevelPath);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->bytes.data(), storage);
    EXPECT_EQ(again->bytes, bytes);
    EXPECT_TRUE(again->crc_matches());
    EXPECT_EQ(disc.archives.held_bytes(), held);  // the kept storage is not counted as a payload
}

}  // namespace
