// Levels 4 and 5 of the demo disc, read through the disc image, with their own classes at work.
#include <cmath>

#include "authoring/demo_levels45.h"
#include "input/pad_state.h"
#include "objects/handlers/level45_handlers.h"
#include "objects/handlers/sprout_handlers.h"
#include "tests/objects/object_fixture.h"

namespace {

using namespace pel;
using namespace pel::test;
namespace au = pel::authoring;

// The demo disc written once to a temporary image, removed at exit.
struct DemoImage {
    // Set as the constructor's last step, after the image is written, and read again by the
    // destructor to remove the file.
    std::string path;
    DemoImage() {
        // The random number in the name keeps two test processes running at once from writing and
        // deleting the same file.
        const auto image = std::filesystem::temp_directory_path() /
                           ("pel_levels45_demo_" + std::to_string(std::random_device{}()) + ".iso");
        const std::vector<std::uint8_t> bytes = au::write_iso(au::build_demo_disc().files, au::kDemoVolumeId);
        // The stream is a temporary that ends with this statement, so the bytes are flushed and
        // the file closed before a test opens the image.
        std::ofstream(image, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        path = image.string();
    }
    ~DemoImage() { std::filesystem::remove(path); }
};

// The image is built on the first call and shared by the later ones in the same process. The
// static's destructor deletes it at exit, so a test may open the file but must not change it.
const std::string& demo_image() {
    static const DemoImage image;
    return image.path;
}

// A level loaded from the image with a world and an object world around it, ready for its first
// tick. A test builds its own, so hits, messages and moved objects don't reach the next test; just
// the image file is shared.
struct Level45 {
    GameDisc disc;
    ObjectCatalog catalog;
    std::vector<NamedImage> textures;
    World world;
    ObjectWorld objects;

    explicit Level45(const char* path) {
        std::string error;
        // A constructor can't use the ASSERT macros, which return from the function. A failed load
        // is therefore recorded and the remaining steps still run, so the first reported error is
        // the one to read.
        EXPECT_TRUE(disc.open(demo_image(), &error)) << error;
        EXPECT_TRUE(disc.load_level(path, &error)) << error;
        EXPECT_TRUE(catalog.load(disc.image, disc.level, textures, &error, &disc.archives)) << error;
        EXPECT_TRUE(world.reset_and_place_hero(disc.level, error, false)) << error;  // a fresh World
        // The terrain goes in before the first tick; the triangles of the props are added on top
        // of it by tick().
        world.collision.build_from_terrain(disc.level.world_col);
        world.bind_weapons(&catalog.weapon_tables, catalog.level_number, false);
        objects.populate(disc.level, catalog, {});
    }

