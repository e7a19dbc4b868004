// The demo disc's mechanisms, loaded and run through the level loop as the driver does.
#include "authoring/demo_disc.h"
#include "authoring/demo_mechanisms.h"
#include "levels/object_catalog.h"
#include "scene/draw_list.h"
#include "tests/formats/iso_test_util.h"
#include "tests/level_loop/level_loop_fixture.h"

namespace pel::test {
namespace {

// Ticks run at 30 per second, so the loop counts below read as seconds: 30 * 20 is twenty seconds,
// 150 is five.
constexpr float kTick = 1.0f / 30.0f;

// Builds the disc image on the first call and hands out the same bytes afterwards. Each fixture
// writes them to its own temporary file, so the tests share the build cost but no open disc.
const std::vector<std::uint8_t>& demo_image() {
    static const std::vector<std::uint8_t> image = [] {
        const authoring::DemoDisc demo = authoring::build_demo_disc();
        return authoring::write_iso(demo.files, authoring::kDemoVolumeId);
    }();
    return image;
}

// Keep this object where it was built: world.level and the loop both point at disc.level inside
// it. Members are destroyed in reverse order, so the loop and the world go before the disc, and
// the temporary directory goes last.
struct DemoMechanisms {
    TempDir tmp;
    GameDisc disc;
    ActorAssets assets;
    std::vector<NamedImage> textures;
    World world;
    LevelLoop loop;

