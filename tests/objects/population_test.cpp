/*
 * Checks what populate makes of a level before the first tick: the handler row each object points
 * at, its kind, flags and model, and the bolt payout worked out for the crates. The demo level
 * supplies placed objects of many classes, while SmallLevel builds a level by hand so that two
 * handler tables can compete for one class. Handler rows are compared by address, so a table has
 * to stay in place as long as objects point into it. The last test pins the order and flags of the
 * common table, which decide the rows expected in the first.
 */
#include <cstring>

#include "tests/objects/object_fixture.h"

namespace {

using namespace pel;
using namespace pel::test;

// Returns the address of the row inside the common table, not a copy, so that a test can compare
// it with an object's handler pointer. The match is case-sensitive, and a name that is not in the
// table gives null.
const ObjectClassHandler* row_named(const char* name) {
    const HandlerTable t = common_class_handlers();
    for (std::size_t i = 0; i < t.count; ++i)
        if (std::strcmp(t.rows[i].name, name) == 0) return &t.rows[i];
    return nullptr;
}

TEST(Population, DemoLevelObjectsTakeTheirRowKindFlagsAndModel) {
    ObjectsOnDemo d;
    const ObjectCatalog& cat = d.demo.catalog;
    const std::int32_t crate_model = cat.find_model(authoring::kDemoCrateModelId, 0);
    const std::int32_t tele_model = cat.find_model(authoring::kDemoTeleporterModelId, authoring::kDemoTeleporterBankId);
    ASSERT_GE(crate_model, 0);
    ASSERT_GE(tele_model, 0);
    struct Case {
        const char* cls;
        const char* row;  // null: no handler
        std::uint8_t kind, visible, solid, respawnable;
        bool has_model;
    };
    // Bolt and DemoCrawler are both inert, but for different reasons. An object at the origin is a
    // template and may be woken again, so it is respawnable; an object of an inert class is not.
    const Case cases[] = {
        {"Crate", nullptr, kObjectCrate, 1, 1, 0, true},
        {"CrateExplosive", nullptr, kObjectExplosiveCrate, 1, 1, 0, true},
        {"CrateAmmo", nullptr, kObjectAmmoCrate, 1, 1, 0, true},
        {"CrateHealth", nullptr, kObjectHealthCrate, 1, 1, 0, true},
        {"TitaniumBolt", nullptr, kObjectTitaniumBolt, 1, 0, 0, true},
        {"ArmorPickup", nullptr, kObjectArmorPickup, 1, 0, 0, true},
        {"Bolt", nullptr, kObjectInert, 0, 0, 1, true},         // templates at the origin
        {"DemoCrawler", nullptr, kObjectInert, 0, 0, 0, true},  // excluded enemies
        {"EnemyWave", "EnemyWave", kObjectNone, 0, 0, 0, false},
        {"EnemyController", "EnemyController", kObjectNone, 0, 0, 0, false},
        {"DeathTrigger", "DeathTrigger", kObjectNone, 0, 0, 0, false},
        {"MovedObject", "MovedObject", kObjectNone, 1, 1, 0, true},  // solid by its own collision
        {"Teleporter", "Teleporter", kObjectNone, 1, 0, 0, true},
        {"Hookshot", "Hookshot", kObjectNone, 0, 0, 0, false},
        {"BoltController", nullptr, kObjectNone, 0, 0, 0, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.cls);
        const LevelObject& o = d.nth(k.cls);
        // Equality of addresses: an equal row in another table would not do.
        EXPECT_EQ(o.handler, k.row ? row_named(k.row) : nullptr);
        EXPECT_EQ(o.kind, k.kind);
        EXPECT_EQ(o.visible, k.visible);
        EXPECT_EQ(o.solid, k.solid);
        EXPECT_EQ(o.respawnable, k.respawnable);
        EXPECT_EQ(o.active, 1);
        EXPECT_EQ(o.model >= 0, k.has_model);
        // A negative fuse is an unlit one; a lit fuse holds the seconds left.
        EXPECT_EQ(o.fuse, -1.0f);
        EXPECT_EQ(o.matrix, o.spawn_matrix);
    }
    EXPECT_EQ(d.nth("Crate").model, crate_model);
    EXPECT_NE(d.nth("MovedObject").own_collision, nullptr);
    EXPECT_EQ(d.nth("Teleporter").model, tele_model);
    EXPECT_EQ(d.nth("Teleporter").clip, 0);  // "Idle" matches IDLE
    EXPECT_EQ(d.nth("Crate").clip, -1);      // static
    // The letter belongs in the second byte of the subtype, so a letter of 0x41 would give 0x4100.
    EXPECT_EQ(d.nth("MovieTeleport").subtype, std::uint32_t{authoring::kDemoMovieLetter} << 8);
    EXPECT_EQ(d.nth("MovieTeleport").variant, 0);
    // The class is named by its record when no level text names it.
    EXPECT_EQ(d.nth("Crate").class_id, hash_name("Crate"));

    // The order matters to the drops: index 0 is used for a 1-bolt, 1 for a 5-bolt and 2 for
    // values of 20 and up.
    for (std::size_t v = 0; v < 3; ++v)
        EXPECT_EQ(d.objects.bolt_models[v], cat.find_model(authoring::kDemoBoltModelIds[v], 0));
    EXPECT_EQ(d.objects.ammo_model, cat.find_model(authoring::kDemoAmmoModelId, 0));

    // Bolt payout: every crate of kind 2 or 5 counts once.
    std::uint32_t crates = 0;
    // The comparison adds 1 or 0, so ammo and health crates take no share of the payout.
    for (const LevelObject& o : d.objects.objects) crates += o.kind == kObjectCrate || o.kind == kObjectExplosiveCrate;
    // Also keeps the division below from running with no crates.
    ASSERT_EQ(crates, 6u);
    // Integer division at each step, in this order. With 50 per crate a fifth is 10, so the base
    // is 40 and the spread 20, which centres the random drops on 50.
    const std::uint32_t per_crate = authoring::kDemoBoltAmount * 3 / 10 / crates;  // 50
    EXPECT_EQ(d.objects.bolt_drop_base, per_crate - per_crate / 5);
    EXPECT_EQ(d.objects.bolt_drop_spread, 2 * (per_crate / 5));
    // A fixed seed is what makes the drops of two runs equal.
    EXPECT_EQ(d.objects.random_state, 0x2f6e2b1u);
    EXPECT_EQ(d.objects.started, 0);
}

// A hand-made level of three classes over the demo catalogue.
struct SmallLevel {
    LevelData level;
    // Appends a class and its instances as one unbroken run. A count of 0 takes the number of
    // positions; another count is written as given, even when it is longer than the run.
    void add_class(const char* name, std::uint32_t kind, std::vector<Float3> at, std::uint32_t count = 0) {
        LevelClass c;
        c.class_id = hash_name(name);
        c.name = name;
        c.class_word = kind << 24;
        // Read before the instances are appended, so that it is the index of the first of them.
        c.first_instance = static_cast<std::uint32_t>(level.content.instances.size());
        c.instance_count = count ? count : static_cast<std::uint32_t>(at.size());
        for (const Float3& p : at) {
            LevelInstance i;
            i.transform = identity_mat4();
            i.transform[12] = p[0];
            i.transform[13] = p[1];
            i.transform[14] = p[2];
            // The uid follows from the place in the list: 0x100, 0x180, 0x200 and so on, so no two
            // instances share one.
            i.uid = 0x100 + static_cast<std::uint32_t>(level.content.instances.size()) * 0x80;
            // Every instance has the same model, so differences in visible and solid come from the
            // class, the position and the handler.
            i.model_id = authoring::kDemoCrateModelId;
            // The class is appended after its instances, so the present size is its index.
            i.class_index = static_cast<std::uint32_t>(level.content.classes.size());
            level.content.instances.push_back(i);
        }
        level.content.classes.push_back(c);
    }
};

void noop_update(ObjectWorld&, LevelObject&, World&, float) {}
void other_update(ObjectWorld&, LevelObject&, World&, float) {}

TEST(Population, LaterTablesOverrideAndTheRulesOfTheKind) {
    const DemoLevel& demo = DemoLevel::get();
    SmallLevel s;
    s.add_class("Shared", 0, {{1, 0, 1}});
    s.add_class("Hidden", 0, {{2, 0, 2}});
    s.add_class("Sleeper", kInertClassKind, {{3, 0, 3}});
    s.add_class("Crate", 0, {{0, 0, 0}, {4, 1, 4}});
    s.add_class("Short", 0, {{5, 0, 5}}, 3);  // its run passes the end of the list
    static const ObjectClassHandler first[] = {{"Shared", nullptr, noop_update, 1}, {"Hidden", nullptr, noop_update, 0},
                                               {"Sleeper", nullptr, noop_update, 1}};
    static const ObjectClassHandler second[] = {{"shared", nullptr, other_update, 1}};
    ObjectWorld w;
    w.populate(s.level, demo.catalog, {}, {{first, 3}, {second, 1}});
    // 1 + 1 + 1 + 2 + 1 instances. The last class claims entries 5 to 7 of a list of 6, and just
    // entry 5 becomes an object.
    ASSERT_EQ(w.objects.size(), 6u);
    EXPECT_EQ(w.objects[0].handler, &second[0]);  // the later table wins, names matched case-insensitively
    EXPECT_EQ(w.objects[0].visible, 1);
    EXPECT_EQ(w.objects[0].solid, 0);             // a model alone makes only crates solid
    EXPECT_EQ(w.objects[1].handler, &first[1]);
    EXPECT_EQ(w.objects[1].visible, 0);           // flag 0 hides even a modelled object
    EXPECT_EQ(w.objects[2].kind, kObjectInert);   // inert class away from the origin keeps its handler
    EXPECT_EQ(w.objects[2].handler, &first[2]);
    EXPECT_EQ(w.objects[2].visible, 0);
    EXPECT_EQ(w.objects[2].respawnable, 0);
    EXPECT_EQ(w.objects[3].kind, kObjectInert);   // a crate at the origin: a template
    EXPECT_EQ(w.objects[3].respawnable, 1);
    EXPECT_EQ(w.objects[3].visible, 0);
    EXPECT_EQ(w.objects[4].kind, kObjectCrate);
    EXPECT_EQ(w.objects[4].solid, 1);
    EXPECT_EQ(w.objects[5].class_name, "Short");
    // No BoltController: the defaults stay.
    EXPECT_EQ(w.bolt_drop_base, 3u);
    // With a random number below 1 a crate is then worth 3 or 4, and both are raised to 4 when
    // they are paid out.
    EXPECT_EQ(w.bolt_drop_spread, 2u);
}

TEST(Population, GathersTheCommonTableFirst) {
    // Later tables override earlier ones, so the common table has to come first for a level's own
    // rows to win.
    const std::vector<HandlerTable> tables = gather_handler_tables(1);
    ASSERT_FALSE(tables.empty());
    EXPECT_EQ(tables[0].rows, common_class_handlers().rows);
    // Must stop the test on a mismatch, since the loop below indexes 13 rows.
    ASSERT_EQ(common_class_handlers().count, 13u);
    const char* names[13] = {"EnemyWave",      "EnemyController", "MobyGroup",         "MovedObject",
                             "DeathTrigger",   "MovePlayerHack",  "Teleporter",        "SlideController",
                             "Hookshot",       "MovieTeleport",   "MoviePlayerChange", "MovieButtonTriggered",
                             "PlayerChange"};
    for (std::size_t i = 0; i < 13; ++i) {
        EXPECT_STREQ(common_class_handlers().rows[i].name, names[i]);
        // Rows 3 and 6 are MovedObject and Teleporter. Flag 0 hides an object even if it has a
        // model, so these two are the common classes that can be seen.
        EXPECT_EQ(common_class_handlers().rows[i].flag, (i == 3 || i == 6) ? 1u : 0u);
    }
}

}  // namespace