    // The n-th object of a class, counted from 0 in list order. The count goes down only on a
    // class match, because && stops before it otherwise: n = 2 passes over two matches and returns
    // the third. Without a match the test fails and the first object is returned, which needs a
    // list that isn't empty.
    LevelObject& nth(const char* cls, std::size_t n = 0) {
        for (LevelObject& o : objects.objects)
            if (o.class_id == hash_name(cls) && n-- == 0) return o;
        ADD_FAILURE() << "no " << cls;
        return objects.objects.front();
    }
    // The first object of the class that is both active and not inert, or null. Unlike nth() it
    // doesn't fail the test, so callers check the result.
    LevelObject* awake(const char* cls) {
        for (LevelObject& o : objects.objects)
            if (o.class_id == hash_name(cls) && o.kind != kObjectInert && o.active) return &o;
        return nullptr;
    }
    // One object tick, its colliders then handed to the world's collision.
    void tick(int n = 1) {
        for (int i = 0; i < n; ++i) {
            // Cleared before each update, so after tick(n) the list holds the events of the last
            // tick alone.
            world.audio_events.clear();
            objects.update(world, kDt);
            // Handed over after the update, so a ray cast made between ticks meets the props where
            // the last tick left them.
            world.collision.add_prop_triangles(objects.colliders);
        }
    }
    // Writes the place directly: velocity and the grounded flag keep their values, and a test that
    // needs them sets them itself.
    void put_hero(Float3 p, float heading = 0.0f) {
        world.position = p;
        world.heading = heading;
    }
    bool has_file(const std::string& path) const { return disc.image.find(path) != nullptr; }
};

Float3 f3(const std::array<float, 3>& a) { return {a[0], a[1], a[2]}; }

// Sends garden sprout i to its soil with the gadget's marker and lets it plant; the plant.
LevelObject* grow_plant(Level45& d, std::size_t i, const char* plant_class) {
    // The index i picks the sprout, its place and its soil alike, so the three must be in the same
    // order. The sprout must still be in the ground, which allows one call for each i in a level.
    LevelObject& sprout = d.nth("Sprout", i);
    EXPECT_EQ(sprout.state, kSproutInGround);
    // The gadget's marker lands 3 ahead of the hero: on the sprout.
    const Float3 s = f3(au::kDemo5Sprouts[i]);
    // Heading 0 faces +z, so standing 3 short of the sprout in z puts the marker on it.
    d.put_hero({s[0], 0, s[2] - 3});
    d.world.aim_sprout(false);
    d.tick();
    // The marker is shown for a single update and then hidden, so the follow order comes from that
    // tick and the next aim starts afresh.
    d.world.sprout_marker_visible = 0;
    EXPECT_EQ(d.objects.follower, sprout.uid);
    d.tick(30);
    // Then on the soil.
    const Float3 o = f3(au::kDemo5Soils[i]);
    d.put_hero({o[0], 0, o[2] - 3});
    d.world.aim_sprout(false);
    d.tick();
    d.world.sprout_marker_visible = 0;
    EXPECT_EQ(sprout.state, kSproutToSoil);
    // The walk and the planting have 300 ticks at most; the check after the loop tells a finished
    // planting from a timeout.
    for (int t = 0; t < 300 && sprout.state != kSproutPlanted; ++t) d.tick();
    EXPECT_EQ(sprout.state, kSproutPlanted);
    // The search goes by class alone, so the uid the sprout stored is compared to prove that this
    // is the plant it grew.
    LevelObject* plant = d.awake(plant_class);
    if (plant) {
        EXPECT_EQ(plant->uid, sprout.words[Sprout::kPlant]);
    }
    // The hero leaves the soil and 40 more ticks pass before the plant is returned. The result may
    // be null, which callers assert on.
    d.put_hero({0, 0, 0});
    d.tick(40);
    return plant;
}

TEST(DemoLevel04, TheStartPutsGorbuAtItsMarkerWithAnOpeningMovieOnTheDisc) {
    Level45 d("/WAD/04.WAD");
    EXPECT_EQ(d.catalog.level_number, 4u);
    ASSERT_NE(d.nth("Level04StartMoby").handler, nullptr);
    ASSERT_NE(d.nth("Level04Crane").handler, nullptr);
    ASSERT_NE(d.nth("GiantGorbuGrowthPad").handler, nullptr);
    EXPECT_EQ(d.nth("Vandrel").class_name, "vandrel");
    // A single tick has to switch the mode, move the hero, set the respawn point and ask for the
    // movie.
    d.tick();
    EXPECT_EQ(d.world.gorbu_mode, 1);
    EXPECT_NEAR(d.world.position[0], au::kDemo4GorbuMarker[0], 1e-5f);
    EXPECT_NEAR(d.world.position[2], au::kDemo4GorbuMarker[2], 1e-5f);
    EXPECT_NEAR(d.world.heading, au::kDemo4GorbuYaw, 1e-5f);
    EXPECT_EQ(d.world.respawn_point, d.world.position);
    EXPECT_EQ(d.objects.movie_request, "/VID/L04/04B.BIK");
    // The request is just a path, so the image is searched for it as well: a misspelt name or a
    // movie left off the disc fails here.
    EXPECT_TRUE(d.has_file(d.objects.movie_request));
}

TEST(DemoLevel04, EachGrowthPadPlaysItsMovieThenAsksForTheTravel) {
    for (const auto& [at, movie] : {std::pair{au::kDemo4ArmedPad, "/VID/L04/04C.BIK"},
                                    std::pair{au::kDemo4MarkedPad, "/VID/L04/04D.BIK"}}) {
        SCOPED_TRACE(movie);
        // A fresh level for each pad, so the travel asked for by the first can't satisfy the check
        // on the second.
        Level45 d("/WAD/04.WAD");
        d.tick();
        // The first tick has already asked for the opening movie. Clearing it means the path found
        // below was set by the pad.
        d.objects.movie_request.clear();
        d.put_hero(f3(at));
        d.tick();
        EXPECT_EQ(d.objects.prompt, "Grow");
        // The button goes down after the prompt is up, and one tick must then yield both the movie
        // and the travel request.
        d.objects.pad_buttons = kPadY;
        d.tick();
        EXPECT_EQ(d.objects.movie_request, movie);
        EXPECT_TRUE(d.has_file(movie));
        EXPECT_EQ(d.objects.travel_request, static_cast<std::int32_t>(au::kDemo4GiantLevel));
    }
}

TEST(DemoLevel04, TheCraneCarriesTheHeroFromTheArenaToTheShip) {
    Level45 d("/WAD/04.WAD");
    d.tick();
    LevelObject& crane = d.nth("Level04Crane");
    ASSERT_EQ(crane.solid, 1);
    const Float3 o = crane.position();
    // The middle of the hook's platform, worked out anew from the crane's current yaw at each
    // call. It lies 27.1 from the crane's axis, 0.069 radians past the yaw: at yaw 0 that is about
    // 1.87 in x and 27.04 in z.
    auto hook = [&] {
        const float yaw = crane.word_f32(Level04Crane::kYaw) + 0.069f;
        return Float3{o[0] + 27.1f * std::sin(yaw), o[1] + au::kDemo4DeckHeight, o[2] + 27.1f * std::cos(yaw)};
    };
    // The hook's platform is under him at the arena end.
    const Float3 h = hook();
    // A short ray from 1 above to 1 below the expected height, so it is the platform that answers
    // and not a floor farther down.
    const RayHit under = d.world.collision.ray_cast({h[0], h[1] + 1, h[2]}, {h[0], h[1] - 1, h[2]});
    ASSERT_TRUE(under.hit);
    EXPECT_NEAR(under.point[1], h[1], 1e-4f);
    d.put_hero(h);
    for (int i = 0; i < 400 && crane.state != Level04Crane::kArrivedShip; ++i) {
        // The world's own tick isn't run here, so the grounded flag is set by hand before each
        // object update.
        d.world.grounded = 1;
        d.tick();
    }
    ASSERT_EQ(crane.state, Level04Crane::kArrivedShip);
    EXPECT_GT(d.world.position[0], 15.0f);  // over at the ship's side
    // The crane has turned, so hook() now gives the platform's new place, and the hero must have
    // been carried there within 0.01.
    EXPECT_LT(std::hypot(d.world.position[0] - hook()[0], d.world.position[2] - hook()[2]), 0.01f);
    // Still over the platform, which turned with the crane.
    const Float3 p = d.world.position;
    const RayHit still = d.world.collision.ray_cast({p[0], p[1] + 1, p[2]}, {p[0], p[1] - 1, p[2]});
    ASSERT_TRUE(still.hit);
    EXPECT_NEAR(still.point[1], p[1], 1e-3f);
}

TEST(DemoLevel05, ThePortalsCarryToTheirPointOrAskForAnotherLevel) {
    Level45 d("/WAD/05.WAD");
    EXPECT_EQ(d.catalog.level_number, 5u);
    d.tick();
    EXPECT_EQ(d.nth("Lvl05Portal", 2).active, 0);  // the level changer waits hidden
    const Float3 pp = f3(au::kDemo5PointPortal);
    d.put_hero({pp[0], pp[1] - 0.5f, pp[2] - 0.5f});
    d.tick(62);
    EXPECT_NEAR(d.world.position[0], au::kDemo5PortalExit[0], 1e-4f);
    EXPECT_NEAR(d.world.position[2], au::kDemo5PortalExit[2], 1e-4f);
    // One teleport in 62 ticks: arriving at the exit doesn't send him off again.
    EXPECT_EQ(d.objects.teleports, 1u);
    const Float3 lp = f3(au::kDemo5LevelPortal);
    d.put_hero({lp[0], lp[1] - 0.5f, lp[2] - 0.5f});
    d.tick(32);
    EXPECT_EQ(d.objects.travel_request, kPortalNoTargetDestination);
    // The point portal switched its hookshot point off after 5 s near it.
    d.objects.travel_request = 0;
    d.put_hero({pp[0] + 3, 0, pp[2]});
    d.tick(155);
    EXPECT_EQ(d.nth("Hookshot").words[kWordHookshotOff], 1u);
}

TEST(DemoLevel05, TheGardenGivesTheGadgetAndEachSproutGrowsItsPlant) {
    Level45 d("/WAD/05.WAD");
    d.tick();
    EXPECT_EQ(d.world.weapon_owned[kGadgetSlot], 0);
    d.put_hero(f3(au::kDemo5Pickup));
    d.tick();
    EXPECT_EQ(d.world.weapon_owned[kGadgetSlot], 1);
    EXPECT_EQ(d.objects.message, "You have acquired the Zeduze-D-Idozu!");
    d.tick(30);
    const char* plants[3] = {"LadderSprout", "CannonSprout", "ExplodeSprout"};
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(plants[i]);
        LevelObject* plant = grow_plant(d, i, plants[i]);
        // Stops the test on a null plant, which the next line and the later steps would
        // dereference.
        ASSERT_NE(plant, nullptr);
        EXPECT_EQ(plant->solid, 1);
    }
    // The ladder's lowest rung holds a hero standing on it, the ones above let him through.
    LevelObject* ladder = d.awake("LadderSprout");
    const Float3 l = ladder->position();
    const Float3 rung{l[0], l[1] - 2.0f, l[2] - 0.4f};
    d.put_hero(rung);
    // The tick runs with the hero at the rung's height, since which rungs are solid depends on
    // where he stands.
    d.tick();
    const RayHit down = d.world.collision.ray_cast({rung[0], rung[1] + 0.1f, rung[2]}, {rung[0], rung[1] - 0.5f, rung[2]});
    ASSERT_TRUE(down.hit);
    EXPECT_NEAR(down.point[1], rung[1], 1e-4f);
    // The rungs are 1 apart, so a ray from 0.2 to 2.5 above the lowest would cross the two higher
    // ones if they were solid.
    EXPECT_FALSE(d.world.collision.ray_cast({rung[0], rung[1] + 0.2f, rung[2]}, {rung[0], rung[1] + 2.5f, rung[2]}).hit);

