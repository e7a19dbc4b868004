/*
 * Checks how the mechanism set loads its models and textures from a disc with three small
 * archives. The fixture writes the disc, describes a level by hand and puts an old model and a
 * known texture in the output lists. Each test then places model ids and calls the loader, which
 * either replaces the models and adds the textures it lacks, or fails and leaves both lists as
 * they were. Placements have to be added before the load, since they decide which models are
 * wanted.
 */
#include <gtest/gtest.h>

#include <memory>

#include "authoring/asset_container_writer.h"
#include "authoring/gim_writer.h"
#include "authoring/iso_writer.h"
#include "authoring/wad_writer.h"
#include "mechanisms/mechanism_set.h"
#include "tests/formats/iso_test_util.h"

namespace pel {
namespace {

using authoring::ContainerAsset;

// Packs the assets into a container and the container into an archive, giving the bytes of one
// file on the disc.
std::vector<std::uint8_t> wad_of(const std::vector<ContainerAsset>& assets, const std::string& name) {
    return authoring::write_wad({}, authoring::write_asset_container(assets), name);
}

// A disc with the three archives: the level's holds the models' entries and a
// texture; "/SP.WAD" another texture; "/GLOBAL.WAD" nothing of use.
struct AssetDisc {
    test::TempDir tmp;
    IsoImage iso;
    LevelData level;
    ActorAssets assets;
    std::vector<NamedImage> textures;

    // Sets up a level in which model 10 can be loaded. Model 12 has an archive entry but no
    // decoded model in `level.content`, and model 11 has neither, which gives the failure test its
    // separate cases.
    explicit AssetDisc(bool break_global = false) {
        const std::vector<std::uint8_t> picture = authoring::write_gim_rgba(1, 1, {9, 8, 7, 255});
        std::vector<authoring::IsoFile> files;
        files.push_back({"/LEVELS/L01.WAD", wad_of({{10, "C:\\pel\\crank.gde", {1, 2, 3, 4}},
                                                    {12, "C:\\pel\\ghost.gde", {1, 2, 3, 4}},
                                                    {0x500, "C:\\pel\\crank.gim", picture}},
                                                   "L01")});
        files.push_back({"/SP.WAD", wad_of({{0x600, "C:\\pel\\sp.gim", picture}}, "SP")});
        std::vector<std::uint8_t> global = wad_of({{0x700, "C:\\pel\\g.bin", {0}}}, "GLOBAL");
        // Flipping bits in the last byte damages the archive while leaving its size alone.
        if (break_global) global.back() ^= 0x5a;
        files.push_back({"/GLOBAL.WAD", global});
        std::string error;
        EXPECT_TRUE(iso.open(tmp.write("disc.iso", authoring::write_iso(files, "TEST")), &error)) << error;
        level.wad_path = "/LEVELS/L01.WAD";
        LevelClass crank;
        crank.class_id = kClassBoltCrank;
        level.content.classes.push_back(crank);
        GdeModel model;
        model.id = 10;
        GdeMesh mesh;
        mesh.positions = {0, 0, 0, 1, 0, 0, 0, 1, 0};
        mesh.indices = {0, 1, 2};
        // One mesh per texture case: 0x500 twice for reuse, 0x600 from the other archive, 0x444
        // already in the list, and 0 for no texture.
        for (std::uint32_t texture : {0x500u, 0x600u, 0x500u, 0x444u, 0u}) {
            mesh.texture_id = texture;
            model.meshes.push_back(mesh);
        }
        level.content.models.push_back(model);
        NamedImage known;
        known.key = 0x444;
        textures.push_back(known);
        // An earlier model with an id that is not placed, so a test can tell replaced assets from
        // kept ones.
        auto old = std::make_shared<MechanismModel>();
        old->model_id = 99;
        assets.mechanism_models.push_back(old);
    }
    // The class index 0 is the crank class that the constructor added. The uid is the count of
    // earlier placements, so it is unique.
    void place(std::uint32_t model_id) {
        LevelInstance instance;
        instance.class_index = 0;
        instance.uid = static_cast<std::uint32_t>(level.content.instances.size());
        instance.model_id = model_id;
        level.content.instances.push_back(instance);
    }
};

TEST(MechanismAssets, LoadsRigidModelsAndTheirTexturesOnce) {
    // The results must be the same with an archive cache and without one.
    for (bool cached : {false, true}) {
        AssetDisc disc;
        disc.place(10);
        disc.place(10);
        disc.place(0);  // no model: not looked at
        ArchiveCache cache;
        std::string error = "stale";
        ASSERT_TRUE(MechanismSet::load_assets(disc.iso, disc.level, disc.assets, disc.textures, &error,
                                              cached ? &cache : nullptr))
            << error;
        EXPECT_TRUE(error.empty());
        // Two placements of model 10 share one entry, and the old model 99 is gone.
        ASSERT_EQ(disc.assets.mechanism_models.size(), 1u);
        const MechanismModel& model = *disc.assets.mechanism_models[0];
        EXPECT_EQ(model.model_id, 10u);
        ASSERT_EQ(model.rigid.meshes.size(), 5u);
        // 0x500 decoded once, 0x600 found in "/SP.WAD", 0x444 reused, 0 none.
        ASSERT_EQ(disc.textures.size(), 3u);
        // The known texture keeps index 0, so new ones start at 1: 0x500 becomes 1 and 0x600
        // becomes 2. The third mesh gets 1 again, and the mesh without a texture gets -1.
        EXPECT_EQ(model.rigid.meshes[0].texture_index, 1);
        EXPECT_EQ(model.rigid.meshes[1].texture_index, 2);
        EXPECT_EQ(model.rigid.meshes[2].texture_index, 1);
        EXPECT_EQ(model.rigid.meshes[3].texture_index, 0);
        EXPECT_EQ(model.rigid.meshes[4].texture_index, -1);
        EXPECT_EQ(disc.textures[1].key, 0x500u);
        EXPECT_EQ(disc.textures[1].name, "C:\\pel\\crank.gim");
        EXPECT_EQ(disc.textures[2].image.rgba, (std::vector<std::uint8_t>{9, 8, 7, 255}));
        EXPECT_TRUE(model.collision.faces.empty());
    }
}

TEST(MechanismAssets, FailuresKeepThePreviousAssets) {
    struct Case {
        std::uint32_t model_id;
        bool break_global;
        const char* message;
    };
    // In turn: no such model, an archive entry whose decoded model is absent, and a valid model
    // beside a damaged archive. The last fails although nothing placed needs that archive.
    const Case cases[] = {
        {11, false, "Missing authored mechanism model 11"},
        {12, false, "Missing decoded mechanism rigid model (in /LEVELS/L01.WAD)"},
        {10, true, "Mechanism asset WAD checksum/decompression failure (in /GLOBAL.WAD)"},
    };
    for (const Case& c : cases) {
        AssetDisc disc(c.break_global);
        // The valid model comes first, so a failure on a later placement must also discard what
        // was already prepared.
        disc.place(10);
        disc.place(c.model_id);
        std::string error;
        EXPECT_FALSE(MechanismSet::load_assets(disc.iso, disc.level, disc.assets, disc.textures, &error));
        EXPECT_EQ(error, c.message);
        ASSERT_EQ(disc.assets.mechanism_models.size(), 1u);
        EXPECT_EQ(disc.assets.mechanism_models[0]->model_id, 99u);
        EXPECT_EQ(disc.textures.size(), 1u);
    }
}

}  // namespace
}  // namespace pel
