// The level loop drives its mechanism set: setup at load, input, crank states,
// collision hand-over and the mechanisms' movie request.
#include "levels/object_catalog.h"
#include "tests/level_loop/level_loop_fixture.h"

namespace pel::test {
namespace {

constexpr float kLoopTick = 1.0f / 30.0f;

LevelArea sphere(std::uint32_t id, float x, float y, float z, float r) {
    LevelArea a;
    a.id = id;
    a.shape = kAreaSphere;
    a.matrix = {r, 0, 0, 0, 0, r, 0, 0, 0, 0, r, 0, x, y, z, 1};
    a.inverse = {1 / r, 0, 0, 0, 0, 1 / r, 0, 0, 0, 0, 1 / r, 0, -x / r, -y / r, -z / r, 1};
    return a;
}

// Gives every class the run of its placements (placed class by class).
void index_classes(LevelData& data) {
    for (std::size_t c = 0; c < data.content.classes.size(); ++c) {
        LevelClass& cls = data.content.classes[c];
        cls.instance_count = 0;
        for (std::size_t i = 0; i < data.content.instances.size(); ++i) {
            if (data.content.instances[i].class_index != c) continue;
            if (cls.instance_count == 0) cls.first_instance = static_cast<std::uint32_t>(i);
            ++cls.instance_count;
        }
    }
}

// A level with a bolt crank at the origin, a terminal at x = 20, a plain
// object at x = 40 and the cutscene trigger's areas at x = 60 and x = 70.
struct MechLoop {
    LoopDisc disc{loop_files({"/WAD/01.WAD", "/WAD/02.WAD", "/WAD/03.WAD"})};
    LoopLevel level{"/WAD/02.WAD"};
    LevelLoop loop;
    World world;
    MechLoop() {
        level.place(0x8eff9fa6, 0, 0, 0, {});                   // bolt crank
        level.place(0xba827ca5, 20, 0, 0, {});                  // planet-select terminal
        level.place(0x12345678, 40, 0, 0, {});                  // an ordinary object
        level.place(0xf2d1bbbb, 50, 0, 0, u32_props(96, {{84, 1}, {88, 2}}));  // cutscene trigger
        level.data.content.areas = {sphere(1, 60, 0, 0, 2), sphere(2, 70, 0, 0, 2)};
        index_classes(level.data);
        std::string error;
        EXPECT_TRUE(disc.load(loop, level.data, error)) << error;
    }
    // One tick as the driver runs it, without the world's own step.
    bool tick(const PadEdges& e = PadEdges{}) {
        const bool to_world = loop.handle_input(e, world);
        loop.update(world, kLoopTick);
        return to_world;
    }
};

TEST(LevelLoopMechanisms, LoadSetsUpTheSetAndItsPlacementsAreNoObjects) {
    MechLoop m;
    const MechanismSet& set = m.loop.mechanisms;
    ASSERT_EQ(set.mechanisms.size(), 2u);
    EXPECT_EQ(set.mechanisms[0].kind, kMechBoltCrank);
    EXPECT_EQ(set.mechanisms[1].kind, kMechPlanetTerminal);
    EXPECT_EQ(set.level, &m.level.data);
    EXPECT_EQ(set.assets, &m.disc.assets);
    EXPECT_EQ(set.trigger_area_a, 1u);

    ObjectCatalog catalog;
    m.loop.setup_objects(m.world, catalog);
    ASSERT_EQ(m.loop.objects.objects.size(), 4u);
    for (const LevelObject& o : m.loop.objects.objects) {
        const bool mechanism = o.uid == set.mechanisms[0].uid || o.uid == set.mechanisms[1].uid;
        EXPECT_EQ(o.kind == kObjectInert, mechanism) << std::hex << o.uid;
    }

    // A reload builds a new set.
    LoopLevel empty{"/WAD/03.WAD"};
    std::string error;
    ASSERT_TRUE(m.disc.load(m.loop, empty.data, error)) << error;
    EXPECT_TRUE(m.loop.mechanisms.mechanisms.empty());
    EXPECT_EQ(m.loop.mechanisms.level, &empty.data);
}

TEST(LevelLoopMechanisms, TerminalOpensPlanetSelectOnTheCurrentLevel) {
    MechLoop m;
    m.world.position = {17, 0, 0};  // 3 units from the terminal, 17 from the crank
    EXPECT_TRUE(m.tick());
    ASSERT_EQ(m.loop.mechanisms.nearest_mechanism, 1);
    EXPECT_FALSE(m.tick(press(kPadY)));
    EXPECT_EQ(m.loop.panel, kPanelPlanetSelect);
    EXPECT_EQ(m.loop.row, 1u);  // "/WAD/02.WAD"
    EXPECT_EQ(m.loop.mechanisms.planet_select_requested, 0);
    // The panel holds the level: the mechanisms are not ticked.
    m.world.position = {0, 0, 0};
    m.loop.update(m.world, kLoopTick);
    EXPECT_EQ(m.loop.mechanisms.nearest_mechanism, 1);
}

TEST(LevelLoopMechanisms, CrankStatesReachTheObjects) {
    MechLoop m;
    m.world.position = {1.5f, 0, 0};
    m.tick();
    ASSERT_EQ(m.loop.mechanisms.nearest_mechanism, 0);
    const std::uint32_t uid = m.loop.mechanisms.mechanisms[0].uid;
    ASSERT_EQ(m.loop.objects.crank_states.count(uid), 1u);
    EXPECT_EQ(m.loop.objects.crank_states[uid].cranking, 0);

    // The wrench takes the crank; the scripted ride keeps the input from the world.
    EXPECT_TRUE(m.tick(press(kPadX)));
    ASSERT_EQ(m.loop.mechanisms.crank_in_use, 0);
    ASSERT_EQ(m.world.move_state, kMoveScriptedUse);
    for (int i = 0; i < 45; ++i) EXPECT_TRUE(m.tick(hold(kPadX)));
    // The state is published before the set's own tick: one tick behind.
    const float progress = m.loop.mechanisms.mechanisms[0].progress;
    EXPECT_GT(progress, 0.0f);
    EXPECT_EQ(m.loop.objects.crank_states[uid].cranking, 1);
    m.tick(hold(kPadX));
    EXPECT_FLOAT_EQ(m.loop.objects.crank_states[uid].progress, progress);

    // Released: still the crank's progress, no longer cranking.
    m.tick(press(kPadB));
    m.tick();
    EXPECT_EQ(m.loop.objects.crank_states[uid].cranking, 0);
    EXPECT_FLOAT_EQ(m.loop.objects.crank_states[uid].progress, m.loop.mechanisms.mechanisms[0].progress);
}

TEST(LevelLoopMechanisms, ObjectCollidersReachTheWorldMesh) {
    MechLoop m;
    ColModel floor;
    floor.vertices = {{-1, 0, -1}, {1, 0, -1}, {0, 0, 1}};
    ColFace face;
    face.indices[1] = 2;
    face.indices[2] = 1;
    face.plane[1] = 1.0f;
    floor.faces = {face};
    m.loop.objects.colliders = {ObjectCollider{&floor, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 100, 5, 0, 1}}};
    m.loop.update(m.world, kLoopTick);
    ASSERT_EQ(m.loop.mechanisms.object_colliders.size(), 1u);
    const RayHit hit = m.world.collision.ray_cast(Float3{100, 10, 0}, Float3{100, 0, 0});
    ASSERT_TRUE(hit.hit);
    EXPECT_FLOAT_EQ(hit.point[1], 5.0f);
}

TEST(LevelLoopMechanisms, CutsceneMovieWaitsForAPendingOneAndIsTakenOnce) {
    MechLoop m;
    m.loop.pending_movie = "/VID/L02/02A.BIK";
    m.world.position = {60, 0, 0};
    m.tick();
    m.world.position = {70, 0, 0};
    m.tick();
    ASSERT_EQ(m.loop.mechanisms.movie_triggered, 1);
    EXPECT_EQ(m.loop.pending_movie, "/VID/L02/02A.BIK");  // the pending one stays
    EXPECT_EQ(m.loop.mechanisms.pending_movie, kCutsceneMoviePath);
    m.loop.pending_movie.clear();  // the driver starts it
    m.loop.movie_value = 7;
    m.tick();
    EXPECT_EQ(m.loop.pending_movie, kCutsceneMoviePath);
    EXPECT_EQ(m.loop.movie_value, 0);
    EXPECT_TRUE(m.loop.mechanisms.pending_movie.empty());
    m.loop.pending_movie.clear();
    m.world.position = {60, 0, 0};
    m.tick();
    m.world.position = {70, 0, 0};
    m.tick();
    EXPECT_TRUE(m.loop.pending_movie.empty());
}

}  // namespace
}  // namespace pel::test
