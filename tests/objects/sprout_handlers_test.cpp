/*
 * Plays the life of a sprout tick by tick: spray brings it out of the ground, it follows the hero,
 * walks to a sprayed soil and wakes a dormant plant there, and it lies buried again once that
 * plant is gone. Garden builds the level for this, and its raise and plant_at_soil bring a test to
 * the stage it needs. Placements may be added or changed until populate is called; after that the
 * tests steer through the hero, the spray marker and queued hits, each taking effect at the next
 * tick. The remaining tests cover the plants' own behaviour, the gadget pickup and the ground
 * movement.
 */
#include <cmath>

#include "objects/handlers/sprout_handlers.h"
#include "tests/objects/synthetic_level.h"

namespace {

using namespace pel;
using namespace pel::test;

using Props = std::vector<SyntheticLevel::Value>;

// The position in this list is the clip index that tests compare with: DEATH is 0 and BURY_TO_ is
// 10. The numbers are lengths in seconds, so a new entry belongs at the end and a changed length
// shifts tick counts.
std::vector<std::pair<std::string, float>> sprout_clips() {
    return {{"DEATH", 0.5f}, {"IDLE", 1.0f},  {"IDlE_EXT", 0.5f}, {"IDlE_EX2", 0.5f},
            {"GROUND", 1.0f}, {"GROUND_T", 0.5f}, {"PLANT1", 0.5f}, {"PLANT2", 0.5f},
            {"RUN", 0.6f},   {"WALK", 0.8f},  {"BURY_TO_", 0.3f}};
}

// At 30 ticks a second GROW lasts 30 ticks, which is why tests wait 35 or 40 before they treat a
// plant as grown. WITHER takes 15 and TOSS 36.
std::vector<std::pair<std::string, float>> plant_clips() {
    return {{"GROW", 1.0f},  {"IDLE", 1.0f},  {"DIE", 0.5f},      {"TOSS", 1.2f},
            {"HIT_L", 0.4f}, {"HIT_R", 0.4f}, {"GROW_BER", 0.5f}, {"WITHER", 0.5f}};
}

// Leaves the height out, so a sprout on the floor and a hero above it compare by their ground
// positions alone.
float flat_distance(const Float3& a, const Float3& b) { return std::hypot(a[0] - b[0], a[2] - b[2]); }

// Three walkable rungs 1 apart, 1.5 wide, in the ladder's model space.
ColModel rung_model() {
    // Each rung is a quad of four vertices and two triangles, so a ladder cut at the hero's height
    // has two faces for each rung that is kept.
    ColModel m;
    for (int r = 1; r <= 3; ++r) {
        const float y = static_cast<float>(r);
        // Taken before the rung's vertices are added: 0, 4 and 8 for the three rungs.
        const auto base = static_cast<std::uint16_t>(m.vertices.size());
        m.vertices.push_back({-0.75f, y, -0.4f});
        m.vertices.push_back({0.75f, y, -0.4f});
        m.vertices.push_back({0.75f, y, 0.4f});
        m.vertices.push_back({-0.75f, y, 0.4f});
        for (int t = 0; t < 2; ++t) {
            ColFace f;
            f.indices[0] = base;
            // The triangles are (0, 2, 1) and (0, 3, 2) from the base. This winding turns both
            // normals upward, in agreement with the plane set below; a top-only collider keeps
            // upward faces only.
            f.indices[1] = static_cast<std::uint16_t>(base + (t == 0 ? 2 : 3));
            f.indices[2] = static_cast<std::uint16_t>(base + (t == 0 ? 1 : 2));
            f.plane[1] = 1.0f;
            m.faces.push_back(f);
        }
    }
    return m;
}

// A garden: one sprout of the given plant, a soil in the sprout's target area
// and one dormant template of each plant (and a berry).
struct Garden : SyntheticLevel {
    std::int32_t sprout_model, plant_model;
    std::uint32_t sprout, soil, soil_bound, target_area;
    Float3 soil_at{0, 0, 10};

