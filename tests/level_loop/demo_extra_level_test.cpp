/*
 * Builds demo discs in memory, writes them to a temporary ISO and loads one further level through
 * the same steps as the game, then looks at what arrived. ExtraLevelDisc holds the whole chain;
 * open must run before anything else in it is read. One test takes a level that the demo disc
 * already has, the other adds a small level of its own and follows its links from the authoring
 * calls to the bytes of the loaded instances.
 */
#include <cstring>

#include "authoring/demo_disc.h"
#include "authoring/demo_extra_level.h"
#include "authoring/demo_level02.h"
#include "formats/name_hash.h"
#include "levels/object_catalog.h"
#include "tests/formats/iso_test_util.h"
#include "tests/level_loop/level_loop_fixture.h"

namespace pel::test {
namespace {

namespace au = authoring;

// Gives 0 when fewer than four bytes are left at the offset. The copy through memcpy allows
// offsets that are not aligned.
std::uint32_t word_at(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    std::uint32_t v = 0;
    if (at + 4 <= bytes.size()) std::memcpy(&v, bytes.data() + at, 4);
    return v;
}

// A disc with one further level, loaded as the host loads a level: the level, the catalogue,
// the hero's start and the level loop.
struct ExtraLevelDisc {
    // Declared first and so destroyed last: the directory outlives the disc opened from a file in
    // it.
    TempDir tmp;
    GameDisc disc;
    ObjectCatalog catalog;
    std::vector<NamedImage> textures;
    World world;
    ActorAssets assets;
    LevelLoop loop;

    // The order matters, as each step reads what the earlier ones filled: the level needs the open
    // disc, the catalogue and the hero need the level. The function returns void because the
    // ASSERT macros require it.
    void open(au::DemoDisc demo, const std::string& path) {
        demo.finish();
        std::string error;
        ASSERT_TRUE(disc.open(tmp.write("demo.iso", au::write_iso(demo.files, au::kDemoVolumeId)), &error)) << error;
        ASSERT_TRUE(disc.load_level(path, &error)) << error;
        ASSERT_TRUE(catalog.load(disc.image, disc.level, textures, &error, &disc.archives)) << error;
        ASSERT_TRUE(world.reset_and_place_hero(disc.level, error, false)) << error;
        ASSERT_TRUE(loop.load(disc, disc.level, &error, assets)) << error;
    }
    // Finds the n-th instance of a class, counted from 0, or null when there are fewer. Instances
    // of a class lie in one run, so the n-th is at first_instance + n. The pointer leads into
    // disc.level.
    const LevelInstance* instance_of(const char* class_name, std::size_t n = 0) const {
        const LevelContent& c = disc.level.content;
        for (const LevelClass& cls : c.classes)
            if (cls.class_id == hash_name(class_name) && n < cls.instance_count)
                return &c.instances.at(cls.first_instance + n);
        return nullptr;
    }
};

TEST(DemoExtraLevel, Level02LoadsAsLevelTwo) {
    ExtraLevelDisc d;
    d.open(au::build_demo_disc(), "/WAD/02.WAD");
    EXPECT_EQ(d.catalog.level_number, 2u);
    EXPECT_EQ(d.loop.level_number, 2u);
    EXPECT_TRUE(d.catalog.weapon_tables_found);
    EXPECT_EQ(d.catalog.armor_found, 1);
    EXPECT_FALSE(d.disc.level.world_col.faces.empty());
    EXPECT_FALSE(d.disc.level.content.models.empty());  // the terrain
    EXPECT_NEAR(d.world.position[1], au::kL02Floor, 0.05f);  // stood on the floor below the start
}

// A level made by the kit alone: links give uids, area ids and path ids from the final layout.
TEST(DemoExtraLevel, LinksPropertiesModelsAndRecords) {
    au::DemoDisc demo = au::build_demo_disc();
    au::DemoExtraLevel level(7);
    level.hero_start = {4.0f, 1.0f, -4.0f};
    level.terrain.push_back(au::demo_floor_quad(30, -5, 40, 5, 2.0f));
    level.declare("Widget", "MobyLink other; TriggerLink area; CurveLink route; f32 speed; u8 flag;");
    const std::uint32_t model = au::demo_extra_asset_id(7, 1);
    level.shared_model(model, "widget.mb.gde");
    level.class_named("Widget", {{model, 0, 0, 0}});
    const au::DemoPlacement a = level.place_at("Widget", 1, 0, 1);
    const au::DemoPlacement b = level.place_at("Widget", 2, 0, 2);
    const std::size_t box = level.area({5, 1, 5, 1, 1, 1});
    const std::size_t route = level.path("widget_route", {{0, 0, 0}, {0, 0, 10}});
    // The handles from place_at, area and path are not ids themselves; the layout passed in turns
    // them into ids. The lambda holds those locals by reference, so they must still exist when it
    // runs.
    level.link(a, [&](au::DemoProperties& p, const au::DemoExtraLayout& l) {
        p.u32("other", l.uid(b));
        p.u32("area", l.area(box));
        p.u32("route", l.path(route));
        p.f32("speed", 2.5f);
        p.u32("flag", 1);
    });
    au::add_demo_extra_level(demo, std::move(level));

    ExtraLevelDisc d;
    d.open(std::move(demo), "/WAD/07.WAD");
    EXPECT_EQ(d.catalog.level_number, 7u);
    EXPECT_EQ(d.loop.level_number, 7u);
    EXPECT_NEAR(d.world.position[0], 4.0f, 1e-4f);

    const ClassRecord* record = d.catalog.find_class(hash_name("Widget"));
    ASSERT_NE(record, nullptr);
    // Three links and the f32 take 4 bytes each, at 0, 4, 8 and 12, and the u8 sits at 16. That
    // makes 17 bytes, rounded up to 20.
    EXPECT_EQ(record->instance_size, 20u);
    EXPECT_GE(d.catalog.find_model(model, 0), 0);

    const LevelInstance* first = d.instance_of("Widget");
    const LevelInstance* second = d.instance_of("Widget", 1);
    ASSERT_TRUE(first && second);
    // Stops the test on a short block, since the reads at 12 and 16 below have no bounds check of
    // their own.
    ASSERT_EQ(first->properties.size(), 20u);
    EXPECT_EQ(word_at(first->properties, 0), second->uid);
    ASSERT_EQ(d.disc.level.content.areas.size(), 1u);
    EXPECT_EQ(word_at(first->properties, 4), d.disc.level.content.areas[0].id);
    ASSERT_EQ(d.disc.level.content.paths.size(), 1u);
    EXPECT_EQ(word_at(first->properties, 8), d.disc.level.content.paths[0].id);
    float speed;
    std::memcpy(&speed, first->properties.data() + 12, 4);
    EXPECT_EQ(speed, 2.5f);
    EXPECT_EQ(first->properties[16], 1u);
    EXPECT_EQ(second->properties, std::vector<std::uint8_t>(20, 0));  // declared size, unlinked
}

}  // namespace
}  // namespace pel::test
