/*
 * Builds small game discs in memory, loads a level's object catalogue from them and checks what it
 * holds: models, collision, class records, worn armour, notes and textures. A disc goes from a
 * list of files through the ISO writer into a temporary directory, is opened as a game disc, has a
 * level loaded, and then feeds the catalogue. Some tests go on to load a second catalogue from the
 * same disc image with a hand-made level, so that just the path or the placements vary. The last
 * test needs no disc and checks the box collision and name helpers directly.
 */
#include <gtest/gtest.h>

#include "authoring/demo_bog.h"
#include "authoring/demo_character.h"
#include "authoring/demo_disc.h"
#include "authoring/demo_level.h"
#include "authoring/demo_models.h"
#include "authoring/demo_objects.h"
#include "authoring/demo_text_rel.h"
#include "authoring/iso_writer.h"
#include "formats/name_hash.h"
#include "levels/game_disc.h"
#include "levels/object_catalog.h"
#include "tests/formats/iso_test_util.h"

namespace {

using namespace pel;
using namespace pel::authoring;

// Holds everything one load needs and yields. The members live together because the catalogue is
// loaded from the image and archives inside `disc`, and tests go on using that image after the
// constructor returns.
struct Loaded {
    test::TempDir tmp;
    GameDisc disc;
    ObjectCatalog catalog;
    std::vector<NamedImage> textures;
    std::string error;
    bool ok = false;