    // Leaves the level unpopulated, so that a test can still add areas, soils, paths and a second
    // sprout. Without templates there is nothing for the sprout to wake when it plants.
    explicit Garden(const char* plant = "LadderSprout", bool with_templates = true, Props sprout_props = {})
        : SyntheticLevel(1) {
        add_floor();
        // The number is how many values a property holds; target has two, addressed as target[0]
        // and target[1].
        declare("Sprout", {{"path", 1}, {"endPathSoil", 1}, {"followArea", 1}, {"setTargetArea", 1}});
        declare("Electrosoil", {{"bound", 1}, {"throwSpeedXZ", 1}, {"throwSpeedY", 1}, {"target", 2}, {"angle", 1}});
        sprout_model = add_model(sprout_clips());
        // The top of the box, at 2, sets the height from which the cannon throws the hero.
        plant_model = add_model(plant_clips(), {-0.5f, 0, -0.5f}, {0.5f, 2, 0.5f});
        // Wide enough for the soil at (0, 0, 10) and for a second one at (6, 0, 10), but not for
        // one at x 60.
        target_area = add_area({0, 0, 5}, {20, 5, 20});
        soil_bound = add_area(soil_at, {1, 1, 1});
        sprout_props.push_back({"setTargetArea", target_area});
        // The sprout has to be placed first and the soil second, because tests reach them as
        // placements.front() and placements[1]. The hash names the class of plant this sprout
        // turns into.
        sprout = place_at("Sprout", {1, 0, 0}, sprout_props, sprout_model, hash_name(plant));
        // The cannon reads the two speeds and the bush the angle in degrees. Properties are plain
        // 32-bit words, so floats go in as their bit patterns.
        soil = place_at("Electrosoil", soil_at,
                        {{"bound", soil_bound}, {"throwSpeedXZ", f32(8)}, {"throwSpeedY", f32(12)}, {"angle", f32(30)}});
        if (with_templates) {
            // Standing at the origin makes these objects inert templates, which planting or
            // throwing wakes. The ladder alone brings its own collision, the rungs.
            place("LadderSprout", at({0, 0, 0}), {}, plant_model, 0, add_collider(rung_model()));
            place_at("CannonSprout", {0, 0, 0}, {}, plant_model);
            place_at("ExplodeSprout", {0, 0, 0}, {}, plant_model);
            place_at("ExplodeBerry", {0, 0, 0}, {}, -1);
        }
    }