    // The cannon tosses with its soil's speeds.
    LevelObject* cannon = d.awake("CannonSprout");
    d.put_hero({cannon->matrix[12], 0, cannon->matrix[14] - 1.5f});
    // A hit put straight into the world's list takes the place of a wrench swing; the next object
    // update reads it.
    d.world.object_hits.push_back({cannon->uid, kHitWrenchCombo, 1.0f, {}});
    d.tick(26);
    EXPECT_EQ(d.world.launched, 1);
    EXPECT_NEAR(d.world.velocity[1], au::kDemo5ThrowY, 1e-4f);
    EXPECT_NEAR(d.world.velocity[2], au::kDemo5ThrowXZ, 1e-4f);

    // The bush throws toward its soil's target, and the berry bursts.
    LevelObject* bush = d.awake("ExplodeSprout");
    d.put_hero({0, 0, 0});
    d.world.object_hits.push_back({bush->uid, kHitWrenchCombo, 1.0f, {}});
    d.tick();
    LevelObject* berry = d.awake("ExplodeBerry");
    ASSERT_NE(berry, nullptr);
    const Float3 b = berry->position();
    const float vx = berry->word_f32(ExplodeBerry::kVelocity), vz = berry->word_f32(ExplodeBerry::kVelocity + 2);
    // The berry has already flown one tick when it is found. Taking one step of its velocity off
    // its position gives the point it was thrown from, and the angle to the target is measured
    // there.
    EXPECT_NEAR(std::atan2(vx, vz),
                std::atan2(au::kDemo5BerryTarget[0] - (b[0] - vx * kDt), au::kDemo5BerryTarget[2] - (b[2] - vz * kDt)),
                0.01f);
    const std::uint32_t explosions = d.objects.explosions;
    for (int t = 0; t < 200 && berry->kind != kObjectInert; ++t) d.tick();
    EXPECT_EQ(d.objects.explosions, explosions + 1);
}

// A berry bursts on a live enemy in its path; a dormant one is no target, and the berry flies on.
TEST(DemoLevel05, ABerryBurstsOnlyOnALiveEnemyInItsPath) {
    // One case: whether an enemy is placed, its inactive flag, and whether the berry should burst
    // on it.
    struct Row { const char* what; bool enemy; std::uint8_t inactive; bool bursts; };
    for (const Row& r : {Row{"active enemy", true, 0, true}, Row{"inactive enemy", true, 1, false},
                         Row{"no enemy", false, 0, false}}) {
        SCOPED_TRACE(r.what);
        Level45 d("/WAD/05.WAD");
        d.tick(30);
        LevelObject* bush = grow_plant(d, 2, "ExplodeSprout");
        ASSERT_NE(bush, nullptr);
        d.world.object_hits.push_back({bush->uid, kHitWrenchCombo, 1.0f, {}});
        d.tick();
        LevelObject* berry = d.awake("ExplodeBerry");
        ASSERT_NE(berry, nullptr);
        // The berry has flown once in the tick that threw it, so the prediction below starts with
        // tick 2.
        ASSERT_EQ(berry->words[ExplodeBerry::kTicks], 1u);
        // Where the berry will be on its sixth tick of flight.
        Float3 at = berry->position();
        Float3 v{berry->word_f32(ExplodeBerry::kVelocity), berry->word_f32(ExplodeBerry::kVelocity + 1),
                 berry->word_f32(ExplodeBerry::kVelocity + 2)};
        for (int t = 2; t <= 6; ++t) {
            // Gravity is taken off the speed before the position moves. The prediction must keep
            // this order, or its height drifts from the berry's with each step.
            v[1] -= kDt * 25.000002f;
            for (int k = 0; k < 3; ++k) at[k] += v[k] * kDt;
        }
        if (r.enemy) {
            Enemy e;
            e.health = 10.0f;
            e.position = {at[0], at[1] - 0.6f, at[2]};
            e.inactive = r.inactive;
            d.world.enemies.push_back(e);
        }
        const std::uint32_t explosions = d.objects.explosions;
        // Five ticks take the berry's count from 1 to 6, the step the enemy's place was computed
        // for.
        d.tick(5);
        EXPECT_EQ(d.objects.explosions, explosions + (r.bursts ? 1u : 0u));
        EXPECT_EQ(berry->kind == kObjectInert, r.bursts);
        if (!r.bursts) {
            EXPECT_EQ(berry->words[ExplodeBerry::kTicks], 6u);
            EXPECT_LT(std::hypot(berry->matrix[12] - at[0], berry->matrix[14] - at[2]), 1e-3f);  // at the enemy's place, still flying
        }
        if (r.enemy && r.inactive) {
            EXPECT_EQ(d.world.enemies[0].health, 10.0f);
        }
    }
}

// The hero stands a hair above the floor, and the marker's ground hit can land a hair
// below it: each soil's bound still holds the marker.
TEST(DemoLevel05, ASoilSprayedFromTheFloorTakesTheMarker) {
    Level45 d("/WAD/05.WAD");
    d.tick();
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const Float3 o = f3(au::kDemo5Soils[i]);
        // Heading 0 again, with the marker 3 ahead in z on the soil. The height of 0.001 is the
        // point of the test, so it isn't rounded to 0.
        d.put_hero({o[0], 0.001f, o[2] - 3});
        d.world.aim_sprout(false);
        d.tick();
        d.world.sprout_marker_visible = 0;
        EXPECT_EQ(d.nth("Electrosoil", i).state, 2);
    }
}