    // Runs open, level load and catalogue load in that order and stops at the first failure. `ok`
    // then stays false and `error` holds the message of the step that failed, so a test should
    // print `error` when `ok` is not set.
    explicit Loaded(const std::vector<IsoFile>& files, const char* level = kDemoLevelPath) {
        if (!disc.open(tmp.write("disc.iso", write_iso(files, kDemoVolumeId)), &error)) return;
        if (!disc.load_level(level, &error)) return;
        ok = catalog.load(disc.image, disc.level, textures, &error, &disc.archives);
    }
};

// The demo disc without the parts that do not concern the catalogue; `extra` runs before the archives are written.
template <typename F>
std::vector<IsoFile> small_disc(F extra) {
    DemoDisc d;
    d.add("/ZORQ_512.01", {1, 2, 3});
    add_demo_level(d);
    add_demo_text_rel(d);
    add_demo_character(d);
    add_demo_object_assets(d);
    extra(d);
    // Must come after `extra`, since assets added later would miss the archives, and before the
    // files are returned.
    d.finish();
    return d.files;
}

// Returns the first model of that name, or null when there is none. The pointer leads into the
// catalogue's own vector, so it is good only while that catalogue lives and its model list is
// unchanged.
const ObjectModel* model_named(const ObjectCatalog& c, const std::string& name) {
    for (const ObjectModel& m : c.models)
        if (m.name == name) return &m;
    return nullptr;
}

TEST(ObjectCatalog, LoadsTheDemoLevelsModelsCollisionAndTables) {
    Loaded l(build_demo_disc().files);
    ASSERT_TRUE(l.ok) << l.error;
    const ObjectCatalog& c = l.catalog;
    EXPECT_TRUE(l.error.empty());
    EXPECT_EQ(c.level_number, 1u);
    EXPECT_TRUE(c.notes.empty()) << c.notes.front();
    EXPECT_EQ(c.enemy_table_found, 1u);
    EXPECT_TRUE(c.weapon_tables_found);
    EXPECT_EQ(c.armor_found, 1);
    // Asserted rather than expected, because the next line dereferences the result.
    ASSERT_NE(c.find_class(hash_name("EnemyWave")), nullptr);
    EXPECT_NE(c.find_class(hash_name("EnemyWave"))->find_property("delayRandMax"), nullptr);
    EXPECT_EQ(c.find_class(hash_name("NoSuchClass")), nullptr);

    const ObjectModel* crate = model_named(c, "crate");
    ASSERT_NE(crate, nullptr);
    EXPECT_FALSE(crate->animated);
    EXPECT_EQ(crate->model_id, kDemoCrateModelId);
    for (int k = 0; k < 3; ++k) {
        EXPECT_FLOAT_EQ(crate->bounds_min[k], -1.0f);
        EXPECT_FLOAT_EQ(crate->bounds_max[k], 1.0f);
    }
    EXPECT_FLOAT_EQ(crate->half_extent(), 1.0f);
    EXPECT_EQ(crate->box.vertices.size(), 8u);
    // Two triangles for each of the box's six sides make 12, over 8 shared corners.
    EXPECT_EQ(crate->box.faces.size(), 12u);
    // The cube's picture is not in the shared list: it is decoded from "/SP.WAD" and appended once.
    ASSERT_EQ(l.textures.size(), 1u);
    EXPECT_EQ(l.textures[0].key, kDemoTextureId);
    EXPECT_EQ(l.textures[0].image.width, 64u);
    for (const ObjectModel& m : c.models)
        for (const GdeMesh& mesh : m.static_model.meshes) EXPECT_EQ(mesh.texture_index, 0);

    const ObjectModel* tele = model_named(c, "teleporter");
    ASSERT_NE(tele, nullptr);
    EXPECT_TRUE(tele->animated);
    ASSERT_EQ(tele->clips.size(), 3u);
    // The result is a position in `clips`: "expand" is the last of three, so 2. An empty name
    // selects clip 0, and an unknown name gives -1.
    EXPECT_EQ(tele->find_clip("expand"), 2);
    EXPECT_EQ(tele->find_clip(""), 0);
    EXPECT_EQ(tele->find_clip("IdleX"), -1);

    EXPECT_NE(c.find_collider(kDemoPlatformColId), nullptr);
    EXPECT_EQ(c.find_collider(0x1234), nullptr);
    const std::int32_t crate_index = c.find_model(kDemoCrateModelId, 0);
    EXPECT_EQ(c.find_power_model(hash_name("Crate")), crate_index);
    EXPECT_EQ(c.find_power_model(hash_name("EnemyWave")), -1);  // no model

    // Worn armour: the torso slot's piece 1 comes from the "ArmorTorso" placement; nothing else.
    const std::int32_t armor = c.find_model(kDemoArmorModelId, 0);
    // Without this check a missing armour model would make `armor` -1, and the loop below would
    // then accept a table filled with -1 throughout.
    ASSERT_GE(armor, 0);
    EXPECT_TRUE(c.worn_armor_loaded);
    for (std::size_t slot = 0; slot < kArmorSlotCount; ++slot)
        for (std::size_t piece = 0; piece < kWornArmorPieces; ++piece)
            EXPECT_EQ(c.worn_armor_models[slot][piece], slot == 0 && piece == 1 ? armor : -1) << slot << piece;
}

TEST(ObjectCatalog, ADamagedSharedArchiveFailsAndChangesNothing) {
    for (const char* archive : {"/SP.WAD", "/GLOBAL.WAD"}) {
        // The files are built anew for each archive, so just one of the two is damaged per pass
        // and the message must name that one.
        auto files = small_disc([](DemoDisc&) {});
        for (IsoFile& f : files)
            if (f.path == archive) f.data[52] ^= 0x5A;  // the payload CRC word
        Loaded l(files);
        EXPECT_FALSE(l.ok);
        EXPECT_EQ(l.error, std::string("Object asset WAD checksum/decompression failure: ") + archive);
        // A failed load must leave the catalogue and the texture list as they were before the
        // call, which here means empty and level number 0.
        EXPECT_TRUE(l.catalog.models.empty());
        EXPECT_EQ(l.catalog.level_number, 0u);
        EXPECT_TRUE(l.textures.empty());
    }
    auto files = small_disc([](DemoDisc&) {});
    // Here one archive is cut to 200 bytes and the other is removed altogether. The message names
    // "/SP.WAD", so that archive's failure is the one reported when both are unusable.
    for (IsoFile& f : files)
        if (f.path == "/SP.WAD") f.data.resize(200);  // does not unpack
    std::erase_if(files, [](const IsoFile& f) { return f.path == "/GLOBAL.WAD"; });
    Loaded missing(files);
    EXPECT_FALSE(missing.ok);
    EXPECT_EQ(missing.error, "Object asset WAD checksum/decompression failure: /SP.WAD");
}

TEST(ObjectCatalog, LevelNumberAndModuleNotesFollowThePath) {
    auto files = small_disc([](DemoDisc&) {});
    Loaded l(files);
    ASSERT_TRUE(l.ok) << l.error;
    struct Case {
        const char* path;
        std::uint32_t number;
        std::vector<std::string> notes;
    };
    // The number comes from the digits in the file name: "01.WAD" gives 1 and "05.WAD" gives 5,
    // while "X1.WAD" gives 0. A missing module is a note and not a failure, so each of these loads
    // still succeeds.
    const Case cases[] = {
        {"/WAD/01.WAD", 1, {}},
        {"/WAD/05.WAD", 5, {"class records: module absent"}},
        {"/WAD/1", 0, {}},             // too short: no module, no notes
        {"/WAD/X1.WAD", 0, {"class records: module absent"}},
    };
    for (const Case& k : cases) {
        // A bare level with nothing but a path, loaded from the image of the disc opened above. No
        // archive cache is passed, so this also covers the call without one.
        LevelData level;
        level.wad_path = k.path;
        ObjectCatalog c;
        std::vector<NamedImage> textures;
        // A successful load must clear text left over from an earlier call.
        std::string error = "stale";
        ASSERT_TRUE(c.load(l.disc.image, level, textures, &error)) << error;
        EXPECT_TRUE(error.empty());
        EXPECT_EQ(c.level_number, k.number) << k.path;
        EXPECT_EQ(c.notes, k.notes) << k.path;
        EXPECT_EQ(c.weapon_tables_found, k.number == 1) << k.path;
    }
}

TEST(ObjectCatalog, ModelsByPairFirstArchiveWinsAndBadModelsAreNotedOnce) {
    constexpr std::uint32_t kShared = 0xABC00001, kBroken = 0xABC00002;
    auto files = small_disc([](DemoDisc& d) {
        // The same id in both archives: "/SP.WAD" holds the cube, "/GLOBAL.WAD" the character.
        d.add_asset("/SP.WAD", 0, {kShared, "C:\\x\\shared_sp.mb.gde", demo_textured_model_asset()});
        d.add_asset("/GLOBAL.WAD", 0, {kShared, "C:\\x\\shared_global.mb.gde", demo_character_model()});
        d.add_asset("/SP.WAD", 0, {kBroken, "C:\\x\\broken.mb.gde", {1, 0, 1, 0, 0, 0, 0, 16}});
    });
    Loaded l(files);
    ASSERT_TRUE(l.ok) << l.error;
    LevelData level;
    level.wad_path = "/WAD/01.WAD";
    // Appends a placement with just the two ids set, the pair by which models are told apart.
    auto place = [&](std::uint32_t model, std::uint32_t anim) {
        LevelInstance i;
        i.model_id = model;
        i.anim_id = anim;
        level.content.instances.push_back(i);
    };
    place(kShared, 0);
    place(kShared, kDemoCharacterBankId);
    place(kShared, 0);
    place(kBroken, 0);
    place(kBroken, 0);
    place(0, 0);
    place(0xDEADBEEF, 0);  // in no archive: silently left out
    ObjectCatalog c;
    std::vector<NamedImage> textures;
    ASSERT_TRUE(c.load(l.disc.image, level, textures, nullptr));
    // Seven placements leave two models: the shared id without a bank and the same id with the
    // character's bank. The repeated pair adds nothing, and the broken, zero and unknown ids give
    // no model.
    ASSERT_EQ(c.models.size(), 2u);
    EXPECT_EQ(c.models[0].name, "shared_sp");
    EXPECT_FALSE(c.models[0].animated);
    EXPECT_EQ(c.models[1].anim_id, kDemoCharacterBankId);
    EXPECT_EQ(c.find_model(kShared, kDemoCharacterBankId), 1);
    // Both halves of the pair must match. The model id exists here, but not together with bank 7.
    EXPECT_EQ(c.find_model(kShared, 7), -1);
    // The broken model is placed twice and noted once. The `rfind` from position 0 tests that the
    // note starts with the model's base name.
    ASSERT_EQ(c.notes.size(), 1u);
    EXPECT_EQ(c.notes[0].rfind("broken: ", 0), 0u) << c.notes[0];
}

TEST(ObjectCatalog, AFailedBankLeavesAnAnimatedModelWithoutClips) {
    auto files = small_disc([](DemoDisc&) {});
    Loaded l(files);
    ASSERT_TRUE(l.ok) << l.error;
    LevelData level;
    level.wad_path = "/WAD/01.WAD";
    LevelInstance i;
    i.model_id = kDemoCharacterModelId;
    i.anim_id = kDemoCrateModelId;  // not a bank
    level.content.instances.push_back(i);
    ObjectCatalog c;
    std::vector<NamedImage> textures;
    ASSERT_TRUE(c.load(l.disc.image, level, textures, nullptr));
    ASSERT_EQ(c.models.size(), 1u);
    EXPECT_TRUE(c.models[0].animated);
    EXPECT_TRUE(c.models[0].clips.empty());
    // With no clips even the empty name finds nothing, whereas it gives 0 on a model that has
    // some.
    EXPECT_EQ(c.models[0].find_clip(""), -1);
    EXPECT_TRUE(c.notes.empty());
}

TEST(ObjectCatalog, BoxCollisionAndBaseNames) {
    // The corner number is a bit pattern: bit 0 picks the high x, bit 1 the high y and bit 2 the
    // high z. Corner 5 is binary 101, so high x, low y, high z, which is {1, 0, 2}; corner 6 is
    // 110, which is {-1, 3, 2}.
    const float lo[3] = {-1, 0, -2}, hi[3] = {1, 3, 2};
    const ColModel box = make_box_collision(lo, hi);
    ASSERT_EQ(box.vertices.size(), 8u);
    EXPECT_EQ(box.vertices[0], (std::array<float, 3>{-1, 0, -2}));
    EXPECT_EQ(box.vertices[5], (std::array<float, 3>{1, 0, 2}));
    EXPECT_EQ(box.vertices[6], (std::array<float, 3>{-1, 3, 2}));
    ASSERT_EQ(box.faces.size(), 12u);
    // These corner numbers are all even, so bit 0 is clear and both triangles lie on the low x
    // side. The last face uses 4 and 6, which have bit 2 set and belong to the high z side.
    const std::uint16_t first[2][3] = {{0, 4, 6}, {0, 6, 2}};
    for (int f = 0; f < 2; ++f)
        for (int k = 0; k < 3; ++k) EXPECT_EQ(box.faces[f].indices[k], first[f][k]);
    EXPECT_EQ(box.faces[11].indices[0], 4);
    EXPECT_EQ(box.faces[11].indices[2], 6);
    EXPECT_EQ(box.faces[3].plane[1], 0.0f);
    EXPECT_EQ(box.grid_size[0], 0u);
    EXPECT_EQ(box.cell_size[1], 10.0f);
    EXPECT_EQ(box.bounds_max[1], 3.0f);

    // The directory part ends at the last slash of either kind, and the name then ends before the
    // first ".mb". A name that starts with ".mb" is kept whole, and a path ending in a slash gives
    // an empty name.
    EXPECT_EQ(asset_base_name("C:\\a\\b/crate.mb.gde"), "crate");
    EXPECT_EQ(asset_base_name("a/b\\bolt.mb.ps2.mb.gde"), "bolt");
    EXPECT_EQ(asset_base_name(".mb.x"), ".mb.x");
    EXPECT_EQ(asset_base_name("plain"), "plain");
    EXPECT_EQ(asset_base_name("dir/"), "");
}

}  // namespace
