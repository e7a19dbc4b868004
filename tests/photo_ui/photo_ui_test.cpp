// Photo mode's state: entering, the background catalogue scan, framing and spawning.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <thread>

#include "authoring/demo_photo.h"
#include "formats/name_hash.h"
#include "levels/game_disc.h"
#include "photo_ui/photo_ui.h"
#include "tests/photo/photo_fixture.h"
#include "world/world.h"

namespace pel {
namespace {

using test::demo_disc_path;
using test::demo_iso;
using test::demo_player;
using test::PlacedHero;

// Scans while active until every archive has arrived; false when it takes too long.
bool scan_all(PhotoUi& ui, const std::string& path) {
    // At least 30 seconds pass before giving up: 6000 rounds with a 5 ms sleep in each. The bound
    // turns a stuck scan into a failed assertion instead of a hung test run.
    for (int i = 0; i < 6000; ++i) {
        ui.scan(path);
        // Both conditions are needed: the position counts the archives already taken over, and a
        // valid task means that one is still in flight.
        if (ui.scan_position >= ui.archives.size() && !ui.scan_task.valid()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

// Builds the reference for the background scan by reading the archives one after another on this
// thread: first the entries a reset scene starts with, then those of each archive in the order
// given. An archive that cannot be read adds nothing and its error is dropped, so the same helper
// serves the disc with a damaged archive.
std::vector<ModelAnimPair> expected_catalogue(const IsoImage& iso, const std::vector<std::string>& archives) {
    PhotoScene reset;
    reset.reset(demo_player());
    std::vector<ModelAnimPair> all = reset.catalogue;
    for (const std::string& a : archives) {
        std::vector<ModelAnimPair> entries;
        std::string error;
        // Appending only on success keeps anything a failed read may have left in the vector out
        // of the reference.
        if (read_character_archive(iso, a, entries, &error)) all.insert(all.end(), entries.begin(), entries.end());
    }
    return all;
}

// Reduces entries to "name@archive" strings, so that comparing two lists checks order and origin
// together and a mismatch prints readably.
std::vector<std::string> names_of(const std::vector<ModelAnimPair>& entries) {
    std::vector<std::string> names;
    for (const ModelAnimPair& e : entries) names.push_back(e.display_name + "@" + e.archive);
    return names;
}

// The demo disc's files, changed: extra files added, files whose path starts with `drop` removed.
std::vector<authoring::IsoFile> demo_files(const std::vector<authoring::IsoFile>& extra, const std::string& drop = "") {
    std::vector<authoring::IsoFile> files = extra;  // first, so that other archives follow them
    // rfind with position 0 is a starts-with test. An empty prefix has to be let through
    // separately, since all paths start with it and no file would be kept.
    for (const authoring::IsoFile& f : test::demo_disc().files)
        if (drop.empty() || f.path.rfind(drop, 0) != 0) files.push_back(f);
    return files;
}

TEST(PhotoCatalogueScan, ListsTheTwoPlayerArchivesThenEveryLevelArchiveInImageOrder) {
    PhotoUi ui;
    ui.list_archives(demo_iso(), demo_player());
    std::vector<std::string> expected = {"/GLOBAL.WAD", "/SP.WAD"};
    // Both the directory prefix and the extension must match, so other files under /WAD/ are not
    // expected. The two player archives lie outside that directory and are not added twice.
    for (const IsoEntry& e : demo_iso().entries)
        if (e.path.rfind("/WAD/", 0) == 0 && e.path.ends_with(".WAD")) expected.push_back(e.path);
    EXPECT_EQ(ui.archives, expected);
    // The expected list comes from the same image, so it would also match on a disc with no level
    // archives. More than five means at least four of them besides the two player archives.
    EXPECT_GT(ui.archives.size(), 5u);
    EXPECT_TRUE(ui.textures_changed);
    EXPECT_EQ(ui.scene.catalogue.size(), 1u);
    EXPECT_EQ(ui.scan_position, 0u);

    // Once the catalogue has entries it is kept.
    ui.textures_changed = false;
    // The shortened list and the placed actor act as markers: a second listing that rebuilt
    // anything would bring the archive back, drop the actor or raise textures_changed.
    ui.archives.pop_back();
    ui.scene.place_actor(0, {}, 0);
    ui.list_archives(demo_iso(), demo_player());
    EXPECT_EQ(ui.archives.size(), expected.size() - 1);
    EXPECT_FALSE(ui.textures_changed);
    EXPECT_EQ(ui.scene.actors.size(), 1u);
}

TEST(PhotoCatalogueScan, EveryArchiveArrivesInOrderSortedWithin) {
    PhotoUi ui;
    ui.list_archives(demo_iso(), demo_player());
    ASSERT_TRUE(scan_all(ui, demo_disc_path()));
    EXPECT_EQ(names_of(ui.scene.catalogue), names_of(expected_catalogue(demo_iso(), ui.archives)));
    EXPECT_EQ(ui.scan_position, ui.archives.size());
    EXPECT_TRUE(ui.message.empty()) << ui.message;
    // Equal lists alone could both lack a character, so two known ones are looked up by name.
    EXPECT_GE(test::catalogue_index(ui.scene, authoring::kDemoPhotoBot), 0);
    EXPECT_GE(test::catalogue_index(ui.scene, "DemoBot"), 0);
}

TEST(PhotoCatalogueScan, AFailingArchiveLeavesItsErrorAndLaterArchivesStillArrive) {
    const test::PhotoDiscFile disc(demo_files({{"/WAD/00BAD.WAD", authoring::demo_photo_damaged_archive()}}), "bad.iso");
    IsoImage iso;
    std::string error;
    ASSERT_TRUE(iso.open(disc.path.string(), &error)) << error;
    PhotoUi ui;
    ui.list_archives(iso, demo_player());
    const auto bad = std::find(ui.archives.begin(), ui.archives.end(), "/WAD/00BAD.WAD");
    ASSERT_NE(bad, ui.archives.end());
    ASSERT_NE(bad + 1, ui.archives.end());  // archives come after it
    ASSERT_TRUE(scan_all(ui, disc.path.string()));
    // The message names the archive first and then the error. It is still there at the end, so
    // archives that succeed later do not clear it.
    EXPECT_EQ(ui.message, "/WAD/00BAD.WAD: WAD checksum mismatch (in /WAD/00BAD.WAD)");
    EXPECT_EQ(names_of(ui.scene.catalogue), names_of(expected_catalogue(iso, ui.archives)));
    EXPECT_GE(test::catalogue_index(ui.scene, authoring::kDemoPhotoBot), 0);

    // An image that cannot be opened fails every archive the same way.
    PhotoUi gone;
    // Listing uses the image that is already open, while scanning gets a path. That is how the
    // list can be filled here and each read still fail.
    gone.list_archives(iso, demo_player());
    const std::string missing = disc.path.string() + ".gone";
    ASSERT_TRUE(scan_all(gone, missing));
    EXPECT_EQ(gone.scene.catalogue.size(), 1u);
    // The last archive's name shows that a later failure replaces the earlier message. Only the
    // start is compared, which leaves room for further detail after the path.
    EXPECT_EQ(gone.message.rfind(gone.archives.back() + ": cannot open ISO image " + missing, 0), 0u) << gone.message;
}

TEST(PhotoCatalogueScan, ADiscWithoutLevelArchivesHasThePlayerArchivesAndTheHero) {
    const test::PhotoDiscFile disc(demo_files({}, "/WAD/"), "nowad.iso");
    IsoImage iso;
    std::string error;
    ASSERT_TRUE(iso.open(disc.path.string(), &error)) << error;
    PhotoUi ui;
    ui.list_archives(iso, demo_player());
    EXPECT_EQ(ui.archives, (std::vector<std::string>{"/GLOBAL.WAD", "/SP.WAD"}));
    ASSERT_TRUE(scan_all(ui, disc.path.string()));
    // The hero comes from the listing, not from an archive scan, and so holds index 0 ahead of all
    // scanned entries.
    EXPECT_EQ(ui.scene.catalogue[0].display_name, "Vandrel (default)");
    EXPECT_EQ(names_of(ui.scene.catalogue), names_of(expected_catalogue(iso, ui.archives)));
    EXPECT_TRUE(ui.message.empty());
}

TEST(PhotoCatalogueScan, ResultsArriveOnlyWhileActiveAndALevelLoadDropsAPendingScan) {
    PhotoUi ui;
    ui.list_archives(demo_iso(), demo_player());
    ui.scan(demo_disc_path());  // starts the first archive
    ASSERT_TRUE(ui.scan_task.valid());
    // Photo mode is left: nobody polls; the task finishes on its own thread
    // while this one keeps hashing names with the shared table.
    std::uint32_t h = 0;
    for (int i = 0; i < 20000; ++i) h ^= hash_name("GorbuPlr") + payload_crc({reinterpret_cast<const std::uint8_t*>("abc"), 3});
    // The same value is xored in an even number of times, so h ends at 0 as long as the hashes are
    // stable. The comparison keeps the loop's result in use.
    EXPECT_NE(h, 1u);
    // Waiting finishes the task without taking its result. Position and catalogue must therefore
    // be unchanged below: results are merged by scan(), on the calling thread.
    ui.scan_task.wait();
    EXPECT_EQ(ui.scan_position, 0u);
    EXPECT_EQ(ui.scene.catalogue.size(), 1u);
    // Entered again: the finished archive is taken and the next one started.
    ui.scan(demo_disc_path());
    // One call does both steps: it takes the finished archive, moving the position from 0 to 1,
    // and starts the next, which leaves a valid task pending for the reset below.
    EXPECT_EQ(ui.scan_position, 1u);
    EXPECT_GT(ui.scene.catalogue.size(), 1u);
    EXPECT_TRUE(ui.scan_task.valid());

    // Each field gets a value other than the one expected after the reset, so a field the reset
    // forgot would show.
    ui.active = true;
    ui.enter_requested = ui.textures_changed = ui.photo_requested = true;
    ui.tab_request = 1;
    ui.catalog_selection = 3;
    ui.message = "old";
    ui.reset_for_level();
    // The second archive's task was still held when the reset came. Without it, no result from the
    // old level can reach the new catalogue.
    EXPECT_FALSE(ui.scan_task.valid());
    EXPECT_TRUE(ui.scene.catalogue.empty() && ui.scene.characters.empty() && ui.scene.actors.empty());
    // Ids restart at 1, which leaves 0 free to mean that nothing is selected.
    EXPECT_EQ(ui.scene.next_actor_id, 1u);
    EXPECT_TRUE(ui.archives.empty());
    EXPECT_EQ(ui.scan_position, 0u);
    EXPECT_FALSE(ui.active || ui.enter_requested || ui.textures_changed || ui.photo_requested);
    EXPECT_EQ(ui.tab_request, -1);
    EXPECT_EQ(ui.catalog_selection, 0);
    EXPECT_TRUE(ui.message.empty());
    ui.list_archives(demo_iso(), demo_player());  // the next level's catalogue starts afresh
    EXPECT_TRUE(scan_all(ui, demo_disc_path()));
}

TEST(PhotoMode, EnteringStagesTheHeroAsHeStandsOnce) {
    PlacedHero h;
    struct Case {
        // The hero is shared and only his move state changes between cases, so the differing
        // weapon follows from the state: 1 during the wrench moves, 2 when idle or running.
        HeroMoveState state;
        std::int32_t weapon;
    } cases[] = {{kMoveIdle, 2}, {kMoveRun, 2}, {kMoveWrenchCombo, 1}, {kMoveWrenchThrow, 1}, {kMoveWrenchSlam, 1}};
    for (const Case& c : cases) {
        // Each case needs a fresh PhotoUi, because the hero is staged on the first entry only.
        PhotoUi ui;
        ui.list_archives(demo_iso(), demo_player());
        h.world.move_state = c.state;
        h.world.clip_time = 0.25f;
        SceneCamera camera;
        camera.x = 3;
        camera.fov = 60;
        ui.enter(camera, h.world, 0.5f);
        EXPECT_TRUE(ui.active && ui.ui_visible && !ui.enter_requested);
        EXPECT_EQ(ui.saved_camera.x, 3.0f);
        // The camera is saved before photo mode slows it: the saved copy keeps 20 while the live
        // one moves at 3.
        EXPECT_EQ(camera.move_speed, 3.0f);
        EXPECT_EQ(ui.saved_camera.move_speed, 20.0f);
        EXPECT_EQ(ui.entry_fraction, 0.5f);
        ASSERT_EQ(ui.scene.actors.size(), 1u);
        const PhotoActor& a = ui.scene.actors[0];
        EXPECT_EQ(a.character, 0u);
        EXPECT_EQ(a.position, h.world.hero_render_position(0.5f));
        EXPECT_EQ(a.rotation[1], h.world.heading);
        EXPECT_EQ(a.clip, h.world.hero_clip_for_state());
        const float duration = ui.scene.actor_clip(a)->duration;
        // The clip time is carried forward by the part of a 1/30 second frame already shown. At
        // animation speed 1 that gives 0.25 + 0.5 / 30, about 0.267, held to the clip's length.
        EXPECT_FLOAT_EQ(a.time, std::min(0.25f + h.world.hero_anim_speed() * 0.5f / 30.0f, duration));
        EXPECT_EQ(a.weapon, c.weapon) << c.state;
        EXPECT_FALSE(ui.scene.show_gameplay_hero);

        // A second visit keeps the scene and the camera work; only the camera at entry is saved anew.
        ui.active = false;
        // Moving the actor and showing the gameplay hero are edits that staging again would undo.
        // The second entry also passes another fraction, yet the position must still derive from
        // the first one, 0.5.
        ui.scene.actors[0].position[0] += 1.0f;
        ui.scene.show_gameplay_hero = true;
        camera.x = 9;
        ui.enter(camera, h.world, 1.0f);
        EXPECT_EQ(ui.scene.actors.size(), 1u);
        EXPECT_EQ(ui.scene.actors[0].position[0], h.world.hero_render_position(0.5f)[0] + 1.0f);
        EXPECT_TRUE(ui.scene.show_gameplay_hero);
        EXPECT_EQ(ui.saved_camera.x, 9.0f);
    }
    // A clip time past the clip's end is held to it.
    PhotoUi ui;
    ui.list_archives(demo_iso(), demo_player());
    h.world.move_state = kMoveIdle;
    h.world.clip_time = 1e6f;
    SceneCamera camera;
    ui.enter(camera, h.world, 1.0f);
    EXPECT_EQ(ui.scene.actors[0].time, ui.scene.actor_clip(ui.scene.actors[0])->duration);
}

TEST(PhotoMode, FramingLooksAtTheActorsBoundsFromItsDistance) {
    PhotoUi ui;
    ui.list_archives(demo_iso(), demo_player());
    std::vector<ModelAnimPair> entries;
    std::string error;
    ASSERT_TRUE(read_character_archive(demo_iso(), "/SP.WAD", entries, &error));
    ui.scene.catalogue.insert(ui.scene.catalogue.end(), entries.begin(), entries.end());
    std::size_t demo = 0;
    ASSERT_TRUE(ui.scene.load_character(demo_iso(), static_cast<std::size_t>(test::catalogue_index(ui.scene, "DemoBot")),
                                        demo, &error)) << error;
    for (float fov : {45.0f, 90.0f}) {
        PhotoActor& a = *ui.scene.find_actor(ui.scene.place_actor(demo, {4, 1, -3}, 0.7f));
        SceneCamera camera;
        camera.fov = fov;
        ui.frame_actor(camera, a);
        const PhotoBounds b = ui.scene.actor_bounds(a);
        const Float3 centre = {(b.min[0] + b.max[0]) / 2, (b.min[1] + b.max[1]) / 2, (b.min[2] + b.max[2]) / 2};
        const float size = std::hypot(b.max[0] - b.min[0], b.max[1] - b.min[1], b.max[2] - b.min[2]);
        // The bounds' diagonal times 0.55 is a little more than their radius, and dividing by the
        // sine of half the field of view fits a sphere of that size in view. For a diagonal of 2
        // at 90 degrees: 1.1 / sin(45°), about 1.56. The 0.25 floor keeps the camera off tiny
        // actors.
        const float distance = std::max(0.55f * size, 0.25f) / std::sin(fov * 3.14159265f / 360.0f);
        // This is -135 degrees, a fixed viewing angle that does not follow the actor's own turn of
        // 0.7.
        EXPECT_FLOAT_EQ(camera.yaw, -2.3561945f);
        EXPECT_FLOAT_EQ(camera.pitch, -0.2f);
        const std::array<float, 4> d = camera.direction();
        // Going the computed distance from the camera along its view direction must end at the
        // centre, which checks position and aim together.
        EXPECT_NEAR(camera.x + distance * d[0], centre[0], 1e-4f);
        EXPECT_NEAR(camera.y + distance * d[1], centre[1], 1e-4f);
        EXPECT_NEAR(camera.z + distance * d[2], centre[2], 1e-4f);
    }
    // An actor without vertices frames its position at the least distance.
    PhotoActor point;
    // No character with this index is loaded, so there are no vertices to measure and the size
    // counts as 0. The floor then gives 0.25 / sin(22.5°), about 0.65.
    point.character = 99;
    point.position = {1, 2, 3};
    SceneCamera camera;
    ui.frame_actor(camera, point);
    const std::array<float, 4> d = camera.direction();
    const float distance = 0.25f / std::sin(45.0f * 3.14159265f / 360.0f);
    EXPECT_NEAR(camera.x + distance * d[0], 1.0f, 1e-4f);
    EXPECT_NEAR(camera.y + distance * d[1], 2.0f, 1e-4f);
}

TEST(PhotoMode, SpawningPlacesWhereTheSpawnModeSays) {
    PlacedHero h;
    PhotoUi ui;
    ui.list_archives(demo_iso(), demo_player());
    ASSERT_TRUE(scan_all(ui, demo_disc_path()));
    SceneCamera camera;
    camera.x = 10;
    camera.y = 5;
    camera.z = -4;
    camera.yaw = 0.5f;
    ui.enter(camera, h.world, 0.25f);
    // Cleared after entering, so that the values checked below can only come from the spawn.
    ui.tab_request = -1;
    ui.catalog_selection = static_cast<std::int32_t>(test::catalogue_index(ui.scene, authoring::kDemoPhotoBot));
    ui.textures_changed = false;
    // Spawning is given no frame fraction, so the expected place uses the one passed to enter(),
    // 0.25, and lies one unit along x from the hero.
    Float3 beside = h.world.hero_render_position(0.25f);
    beside[0] += 1.0f;

    ui.spawn_mode = 0;
    ui.spawn_character(camera, demo_iso(), h.world);
    EXPECT_EQ(ui.scene.actors.back().position, beside);
    EXPECT_EQ(ui.scene.actors.back().rotation[1], h.world.heading);
    EXPECT_EQ(ui.scene.actors.back().name, authoring::kDemoPhotoBot);
    EXPECT_TRUE(ui.textures_changed);
    EXPECT_EQ(ui.tab_request, 1);

    ui.textures_changed = false;
    ui.spawn_mode = 1;
    ui.spawn_character(camera, demo_iso(), h.world);
    // Mode 1 places the actor three units from the camera along its view direction, height
    // included.
    const std::array<float, 4> d = camera.direction();
    const Float3 ahead = {10 + 3 * d[0], 5 + 3 * d[1], -4 + 3 * d[2]};
    EXPECT_EQ(ui.scene.actors.back().position, ahead);
    EXPECT_FALSE(ui.textures_changed);  // already loaded

    ui.spawn_mode = 2;
    ui.scene.selected_id = ui.scene.actors[0].id;  // the staged hero
    ui.spawn_character(camera, demo_iso(), h.world);
    EXPECT_EQ(ui.scene.actors.back().position, ui.scene.actors[0].position);
    ui.scene.selected_id = 0;  // no selection: beside the hero
    ui.spawn_character(camera, demo_iso(), h.world);
    EXPECT_EQ(ui.scene.actors.back().position, beside);
    // The staged hero and four spawns make five; the refused spawns below must leave that count
    // alone.
    EXPECT_EQ(ui.scene.actors.size(), 5u);

    // A refused load shows its error and places nothing; so does a full scene.
    ui.catalog_selection = static_cast<std::int32_t>(test::catalogue_index(ui.scene, "PhotoWrongBank"));
    ui.spawn_character(camera, demo_iso(), h.world);
    EXPECT_EQ(ui.message, "Animation bank does not match this skeleton");
    EXPECT_EQ(ui.scene.actors.size(), 5u);
    ui.catalog_selection = -1;
    ui.spawn_character(camera, demo_iso(), h.world);
    EXPECT_EQ(ui.message, "Character is no longer in the catalog");
    ui.catalog_selection = 0;
    while (ui.scene.actors.size() < kPhotoMaxActors) ui.scene.place_actor(0, {}, 0);
    ui.tab_request = -1;
    ui.spawn_character(camera, demo_iso(), h.world);
    EXPECT_EQ(ui.message, "The scene already contains 64 photo characters.");
    // A refused spawn does not ask for the tab switch that a successful one does.
    EXPECT_EQ(ui.tab_request, -1);
    EXPECT_EQ(ui.scene.actors.size(), kPhotoMaxActors);
}

}  // namespace
}  // namespace pel