TEST(DemoLevel05, TheHeroClimbsTheGrownLadderRungByRung) {
    Level45 d("/WAD/05.WAD");
    // This test runs the world's own tick for the hero's jumps, so the world is pointed at the
    // loaded level first.
    d.world.level = &d.disc.level;
    d.tick(30);
    LevelObject* ladder = grow_plant(d, 0, "LadderSprout");
    ASSERT_NE(ladder, nullptr);
    const Float3 l = ladder->position();
    // Under the rungs, in the middle of the footprint.
    d.world.teleport_hero({l[0], 0.0f, l[2] - 0.4f});
    float highest = 0.0f;
    for (int jump = 0; jump < 3; ++jump) {
        PadEdges press;
        // The button is set both as held and as newly pressed, for one tick; the ticks after it
        // pass an empty pad, so a single jump is made.
        press.pad.buttons = press.pressed = kPadA;
        d.world.tick(press, 0.0f, kDt, true);
        d.tick();
        for (int t = 0; t < 60; ++t) {
            d.world.tick(PadEdges{}, 0.0f, kDt, true);
            // The objects are updated after each hero step, so the rungs' colliders follow his
            // height while he rises and falls.
            d.tick();
            if (d.world.grounded) break;
        }
        ASSERT_EQ(d.world.grounded, 1) << jump;
        highest = d.world.position[1];
        // With rungs 1 apart, the three jumps end at 2 below, 1 below and level with the plant's
        // origin.
        EXPECT_NEAR(highest, l[1] - 2.0f + static_cast<float>(jump), 0.05f) << jump;
    }
    EXPECT_NEAR(highest, l[1], 0.05f);  // on the top rung
}

}  // namespace