    LevelObject& s() { return object(sprout); }
    // Runs until the sprout is in the state (at most n ticks); false when it never gets there.
    bool run_until(std::uint8_t state, int n = 300) {
        // The state is looked at before each tick, so no time passes if it already holds, and the
        // check after the loop covers the last tick. 300 ticks are 10 seconds.
        for (int i = 0; i < n; ++i) {
            if (s().state == state) return true;
            tick();
        }
        return s().state == state;
    }
    // Raises the sprout with a spray beside it, the hero 2 away.
    void raise() {
        // A failed ASSERT in here leaves this helper alone, not the test that called it.
        put_hero({1, 0, -2});
        ASSERT_TRUE(run_until(kSproutInGround));
        spray({1, 0, -1});
        tick();
        // The marker has to go, or the sprout would count as sprayed again as soon as it stands
        // idle.
        stop_spraying();
        ASSERT_EQ(s().state, kSproutEmerging);
    }
    LevelObject* awake(const char* cls) {
        // Passes over templates, which are active but inert, and returns the first awake object of
        // the class.
        for (LevelObject& o : objects.objects)
            if (o.class_id == hash_name(cls) && o.kind != kObjectInert && o.active) return &o;
        return nullptr;
    }
    // Sends the follower to the soil and lets it plant.
    LevelObject* plant_at_soil() {
        raise();
        spray(soil_at);
        tick();
        stop_spraying();
        // EXPECT and not ASSERT, since ASSERT cannot be used in a function that returns a value.
        // Callers check the pointer instead.
        EXPECT_EQ(s().state, kSproutToSoil);
        EXPECT_TRUE(run_until(kSproutPlanted));
        return objects.find_object(s().words[Sprout::kPlant]);
    }
};

TEST(Sprout, SprayedItComesUpAndFollowsWalkingOrRunningByDistance) {
    Garden g;
    g.populate();
    g.put_hero({1, 0, -2});
    g.tick();
    EXPECT_EQ(g.s().state, kSproutBuried);
    EXPECT_EQ(g.s().clip, 10);  // "BURY_TO_"
    ASSERT_TRUE(g.run_until(kSproutInGround));
    EXPECT_EQ(g.s().loop, 1);
    // A marker too high or too far leaves it in the ground.
    g.spray({1, 1, -1});
    g.tick();
    g.spray({1, 0, 3.5f});
    g.tick();
    EXPECT_EQ(g.s().state, kSproutInGround);
    // On the ground and 1 away, which is near enough where 3.5 was not.
    g.spray({1, 0, -1});
    g.tick();
    g.stop_spraying();
    EXPECT_EQ(g.s().state, kSproutEmerging);
    EXPECT_EQ(g.objects.follower, g.sprout);
    // It faces the hero while it comes up, then rests beside him.
    g.tick();
    // Headings are atan2(x, z), with 0 along +z. The hero stands 2 behind the sprout on z, so the
    // heading is pi.
    EXPECT_NEAR(g.s().word_f32(Sprout::kHeading), std::atan2(0.0f, -2.0f), 1e-5f);
    ASSERT_TRUE(g.run_until(kSproutIdle));

    // From 3 on it walks, from 5 on it runs, and it stops once within 3.
    struct Case {
        Float3 hero;
        std::uint8_t first;
    };
    // The second case starts where the first one stopped. The sprout is then over 12 from the hero
    // and has to run before it walks.
    for (const Case& c : {Case{{1, 0, -4}, kSproutWalking}, Case{{1, 0, -14}, kSproutRunning}}) {
        g.put_hero(c.hero);
        g.tick();
        EXPECT_EQ(g.s().state, c.first);
        if (c.first == kSproutRunning) {
            ASSERT_TRUE(g.run_until(kSproutWalking));
            EXPECT_LT(flat_distance(g.s().position(), c.hero), 5.0f);
        }
        ASSERT_TRUE(g.run_until(kSproutIdle));
        const float d = flat_distance(g.s().position(), c.hero);
        EXPECT_LT(d, 3.0f);
        // It stops after the first step that ends within 3, so the rest distance falls short of 3
        // by less than one walking step.
        EXPECT_GT(d, 2.7f);
        EXPECT_NEAR(g.s().position()[1], 0.0f, 1e-5f);  // kept on the floor
    }
    // Reaching the hero: it rests 30 ticks before it walks again.
    const Float3 p = g.s().position();
    // 3.5 away is inside the walking range of 3 to 5.
    g.put_hero({p[0], 0, p[2] - 3.5f});
    g.tick();
    ASSERT_EQ(g.s().state, kSproutWalking);
    // Stepping up to 1 away ends the walk through arrival, and this is what starts the rest
    // counter at 0.
    g.put_hero({p[0], 0, g.s().position()[2] - 1.0f});
    g.tick();
    EXPECT_EQ(g.s().state, kSproutIdle);
    EXPECT_EQ(g.s().words[Sprout::kTicks], 0u);
    // The hero is far enough off for a walk at once, so each idle tick counted below is due to the
    // rest.
    g.put_hero({p[0], 0, g.s().position()[2] - 4.0f});
    int rested = 0;
    while (g.s().state == kSproutIdle && rested < 100) {
        g.tick();
        ++rested;
    }
    EXPECT_EQ(rested, 30);
    EXPECT_EQ(g.s().state, kSproutWalking);
}

TEST(Sprout, ASecondSproutDismissesTheFollowerUnlessItIsGoingToSoil) {
    for (bool first_going : {false, true}) {
        SCOPED_TRACE(first_going);
        Garden g;
        // Added after the garden's own placements, so the first sprout stays at the front of the
        // list.
        const std::uint32_t second = g.place_at("Sprout", {20, 0, 0}, {}, g.sprout_model, hash_name("LadderSprout"));
        g.populate();
        g.raise();
        ASSERT_TRUE(g.run_until(kSproutIdle));
        if (first_going) {
            g.spray(g.soil_at);
            g.tick();
            ASSERT_EQ(g.s().state, kSproutToSoil);
        }
        g.put_hero({20, 0, -2});
        g.spray({20, 0, -1});
        g.tick();
        g.stop_spraying();
        // There is one follower at a time, held as a uid; raising the second sprout replaces the
        // first in either case.
        EXPECT_EQ(g.objects.follower, second);
        EXPECT_EQ(g.object(second).state, kSproutEmerging);
        if (first_going) {
            EXPECT_EQ(g.s().state, kSproutToSoil);
            // A sprout on its way to soil keeps going, so the checks of the dismissal do not apply
            // to it.
            continue;
        }
        EXPECT_EQ(g.s().state, kSproutDismissed);
        EXPECT_EQ(g.s().clip, 0);  // "DEATH"
        ASSERT_TRUE(g.run_until(kSproutInGround));
        EXPECT_EQ(g.s().matrix, g.s().spawn_matrix);
    }
}

TEST(Sprout, SprayedWhileIdleItSideStepsForTwelveTicksEachTime) {
    Garden g;
    g.populate();
    g.raise();
    ASSERT_TRUE(g.run_until(kSproutIdle));
    // The second round shows that the tick count starts afresh and is not carried over from the
    // first.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        const Float3 p = g.s().position();
        g.spray(p);
        g.tick();
        ASSERT_EQ(g.s().state, kSproutSprayed);
        int ticks = 1;
        while (g.s().state == kSproutSprayed && ticks < 40) {
            // The marker is moved along with the sprout, which would otherwise step out of the
            // spray.
            g.spray(g.s().position());
            g.tick();
            ++ticks;
        }
        EXPECT_EQ(ticks, 14);  // the entry tick, 12 counted ticks, then the 13th ends it
        EXPECT_EQ(g.s().state, kSproutIdle);
        // It moved round the hero, keeping its distance to him about the same.
        EXPECT_GT(flat_distance(g.s().position(), p), 0.5f);
        g.stop_spraying();
        g.tick(5);
    }
}