    // Fatal assertions cannot be used in a constructor, so a failed step is recorded and the
    // following ones still run. When several fail, read the first message.
    explicit DemoMechanisms(const char* level = "/WAD/01.WAD") {
        std::string error;
        EXPECT_TRUE(disc.open(tmp.write("demo.iso", demo_image()), &error)) << error;
        EXPECT_TRUE(disc.load_level(level, &error)) << error;
        // Fills assets with the mechanisms' models, which loop.load below takes as input, so this
        // has to come first.
        EXPECT_TRUE(MechanismSet::load_assets(disc.image, disc.level, assets, textures, &error, &disc.archives))
            << error;
        EXPECT_TRUE(world.reset_and_place_hero(disc.level, error, true)) << error;
        world.level = &disc.level;
        EXPECT_TRUE(loop.load(disc, disc.level, &error, assets)) << error;
    }
    MechanismSet& set() { return loop.mechanisms; }
    // Returns the first mechanism of the kind, or null. The pointer leads into the loop's own
    // list, so a test can keep it across ticks and read the changing state through it.
    const Mechanism* find(MechanismKind kind) {
        for (const Mechanism& m : set().mechanisms)
            if (m.kind == kind) return &m;
        return nullptr;
    }
    // Moves the hero at once and stops him, so speed from an earlier fall or ride does not carry
    // him away from the new point.
    void put(float x, float y, float z) {
        world.position = {x, y, z};
        world.velocity = {0, 0, 0};
    }
    // One driver tick: the gate, the world, then the loop.
    void tick(const PadEdges& e = PadEdges{}) {
        // When the loop keeps the input for itself, the world gets empty edges, so one press
        // cannot both work a mechanism and make the hero act.
        const bool to_world = loop.handle_input(e, world);
        // The world moves the hero before the loop updates, so the mechanisms react to this tick's
        // position.
        world.tick(to_world ? e : PadEdges{}, 0.0f, kTick, false);
        loop.update(world, kTick);
    }
};

TEST(DemoMechanisms, EveryKindIsOnTheDiscWithItsModels) {
    DemoMechanisms d;
    const MechanismSet& set = d.set();
    for (MechanismKind kind : {kMechBoltCrank, kMechCrankLift, kMechPlanetTerminal, kMechWalker})
        EXPECT_NE(d.find(kind), nullptr) << kind;
    EXPECT_EQ(d.find(kMechElevator), nullptr);  // in another level
    ASSERT_EQ(set.ziplines.size(), 1u);
    EXPECT_NE(set.trigger_area_a, 0u);
    EXPECT_NE(set.trigger_area_b, 0u);
    const Mechanism& walker = *d.find(kMechWalker);
    ASSERT_EQ(walker.stops.size(), 12u);
    for (std::uint32_t area : walker.area_ids) EXPECT_NE(find_level_area(d.disc.level, area), nullptr);
    // The action stop waits on a placed object, so its gate uid must belong to an instance of the
    // level.
    EXPECT_NE(find_level_instance(d.disc.level, walker.gate_uids[authoring::kDemoWalkerActionStop]), nullptr);

    // The walker is drawn from skinned meshes with clips, while the lift is rigid and also needs
    // collision faces, because the hero stands on it.
    const MechanismModel* walker_model = set.find_model(walker.model_id);
    ASSERT_NE(walker_model, nullptr);
    EXPECT_FALSE(walker_model->skinned.meshes.empty());
    EXPECT_EQ(walker_model->clips.size(), authoring::kDemoWalkerClips);
    const MechanismModel* lift_model = set.find_model(d.find(kMechCrankLift)->model_id);
    ASSERT_NE(lift_model, nullptr);
    EXPECT_FALSE(lift_model->rigid.meshes.empty());
    EXPECT_FALSE(lift_model->collision.faces.empty());

    // The placements are no level objects.
    ObjectCatalog catalog;
    std::string error;
    ASSERT_TRUE(catalog.load(d.disc.image, d.disc.level, d.textures, &error, &d.disc.archives)) << error;
    d.loop.setup_objects(d.world, catalog);
    // A level object may share a mechanism's uid only if it is inert; otherwise the same placement
    // would be run twice.
    for (const LevelObject& o : d.loop.objects.objects)
        for (const Mechanism& m : set.mechanisms)
            if (o.uid == m.uid) {
                EXPECT_EQ(o.kind, kObjectInert) << std::hex << o.uid;
            }
}

// Turns the demo crank to the end with the wrench held.
void turn_demo_crank(DemoMechanisms& d) {
    // The assertions in this helper return from the helper only; the calling test carries on after
    // a failure.
    const float* c = authoring::kDemoCrank;
    d.put(c[0] + 1.5f, 0.0f, c[2]);
    // The prompt is worked out during a tick, so one idle tick has to pass at the new position
    // before it can be read.
    d.tick();
    ASSERT_EQ(d.set().prompt_text(false), "F  Use bolt crank");
    d.tick(press(kPadX));
    ASSERT_EQ(d.set().crank_in_use, 0);
    // The press starts the crank, and from then on the button is only held. crank_in_use is an
    // index that turns negative when the crank is released; the twenty second limit ends the loop
    // if that does not happen.
    for (int i = 0; i < 30 * 20 && d.set().crank_in_use >= 0; ++i) d.tick(hold(kPadX));
}

TEST(DemoMechanisms, CrankRaisesTheLiftAndTheHeroRidesIt) {
    DemoMechanisms d;
    turn_demo_crank(d);
    const Mechanism& lift = *d.find(kMechCrankLift);
    EXPECT_EQ(lift.done, 1);
    // Element 13 of a matrix is its height, as 12 is x, so the lift must stand exactly one rise
    // above its placement.
    EXPECT_FLOAT_EQ(lift.current[13], authoring::kDemoLift[1] + authoring::kDemoLiftRise);
    // The raised deck is in the world's collision: the hero stands on it.
    const float* l = authoring::kDemoLift;
    // Dropped from 1.5 above the deck, the hero must come to rest 1.0 above it within a second.
    // Without the deck's collision he would fall through.
    d.put(l[0], l[1] + authoring::kDemoLiftRise + 1.5f, l[2]);
    for (int i = 0; i < 30; ++i) d.tick();
    EXPECT_NEAR(d.world.position[1], l[1] + authoring::kDemoLiftRise + 1.0f, 0.05f);
}

TEST(DemoMechanisms, ZiplineAndTerminal) {
    DemoMechanisms d;
    const float* s = authoring::kDemoZiplineStart;
    d.put(s[0], s[1] - 1.5f, s[2]);
    d.tick();
    ASSERT_EQ(d.set().nearest_zipline, 0);
    d.tick(press(kPadA));
    ASSERT_EQ(d.set().zipline_ridden, 0);
    // Rides without input until the index goes back to -1, for ten seconds at most.
    for (int i = 0; i < 30 * 10 && d.set().zipline_ridden >= 0; ++i) d.tick();
    EXPECT_EQ(d.set().zipline_ridden, -1);
    const float* e = authoring::kDemoZiplineEnd;
    EXPECT_LT(std::abs(d.world.position[0] - e[0]), 3.0f);  // let go 2 before the end

    const float* t = authoring::kDemoTerminal;
    d.put(t[0] + 3.0f, 0.0f, t[2]);
    for (int i = 0; i < 40; ++i) d.tick();  // the cooldown passes
    ASSERT_EQ(d.set().prompt_text(true), "Y  Planet select");
    d.tick(press(kPadY));
    EXPECT_EQ(d.loop.panel, kPanelPlanetSelect);
    EXPECT_EQ(d.loop.destinations.at(d.loop.row).path, "/WAD/01.WAD");
}

TEST(DemoMechanisms, WalkerJumpsActsAndRetiresWithTheCutscene) {
    DemoMechanisms d;
    const Mechanism* walker = d.find(kMechWalker);
    // The stops lie one unit apart along x, so stop 11, the last of the twelve, is at the start
    // plus 11.
    auto stop_x = [](std::size_t k) { return authoring::kDemoWalkwayX0 + static_cast<float>(k); };
    // The first stop's gate is the crank: the walker waits there, its area entered, until it is done.
    static_assert(authoring::kDemoWalkerCrankStop == 0);
    d.put(stop_x(0), 0.0f, authoring::kDemoWalkerAreaZ);
    for (int i = 0; i < 60; ++i) d.tick();
    EXPECT_EQ(walker->areas_entered, 1u);
    EXPECT_EQ(walker->stop_index, 0u);
    turn_demo_crank(d);
    EXPECT_EQ(walker->stop_index, 1u);
    // The hero leads the way, one area at a time, standing off the walkway.
    bool jumped = false, acted = false;
    std::size_t sounds = 0;
    // Areas 0 to 10 are enough, since each one sends the walker on to the next stop and the last
    // leads to stop 11.
    for (std::size_t k = 0; k < 11; ++k) {
        d.put(stop_x(k), 0.0f, authoring::kDemoWalkerAreaZ);
        if (k == authoring::kDemoWalkerActionStop) {
            const float* a = authoring::kDemoActionArea;
            d.put(a[0], 0.0f, a[2]);  // the action object's area first, then the stop's
            for (int i = 0; i < 150; ++i) {
                // Cleared before each tick so that no event is counted twice; the action's sound
                // must come exactly once in the 150 ticks.
                d.world.audio_events.clear();
                d.tick();
                acted = acted || walker->anim_state == 2 || walker->anim_state == 0;
                for (const AudioEvent& ev : d.world.audio_events) sounds += ev.sound_id == 0x4681b921u ? 1 : 0;
            }
            d.put(stop_x(k), 0.0f, authoring::kDemoWalkerAreaZ);
        }
        for (int i = 0; i < 90; ++i) {
            d.tick();
            jumped = jumped || walker->anim_state == 10 || walker->anim_state == 11;
        }
    }
    EXPECT_TRUE(acted);
    EXPECT_EQ(sounds, 1u);
    EXPECT_TRUE(jumped);
    EXPECT_EQ(walker->stop_index, 11u);
    EXPECT_NEAR(walker->current[12], stop_x(11), 0.2f);

    // The cutscene: area A, then B; the walker freezes, then retires after the movie.
    const float* a = authoring::kDemoCutsceneAreaA;
    const float* b = authoring::kDemoCutsceneAreaB;
    d.put(a[0], 0.0f, a[2]);
    d.tick();
    d.put(b[0], 0.0f, b[2]);
    d.tick();
    EXPECT_EQ(d.loop.pending_movie, "/VID/L01/01B.BIK");
    EXPECT_TRUE(d.disc.image.find("/VID/L01/01B.BIK") != nullptr);
    // A copy, not a reference: the walker pointer shows live state, and the next tick has to be
    // compared with the old matrix.
    const Mat4 frozen = walker->current;
    d.tick();
    EXPECT_EQ(walker->current, frozen);
    // Drawn until the movie ends, then gone from the list.
    const MechanismModel* model = d.set().find_model(walker->model_id);
    ASSERT_NE(model, nullptr);
    DrawList before, after;
    d.loop.draw(d.assets, 0.5f, before);
    // No movie is played here; the call stands for its end. The second list must then be shorter
    // by one command for each of the walker's meshes.
    d.set().after_movie();
    EXPECT_EQ(walker->done, 1);
    d.loop.draw(d.assets, 0.5f, after);
    EXPECT_EQ(before.commands.size(), after.commands.size() + model->skinned.meshes.size());
}

TEST(DemoMechanisms, ElevatorOfTheOtherLevelTravelsBetweenItsPoints) {
    DemoMechanisms d(authoring::kDemoElevatorLevel);
    const Mechanism* e = d.find(kMechElevator);
    ASSERT_NE(e, nullptr);
    const float* low = authoring::kDemoElevatorLow;
    EXPECT_FLOAT_EQ(e->current[13], low[1]);
    ASSERT_NE(d.set().find_model(e->model_id), nullptr);
    d.put(0, 1, 0);
    const int trip = static_cast<int>(authoring::kDemoElevatorTrip * 30.0f);
    for (int i = 0; i < trip + 1; ++i) d.tick();
    EXPECT_NEAR(e->current[13], low[1] + authoring::kDemoElevatorRise, 1e-3f);
    // The elevator leaves the bottom again at once, so its height after the loop may already be
    // rising. The lowest height seen on the way proves that it got there.
    float lowest = e->current[13];
    for (int i = 0; i < trip + 2; ++i) {
        d.tick();
        lowest = std::min(lowest, e->current[13]);
    }
    EXPECT_NEAR(lowest, low[1], 1e-4f);  // back down, and off again at once (it is not called)
}

}  // namespace
}  // namespace pel::test