TEST(Sprout, SprayedSoilSendsTheFollowerToPlantTheRightPlant) {
    struct Case {
        const char* plant;
        Float3 expected;  // the plant's position
    };
    // The soil faces +z. The ladder is set 3 up and 1.25 back from the soil, while the other two
    // plants stand on it.
    const Case cases[] = {
        {"LadderSprout", {0, 3, 10 - 1.25f}},
        {"CannonSprout", {0, 0, 10}},
        {"ExplodeSprout", {0, 0, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.plant);
        Garden g(c.plant);
        g.populate();
        LevelObject* plant = g.plant_at_soil();
        ASSERT_NE(plant, nullptr);
        EXPECT_EQ(plant->class_id, hash_name(c.plant));
        EXPECT_EQ(plant->link, g.soil);
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(plant->position()[k], c.expected[k], 1e-5f);
        EXPECT_EQ(g.s().visible, 0);
        // Planting frees the follower's place, so 0 means nobody follows.
        EXPECT_EQ(g.objects.follower, 0u);
        // The soil is marked occupied while a sprout is on its way to it, and the mark is cleared
        // by planting, by failing to plant and by a change of target.
        EXPECT_EQ(g.object(g.soil).words[Electrosoil::kOccupied], 0u);
        EXPECT_EQ(plant->words[kPlantHealthWord], SyntheticLevel::f32(15.0f));
        // The planted sprout waits until its plant is gone, then lies buried again.
        g.tick(20);
        EXPECT_EQ(g.s().state, kSproutPlanted);
        // The sprout has no timer here: it watches its plant and goes back to its own place on the
        // tick after the plant is gone.
        g.objects.deactivate(*plant);
        g.tick();
        EXPECT_EQ(g.s().state, kSproutBuried);
        EXPECT_EQ(g.s().matrix, g.s().spawn_matrix);
        EXPECT_EQ(g.s().words[Sprout::kTargetSoil], 0u);
    }
}

TEST(Sprout, SoilOutsideItsTargetAreaOrAlreadyTargetedChangesNothing) {
    Garden g;
    const std::uint32_t far_bound = g.add_area({60, 0, 0}, {1, 1, 1});
    const std::uint32_t far_soil = g.place_at("Electrosoil", {60, 0, 0}, {{"bound", far_bound}});
    g.populate();
    g.raise();
    g.spray({60, 0, 0});
    g.tick();
    EXPECT_NE(g.s().state, kSproutToSoil);
    EXPECT_EQ(g.object(far_soil).words[Electrosoil::kOccupied], 0u);
    EXPECT_EQ(g.object(far_soil).state, 2);  // sprayed all the same
    g.spray(g.soil_at);
    g.tick();
    ASSERT_EQ(g.s().state, kSproutToSoil);
    g.tick(5);
    // Taken just before the soil is sprayed again, so a sprout that paused or began anew would
    // show as too short a step.
    const Float3 p = g.s().position();
    g.spray(g.soil_at);
    g.tick();
    EXPECT_EQ(g.s().state, kSproutToSoil);
    EXPECT_GT(flat_distance(g.s().position(), p), 0.1f);  // still walking on
}

TEST(Sprout, ChangingTargetReleasesTheFirstSoilAndClaimsTheNew) {
    Garden g;
    // Inside the sprout's target area, as the soil must be for the sprout to take it.
    const Float3 second_at{6, 0, 10};
    const std::uint32_t bound2 = g.add_area(second_at, {1, 1, 1});
    const std::uint32_t soil2 = g.place_at("Electrosoil", second_at, {{"bound", bound2}});
    g.populate();
    g.raise();
    g.spray(g.soil_at);
    g.tick();
    ASSERT_EQ(g.s().state, kSproutToSoil);
    EXPECT_EQ(g.object(g.soil).words[Electrosoil::kOccupied], 1u);
    g.spray(second_at);
    g.tick();
    g.stop_spraying();
    EXPECT_EQ(g.s().words[Sprout::kTargetSoil], soil2);
    EXPECT_EQ(g.object(g.soil).words[Electrosoil::kOccupied], 0u);
    EXPECT_EQ(g.object(soil2).words[Electrosoil::kOccupied], 1u);
    ASSERT_TRUE(g.run_until(kSproutPlanted));
    // Follows the links from sprout to plant to soil, which proves that the plant grew on the
    // second soil.
    EXPECT_EQ(g.object(g.object(g.s().words[Sprout::kPlant]).link).uid, soil2);
}

TEST(Sprout, WithoutADormantPlantPlantingFailsAndTheSproutGoesBackBuried) {
    Garden g("LadderSprout", false);
    g.populate();
    g.raise();
    g.spray(g.soil_at);
    g.tick();
    g.stop_spraying();
    // The sprout finds out at the planting itself: it walks to the soil as usual, and waking a
    // plant then gives nothing.
    ASSERT_TRUE(g.run_until(kSproutPlanting));
    ASSERT_TRUE(g.run_until(kSproutBuried));
    EXPECT_EQ(g.s().matrix, g.s().spawn_matrix);
    EXPECT_EQ(g.s().visible, 1);
    // All that tied it to the attempt is cleared, so that it can be raised again and the soil
    // claimed again.
    EXPECT_EQ(g.s().words[Sprout::kPlant], 0u);
    EXPECT_EQ(g.s().words[Sprout::kTargetSoil], 0u);
    EXPECT_EQ(g.objects.follower, 0u);
    EXPECT_EQ(g.object(g.soil).words[Electrosoil::kOccupied], 0u);
}

TEST(Sprout, APathSproutWalksItsPathThenTakesItsEndSoil) {
    Garden g("CannonSprout");
    const std::uint32_t path = g.add_path({{2, 0, 0}, {2, 0, 4}});
    // The front placement is the garden's sprout. This has to happen before populate, which turns
    // placements into objects.
    g.placements.front().values.push_back({"path", path});
    g.placements.front().values.push_back({"endPathSoil", g.soil});
    g.populate();
    g.raise();
    ASSERT_TRUE(g.run_until(kSproutOnPath));
    ASSERT_TRUE(g.run_until(kSproutToSoil));
    // The index has run past the last of the two points, and that sends the sprout to its end soil
    // without any spray on it.
    EXPECT_EQ(g.s().words[Sprout::kPathIndex], 2u);
    EXPECT_EQ(g.s().words[Sprout::kTargetSoil], g.soil);
    ASSERT_TRUE(g.run_until(kSproutPlanted));
    EXPECT_NE(g.awake("CannonSprout"), nullptr);
}

TEST(LadderSprout, AfterElevenTicksItIsSolidAndPushesTheHeroOffItsFootprint) {
    for (float side : {0.3f, -0.3f}) {
        SCOPED_TRACE(side);
        Garden g;
        g.populate();
        LevelObject* ladder = g.plant_at_soil();
        ASSERT_NE(ladder, nullptr);
        EXPECT_EQ(ladder->top_only_collider, 1);
        // The footprint's centre lies 0.4 behind the ladder; the hero stands inside it.
        const Float3 c{ladder->matrix[12], 0, ladder->matrix[14] - 0.4f};
        // Starts the growth over with the hero already in the way: state, tick count, solidity and
        // clip time all have to go back together.
        ladder->state = 0;
        ladder->set_word_f32(LadderSprout::kGrowTicks, 0.0f);
        ladder->solid = 0;
        ladder->clip_time = 0.0f;
        g.put_hero({c[0] + 1.0f, 0, c[2] + side});
        int ticks = 0;
        // Solidity is what ends the count; the limit of 30 keeps a ladder that never turns solid
        // from hanging the test.
        while (!ladder->solid && ticks < 30) {
            g.tick();
            ++ticks;
        }
        EXPECT_EQ(ticks, 11);
        // The hero leaves by the nearer side along z: from 0.3 off the centre he is put at 0.75,
        // from -0.3 at -0.75. His place along x is untouched.
        EXPECT_NEAR(g.world.position[2] - c[2], side > 0 ? 0.75f : -0.75f, 1e-4f);
        EXPECT_NEAR(g.world.position[0], c[0] + 1.0f, 1e-5f);
    }
}

TEST(LadderSprout, ItsRungsBelowTheHeroCarryHimUpward) {
    Garden g;
    g.populate();
    LevelObject* ladder = g.plant_at_soil();
    ASSERT_NE(ladder, nullptr);
    g.tick(40);
    ASSERT_EQ(ladder->solid, 1);
    const float base = ladder->matrix[13];
    const Float3 across{ladder->matrix[12], 0, ladder->matrix[14]};
    // Standing on each rung in turn: the rungs at or below his feet hold him, those above let him through.
    for (int rung = 1; rung <= 3; ++rung) {
        SCOPED_TRACE(rung);
        const float y = base + static_cast<float>(rung);
        // The tick after this rebuilds the colliders for the hero's new height, so he has to be
        // placed first.
        g.put_hero({across[0], y, across[2]});
        g.tick();
        ASSERT_EQ(g.objects.colliders.size(), 1u);
        // Two triangles for each rung at or below his feet: 2, 4, then 6.
        EXPECT_EQ(g.objects.colliders[0].model->faces.size(), static_cast<std::size_t>(2 * rung));
        g.world.collision.add_prop_triangles(g.objects.colliders);
        const RayHit down = g.world.collision.ray_cast({across[0], y + 0.05f, across[2]}, {across[0], y - 0.5f, across[2]});
        EXPECT_TRUE(down.hit);
        EXPECT_NEAR(down.point[1], y, 1e-4f);
        // The ray spans the place of the next rung, 1 above. It meets nothing because that rung
        // was cut out of the collider.
        const RayHit up = g.world.collision.ray_cast({across[0], y + 0.2f, across[2]}, {across[0], y + 1.2f, across[2]});
        EXPECT_FALSE(up.hit);
    }
}

TEST(CannonSprout, AWrenchBlowTossesTheHeroWithTheSoilsSpeeds) {
    Garden g("CannonSprout");
    g.populate();
    LevelObject* cannon = g.plant_at_soil();
    ASSERT_NE(cannon, nullptr);
    EXPECT_EQ(cannon->solid, 1);
    EXPECT_EQ(cannon->targetable, 1);
    // Past the 30 ticks of GROW, so that the blow meets a grown cannon.
    g.tick(35);
    ASSERT_EQ(cannon->state, 1);
    // 1.5 in front of the cannon, which is within its reach; 5 away is not.
    g.put_hero({0, 0, 8.5f});
    g.world.health = 5;
    // A blaster bolt does nothing; the wrench starts the toss.
    g.world.object_hits.push_back({cannon->uid, kHitBlaster, 1.0f, {}});
    g.tick();
    EXPECT_EQ(cannon->state, 1);
    g.world.object_hits.push_back({cannon->uid, kHitWrenchCombo, 1.0f, {}});
    g.tick();
    ASSERT_EQ(cannon->state, 2);
    int ticks = 0;
    while (!g.world.launched && ticks < 60) {
        g.tick();
        ++ticks;
    }
    EXPECT_EQ(ticks, 25);  // 0.83 s run down from the tick after the blow
    EXPECT_TRUE(g.heard(kSoundSproutToss));
    EXPECT_NEAR(g.world.velocity[0], 0.0f, 1e-5f);
    // 12 up and 8 along +z are the soil's throwSpeedY and throwSpeedXZ, thrown the way the soil
    // faces.
    EXPECT_NEAR(g.world.velocity[1], 12.0f, 1e-5f);
    EXPECT_NEAR(g.world.velocity[2], 8.0f, 1e-5f);
    EXPECT_FLOAT_EQ(g.world.launch_gravity, 25.0f);
    EXPECT_NEAR(g.world.position[1], 2.45f, 1e-5f);  // the model's top + 0.4, lifted by the launch
    EXPECT_NEAR(g.world.position[2], 10.5f, 1e-5f);
    EXPECT_NEAR(g.world.heading, 0.0f, 1e-6f);
}

TEST(CannonSprout, OutOfReachTheBlowTossesNobody) {
    Garden g("CannonSprout");
    g.populate();
    LevelObject* cannon = g.plant_at_soil();
    ASSERT_NE(cannon, nullptr);
    g.tick(35);
    g.put_hero({0, 0, 5});
    g.world.object_hits.push_back({cannon->uid, kHitThrownWrench, 1.0f, {}});
    // Longer than the 36 ticks of the TOSS clip, so the cannon is back in its grown state when it
    // is checked.
    g.tick(40);
    EXPECT_FALSE(g.world.launched);
    EXPECT_EQ(cannon->state, 1);  // the toss clip ran out
}

TEST(Plants, SprayedFifteenTicksTheyWitherAndUnsprayedTheyRecover) {
    for (const char* cls : {"LadderSprout", "CannonSprout", "ExplodeSprout"}) {
        SCOPED_TRACE(cls);
        Garden g(cls);
        g.populate();
        LevelObject* plant = g.plant_at_soil();
        ASSERT_NE(plant, nullptr);
        g.tick(40);
        const std::uint8_t grown = plant->state;
        // Beside the plant, outside its soil's bound.
        const Float3 near{plant->matrix[12] + 1.1f, 0, plant->matrix[14]};
        g.spray(near);
        // Spray takes 1 health a tick from the full 15, leaving 5.
        g.tick(10);
        g.stop_spraying();
        EXPECT_FLOAT_EQ(plant->word_f32(kPlantHealthWord), 5.0f);
        // Health comes back at the same rate once the spray stops: 5 + 4 is 9.
        g.tick(4);
        EXPECT_FLOAT_EQ(plant->word_f32(kPlantHealthWord), 9.0f);
        // 9 + 20 would be 29, so this shows that health stops at 15.
        g.tick(20);
        EXPECT_FLOAT_EQ(plant->word_f32(kPlantHealthWord), 15.0f);
        EXPECT_EQ(plant->state, grown);
        g.spray(near);
        // 14 ticks leave 1 health; the single tick after them takes the last of it and the plant
        // leaves its grown state.
        g.tick(14);
        EXPECT_EQ(plant->state, grown);
        g.tick();
        EXPECT_NE(plant->state, grown);
        EXPECT_EQ(plant->solid, 0);
        g.stop_spraying();
        // Covers the 15 ticks of WITHER and some of the sprout's return. The sprout may still be
        // burying itself or already lie in the ground, so both states pass.
        g.tick(20);
        EXPECT_EQ(plant->kind, kObjectInert);  // a template again
        EXPECT_LE(g.s().state, kSproutInGround);  // back in the ground
        EXPECT_EQ(g.s().matrix, g.s().spawn_matrix);
    }
}

TEST(Plants, SprayingTheirSoilWithAFollowerWithersAtOnce) {
    Garden g("CannonSprout");
    const std::uint32_t second = g.place_at("Sprout", {-6, 0, 0}, {}, g.sprout_model, hash_name("CannonSprout"));
    g.populate();
    LevelObject* cannon = g.plant_at_soil();
    ASSERT_NE(cannon, nullptr);
    g.tick(40);
    // A second sprout has to be following before the soil is sprayed, as the first one is spent on
    // the cannon.
    g.put_hero({-6, 0, -2});
    g.spray({-6, 0, -1});
    g.tick();
    ASSERT_EQ(g.objects.follower, second);
    g.spray(g.soil_at);
    // One tick is enough here, where spray beside a plant needs 15.
    g.tick();
    EXPECT_EQ(cannon->state, 3);
}

TEST(ExplodeSprout, ItFacesItsTurnedAxisAndABlowThrowsABerryThatBurstsOnAnEnemy) {
    Garden g("ExplodeSprout");
    g.populate();
    LevelObject* bush = g.plant_at_soil();
    ASSERT_NE(bush, nullptr);
    // A quarter turn: the soil faces +z, so the bush faces -x.
    EXPECT_NEAR(bush->matrix[8], -1.0f, 1e-6f);
    EXPECT_NEAR(bush->word_f32(ExplodeSprout::kHeading), std::atan2(-1.0f, 0.0f), 1e-6f);
    EXPECT_EQ(bush->spawn_matrix, bush->matrix);
    g.tick(40);
    ASSERT_EQ(bush->state, 1);
    Enemy near;
    near.uid = 0x7777;
    near.health = 10.0f;
    near.position = {-2.135f, 0.3f, 10};  // 1 ahead of the berry's start: passed in the first ticks
    // Alike in all but uid and position, so the different outcomes come from where each stands.
    Enemy ahead = near;
    ahead.uid = 0x7778;
    ahead.position = {-5.6f, 2.4f, 10};
    g.world.enemies = {near, ahead};
    g.put_hero({0, 0, 8});
    g.world.object_hits.push_back({bush->uid, kHitWrenchSlam, 1.0f, {}});
    g.tick();
    EXPECT_EQ(bush->state, 2);
    EXPECT_TRUE(g.heard(kSoundSproutToss));
    LevelObject* berry = g.awake("ExplodeBerry");
    ASSERT_NE(berry, nullptr);
    EXPECT_EQ(berry->link, bush->uid);
    const float a = 30.0f * 3.14159265f / 180.0f;
    // The soil's 30 degrees raise the throw: 35 x cos 30 is about 30.3 along -x, or just over 1
    // unit a tick.
    EXPECT_NEAR(berry->word_f32(ExplodeBerry::kVelocity), -std::cos(a) * 35.000004f, 1e-4f);
    // Its first step ran in the throw's tick.
    EXPECT_NEAR(berry->word_f32(ExplodeBerry::kVelocity + 1), std::sin(a) * 35.000004f - 25.000002f / 30.0f, 1e-4f);
    EXPECT_NEAR(berry->word_f32(ExplodeBerry::kStartY), 0.927f, 1e-5f);
    int ticks = 1;
    // A berry that has burst becomes a template again, which is what ends the loop.
    while (berry->kind != kObjectInert && ticks < 60) {
        g.tick();
        ++ticks;
    }
    EXPECT_EQ(ticks, 4);  // bursts at the fourth tick of flight, by the enemy ahead
    EXPECT_TRUE(g.heard(kSoundBerryBurst));
    EXPECT_EQ(g.objects.explosions, 1u);
    ASSERT_EQ(g.objects.next_blasts.size(), 1u);
    EXPECT_EQ(g.objects.next_blasts[0].source_class, hash_name("ExplodeBerry"));
    EXPECT_FLOAT_EQ(g.objects.next_blasts[0].radius, 2.0f);
    EXPECT_LT(g.world.enemies[1].health, 10.0f);
    // Four ticks carry the berry about 4 units, so this enemy is some 3 behind the burst and
    // outside its radius of 2.
    EXPECT_FLOAT_EQ(g.world.enemies[0].health, 10.0f);
    EXPECT_FALSE(g.world.particles.particles.empty());
}

TEST(ExplodeSprout, ATargetWithinTheConeTurnsTheThrow) {
    Garden g("ExplodeSprout");
    const std::uint32_t mark = g.place_at("Marker", {-8, 0, 14});
    const std::uint32_t behind = g.place_at("Marker", {8, 0, 10});
    // Placement 1 is the soil, whose targets the bush uses. The one behind the bush comes first,
    // so merely taking the first target would fail.
    g.placements[1].values.push_back({"target[0]", behind});
    g.placements[1].values.push_back({"target[1]", mark});
    g.populate();
    LevelObject* bush = g.plant_at_soil();
    ASSERT_NE(bush, nullptr);
    g.tick(40);
    g.world.object_hits.push_back({bush->uid, kHitWrenchCombo, 1.0f, {}});
    g.tick();
    LevelObject* berry = g.awake("ExplodeBerry");
    ASSERT_NE(berry, nullptr);
    const float vx = berry->word_f32(ExplodeBerry::kVelocity), vz = berry->word_f32(ExplodeBerry::kVelocity + 2);
    const Float3 start{-1.135f, 0.927f, 10};
    // From the start the marker lies 6.865 along -x and 4 along +z, about 30 degrees off the
    // bush's own heading. Only the direction over the ground is compared.
    EXPECT_NEAR(std::atan2(vx, vz), std::atan2(-8.0f - start[0], 14.0f - start[2]), 1e-4f);
}

TEST(ExplodeBerry, OffACliffItBurstsTwentyBelowItsStart) {
    Garden g("ExplodeSprout");
    g.populate();
    LevelObject* bush = g.plant_at_soil();
    ASSERT_NE(bush, nullptr);
    g.tick(40);
    // Removed after the bush is planted and grown, as the sprout needs the floor to walk on.
    g.world.collision = CollisionMesh{};  // nothing to land on
    g.world.object_hits.push_back({bush->uid, kHitWrenchCombo, 1.0f, {}});
    g.tick();
    LevelObject* berry = g.awake("ExplodeBerry");
    ASSERT_NE(berry, nullptr);
    float lowest = 1e9f;
    while (berry->kind != kObjectInert) {
        // Read before each tick, so the lowest value is the last height at which the berry was
        // still flying.
        lowest = std::min(lowest, berry->matrix[13]);
        g.tick();
    }
    EXPECT_GE(lowest, 0.927f - 20.0f);
    // The burst comes on the first tick that ends below -19.073, which is the start height of
    // 0.927 less 20.
    EXPECT_LT(g.objects.next_blasts.at(0).y, 0.927f - 20.0f);
}

TEST(GrowcasterPickup, EnteringItsTriggerGivesTheGadgetOnce) {
    SyntheticLevel g(1);
    g.add_floor();
    g.declare("GrowcasterPickup", {{"trigger", 1}});
    const std::uint32_t area = g.add_area({5, 0, 5}, {1, 2, 1});
    const std::uint32_t pickup = g.place_at("GrowcasterPickup", {5, 0, 5}, {{"trigger", area}}, g.add_model({}));
    g.populate();
    g.world.health = 5;
    g.tick();
    // The hero has not entered the area yet, so the tick alone must give nothing.
    EXPECT_EQ(g.world.weapon_owned[kGadgetSlot], 0);
    g.put_hero({5, 0, 5});
    g.tick();
    EXPECT_EQ(g.world.weapon_owned[kGadgetSlot], 1);
    EXPECT_EQ(g.world.current_weapon, kGadgetSlot);
    EXPECT_EQ(g.objects.message, "You have acquired the Zeduze-D-Idozu!");
    EXPECT_TRUE(g.heard(kSoundPickup));
    EXPECT_EQ(g.object(pickup).visible, 0);
    EXPECT_EQ(g.object(pickup).state, 2);
    // The hero still stands in the trigger. A message that stays empty shows that the pickup is
    // not given again.
    g.objects.message.clear();
    g.tick();
    EXPECT_TRUE(g.objects.message.empty());
}

TEST(GrowcasterPickup, ALevelEnteredWithTheGadgetRemovesItAtOnce) {
    SyntheticLevel g(1);
    g.add_floor();
    const std::uint32_t pickup = g.place_at("GrowcasterPickup", {5, 0, 5}, {}, g.add_model({}));
    g.populate();
    // Set before the first tick, since that is when the pickup looks at it. No trigger is needed,
    // and unlike a collected pickup this one is inactive afterwards.
    g.world.weapon_owned[kGadgetSlot] = 1;
    g.tick();
    EXPECT_EQ(g.object(pickup).active, 0);
    EXPECT_EQ(g.object(pickup).visible, 0);
}

TEST(SproutMoveToward, StepsOverTheGroundAndStopsShortOfTheTarget) {
    SyntheticLevel g(1);
    g.add_floor();
    LevelObject o;
    o.matrix = SyntheticLevel::at({0, 0.5f, 0});
    // A step is 6 x 0.5 = 3 units, well short of the target at 10, so it reports that it has not
    // arrived.
    EXPECT_FALSE(sprout_move_toward(o, g.world, {0, 0, 10}, 6.0f, 0.5f, 1.0f));
    EXPECT_NEAR(o.position()[2], 3.0f, 1e-5f);
    EXPECT_NEAR(o.position()[1], 0.0f, 1e-5f);  // dropped to the floor
    EXPECT_NEAR(o.matrix[10], 1.0f, 1e-6f);
    // The last step ends half the stop distance short, then it has arrived.
    EXPECT_FALSE(sprout_move_toward(o, g.world, {0, 0, 4.5f}, 6.0f, 0.5f, 1.0f));
    // 1.5 remain, more than the stop distance of 1, so it still moves. A full step of 3 would
    // overshoot and is cut to end at 4.5 - 0.5.
    EXPECT_NEAR(o.position()[2], 4.0f, 1e-5f);
    const Mat4 before = o.matrix;
    // Now 0.5 away and within the stop distance: it reports arrival and leaves the matrix alone.
    EXPECT_TRUE(sprout_move_toward(o, g.world, {0, 0, 4.5f}, 6.0f, 0.5f, 1.0f));
    EXPECT_EQ(o.matrix, before);
}

}  // namespace
