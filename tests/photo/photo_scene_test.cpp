/*
 * Checks the photo scene against the demo disc, from listing character archives through loading
 * and placing to animating and drawing. A name found in the catalogue is loaded into a character
 * index, that index is placed as an actor, and the actor is then reached by its id, where 0 means
 * that placing was refused. The hero is both catalogue entry 0 and character 0, so the first
 * character loaded from an archive gets index 1. Refusals are checked by their exact message and
 * by the state they must leave alone, and drawing by comparison with the same models drawn
 * directly.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "authoring/demo_character.h"
#include "authoring/demo_photo.h"
#include "formats/wad.h"
#include "photo/photo_scene.h"
#include "scene/draw_list.h"
#include "scene/skinned_draw.h"
#include "tests/photo/photo_fixture.h"

namespace pel {
namespace {

using test::catalogue_index;
using test::demo_iso;
using test::demo_player;
using test::scene_with;

// Loads a catalogue entry by name and returns its character index. The checks do not stop the
// test: a missing name turns -1 into a huge index, which the scene then refuses as not in the
// catalogue.
std::size_t load(PhotoScene& scene, const std::string& name) {
    const std::ptrdiff_t entry = catalogue_index(scene, name);
    EXPECT_GE(entry, 0) << name;
    // A value no test expects, so a load that fails without setting it shows up in the caller's
    // checks too.
    std::size_t out = 99;
    std::string error;
    EXPECT_TRUE(scene.load_character(demo_iso(), static_cast<std::size_t>(entry), out, &error)) << error;
    return out;
}

TEST(PhotoCatalogue, ArchivesListTheirAnimatedModelsLabelledWithThePath) {
    std::vector<ModelAnimPair> entries;
    std::string error;
    ASSERT_TRUE(read_character_archive(demo_iso(), authoring::kDemoPhotoArchive, entries, &error)) << error;
    std::vector<std::string> names;
    for (const ModelAnimPair& e : entries) {
        names.push_back(e.display_name);
        EXPECT_EQ(e.archive, authoring::kDemoPhotoArchive);
        EXPECT_EQ(e.bone_count, 4u);
    }
    // The order counts as well, because the clip check below takes PhotoBot to be entry 1.
    EXPECT_EQ(names, (std::vector<std::string>{"PhotoBadTexture", "PhotoBot", "PhotoBrokenBank", "PhotoBrokenModel",
                                               "PhotoNoTexture", "PhotoWrongBank"}));
    EXPECT_EQ(entries[1].clip_count, authoring::kDemoPhotoBotClips);

    ASSERT_TRUE(read_character_archive(demo_iso(), "/SP.WAD", entries, &error)) << error;
    PhotoScene scene;
    scene.catalogue = entries;
    EXPECT_GE(catalogue_index(scene, "DemoBot"), 0);
}

TEST(PhotoCatalogue, ArchiveReadFailuresGiveTheirMessageNamingTheArchiveAndKeepTheEntries) {
    // The photo archive with its packed stream damaged: the decompressor's message.
    std::vector<authoring::IsoFile> files = test::demo_disc().files;
    // The expected text is taken from reading the damaged data directly, so the test does not
    // spell out the decompressor's wording.
    std::string wozip_error;
    for (authoring::IsoFile& f : files) {
        if (f.path != authoring::kDemoPhotoArchive) continue;
        // Overwrites the sixteen bytes from 192 to 207 in this copy of the file list; the shared
        // demo disc stays as it was.
        std::fill(f.data.begin() + 192, f.data.begin() + 208, std::uint8_t{0xFF});
        WadHeader header;
        std::vector<std::uint8_t> payload;
        ASSERT_FALSE(read_wad_payload({f.data.data(), f.data.size()}, header, payload, &wozip_error));
    }
    ASSERT_FALSE(wozip_error.empty());
    const test::PhotoDiscFile damaged(files, "wozip.iso");
    IsoImage damaged_iso;
    std::string error;
    ASSERT_TRUE(damaged_iso.open(damaged.path.string(), &error)) << error;

    struct Case {
        // Held by reference, so both images have to outlive the table.
        const IsoImage& iso;
        const char* path;
        std::string message;
    } cases[] = {
        {demo_iso(), authoring::kDemoPhotoDamagedArchive,
         std::string("WAD checksum mismatch (in ") + authoring::kDemoPhotoDamagedArchive + ")"},
        {damaged_iso, authoring::kDemoPhotoArchive, wozip_error + " (in " + authoring::kDemoPhotoArchive + ")"},
        {demo_iso(), "/WAD/NONE.WAD", "not a QVX! wad (in /WAD/NONE.WAD)"},
        {demo_iso(), "/ART/DEMO.PAK", "not a QVX! wad (in /ART/DEMO.PAK)"},
    };
    // A path that is not on the disc gives the same message as a file that is not a wad.
    for (const Case& c : cases) {
        // Two blank entries stand in for earlier results; a failed read that cleared the list or
        // added to it would change the count.
        std::vector<ModelAnimPair> entries(2);
        std::vector<std::uint8_t> payload;
        EXPECT_FALSE(read_character_archive(c.iso, c.path, entries, &error)) << c.path;
        EXPECT_EQ(error, c.message);
        EXPECT_EQ(entries.size(), 2u);
        // The plain payload reader has to give the same message, archive name included.
        EXPECT_FALSE(read_checked_wad(c.iso, c.path, payload, &error));
        EXPECT_EQ(error, c.message);
    }
}

TEST(PhotoScene, ResetHoldsTheHeroEntryAndEntryZeroNeverReadsTheDisc) {
    PhotoScene scene;
    // Every field set here differs from its reset value, so the checks below show that reset()
    // restores it.
    scene.actors.resize(3);
    scene.selected_id = 7;
    scene.next_actor_id = 9;
    scene.show_level_enemies = false;
    scene.reset(demo_player());
    ASSERT_EQ(scene.catalogue.size(), 1u);
    const ModelAnimPair& hero = scene.catalogue[0];
    EXPECT_EQ(hero.display_name, "Vandrel (default)");
    EXPECT_EQ(hero.archive, "/ART/HEROSKIN.PAK");
    EXPECT_EQ(hero.model_path, "default skin 29");
    EXPECT_EQ(hero.anim_path, "VandrelStdMaster.mb.anim");
    EXPECT_EQ(hero.model_id, 0u);
    EXPECT_EQ(hero.clip_count, demo_player().hero_clips.size());
    EXPECT_EQ(hero.bone_count, demo_player().hero_model.bones.size());
    ASSERT_EQ(scene.characters.size(), 1u);
    EXPECT_TRUE(scene.characters[0].hero_entry);
    EXPECT_EQ(scene.characters[0].textures.size(), demo_player().textures.size());
    EXPECT_TRUE(scene.actors.empty());
    EXPECT_EQ(scene.selected_id, 0u);
    EXPECT_EQ(scene.next_actor_id, 1u);
    EXPECT_TRUE(scene.show_gameplay_hero && scene.show_level_enemies);

    const IsoImage closed;  // no disc at all
    std::size_t out = 5;
    std::string error = "kept";
    // Succeeding with an image that was never opened shows that the hero entry comes from the
    // assets given to reset().
    EXPECT_TRUE(scene.load_character(closed, 0, out, &error));
    EXPECT_EQ(out, 0u);
    // The catalogue holds one entry, so index 1 is already past its end and is refused for that
    // reason, not for the closed disc.
    EXPECT_FALSE(scene.load_character(closed, 1, out, &error));
    EXPECT_EQ(error, "Character is no longer in the catalog");
}

TEST(PhotoScene, LoadsACharacterOnceWithEachTextureDecodedOnce) {
    PhotoScene scene = scene_with({authoring::kDemoPhotoArchive, "/SP.WAD"});
    const std::size_t bot = load(scene, authoring::kDemoPhotoBot);
    EXPECT_EQ(bot, 1u);
    // Loading the same entry again returns the existing index; the size check below confirms that
    // no second copy was added.
    EXPECT_EQ(load(scene, authoring::kDemoPhotoBot), bot);
    ASSERT_EQ(scene.characters.size(), 2u);
    const PhotoCharacter& c = scene.characters[bot];
    EXPECT_FALSE(c.hero_entry);
    EXPECT_EQ(c.catalog_index, static_cast<std::uint64_t>(catalogue_index(scene, authoring::kDemoPhotoBot)));
    EXPECT_EQ(c.clips.size(), authoring::kDemoPhotoBotClips);
    // Five meshes use these two textures, so each is stored once and shared by index.
    ASSERT_EQ(c.textures.size(), 2u);
    EXPECT_EQ(c.textures[0].key, authoring::kDemoPhotoTextureA);
    EXPECT_EQ(c.textures[0].name, "C:\\pel\\photo\\photo_orange.gim");
    EXPECT_EQ(c.textures[1].key, authoring::kDemoPhotoTextureB);
    EXPECT_EQ(c.textures[0].image.rgba[0], 240);
    std::vector<std::int32_t> indices;
    // The indices count within this character's own textures; draw() shifts them to their place in
    // the combined list.
    for (const SkinMesh& m : c.model.meshes) indices.push_back(m.material.texture_index);
    EXPECT_EQ(indices, (std::vector<std::int32_t>{0, 0, 0, 0, 1}));  // body, head, arm

    // An untextured character adds no textures; ids are not shared between characters.
    const std::size_t demo = load(scene, "DemoBot");
    EXPECT_EQ(demo, 2u);
    EXPECT_TRUE(scene.characters[demo].textures.empty());
    // -1 marks a mesh without a texture.
    for (const SkinMesh& m : scene.characters[demo].model.meshes) EXPECT_EQ(m.material.texture_index, -1);
}

TEST(PhotoScene, EveryLoadingRefusalGivesItsMessageAndAddsNothing) {
    PhotoScene scene = scene_with({authoring::kDemoPhotoArchive, "/SP.WAD"});
    for (const authoring::DemoPhotoRefusal& r : authoring::demo_photo_refusals()) {
        const std::ptrdiff_t entry = catalogue_index(scene, r.name);
        ASSERT_GE(entry, 0) << r.name;
        // An arbitrary value that a refused load has to leave in place.
        std::size_t out = 42;
        std::string error;
        EXPECT_FALSE(scene.load_character(demo_iso(), static_cast<std::size_t>(entry), out, &error)) << r.name;
        EXPECT_EQ(error, r.message) << r.name;
        EXPECT_EQ(out, 42u);
        // Only the hero is there: a refused character leaves nothing behind, and the next refusal
        // starts from the same state.
        EXPECT_EQ(scene.characters.size(), 1u);
    }
    // An entry whose archive is damaged or gone since the scan.
    ModelAnimPair stale = scene.catalogue[static_cast<std::size_t>(catalogue_index(scene, "DemoBot"))];
    stale.archive = authoring::kDemoPhotoDamagedArchive;
    // The catalogue takes a copy, so the same variable can be altered for the second entry, and
    // the good DemoBot entry is untouched.
    scene.catalogue.push_back(stale);
    stale.archive = "/WAD/GONE.WAD";
    scene.catalogue.push_back(stale);
    std::size_t out = 0;
    std::string error;
    // The damaged entry is second from last and the missing one last; the size itself, tried after
    // them, is one past the end.
    EXPECT_FALSE(scene.load_character(demo_iso(), scene.catalogue.size() - 2, out, &error));
    EXPECT_EQ(error, std::string("WAD checksum mismatch (in ") + authoring::kDemoPhotoDamagedArchive + ")");
    EXPECT_FALSE(scene.load_character(demo_iso(), scene.catalogue.size() - 1, out, &error));
    EXPECT_EQ(error, "not a QVX! wad (in /WAD/GONE.WAD)");
    EXPECT_FALSE(scene.load_character(demo_iso(), scene.catalogue.size(), out, &error));
    EXPECT_EQ(error, "Character is no longer in the catalog");
    EXPECT_EQ(scene.characters.size(), 1u);
}

TEST(PhotoScene, PlacingDuplicatingAndRemovingActors) {
    PhotoScene scene = scene_with({authoring::kDemoPhotoArchive});
    const std::size_t bot = load(scene, authoring::kDemoPhotoBot);
    EXPECT_EQ(scene.place_actor(7, {0, 0, 0}, 0), 0u);  // no such character
    const std::uint64_t a = scene.place_actor(0, {1, 2, 3}, 0.5f);
    const std::uint64_t b = scene.place_actor(bot, {4, 5, 6}, 1.0f);
    // The refused placement above used up no id, so the first actor still gets 1.
    EXPECT_EQ(a, 1u);
    EXPECT_EQ(b, 2u);
    // Placing an actor also selects it.
    EXPECT_EQ(scene.selected_id, b);
    const PhotoActor& pb = *scene.find_actor(b);
    EXPECT_EQ(pb.name, "PhotoBot");
    EXPECT_EQ(pb.position, (Float3{4, 5, 6}));
    // The single angle given to place_actor() is the turn about y; the other two start at zero.
    EXPECT_EQ(pb.rotation, (Float3{0, 1.0f, 0}));
    EXPECT_EQ(scene.find_actor(a)->name, "Vandrel (default)");
    EXPECT_TRUE(pb.visible && pb.loop && !pb.playing && pb.gorbu_attached && pb.follow_hero);
    EXPECT_EQ(pb.scale, 1.0f);
    EXPECT_EQ(pb.speed, 1.0f);

    // A duplicate keeps every pose setting and sits 0.75 further along x.
    PhotoActor& posed = *scene.find_actor(a);
    // Scale and loop differ from the defaults checked above, so a duplicate built as a fresh actor
    // would not pass.
    posed.clip = 3;
    posed.time = 0.25f;
    posed.scale = 2.0f;
    posed.weapon = 2;
    posed.loop = false;
    const std::uint64_t c = scene.duplicate_actor(a);
    EXPECT_EQ(c, 3u);
    EXPECT_EQ(scene.selected_id, c);
    const PhotoActor& copy = *scene.find_actor(c);
    // Only x moves: 1 + 0.75 = 1.75.
    EXPECT_EQ(copy.position, (Float3{1.75f, 2, 3}));
    EXPECT_TRUE(copy.clip == 3 && copy.time == 0.25f && copy.scale == 2.0f && copy.weapon == 2 && !copy.loop);
    EXPECT_EQ(scene.duplicate_actor(99), 0u);

    // Removing the selected actor selects the last one, not a neighbour.
    scene.selected_id = a;
    EXPECT_TRUE(scene.remove_actor(a));
    // With a gone the list is b, c. The neighbour would be b, so getting c shows that the last
    // actor is chosen.
    EXPECT_EQ(scene.selected_id, c);
    // The id is no longer in the list, so a second removal reports false.
    EXPECT_FALSE(scene.remove_actor(a));
    EXPECT_TRUE(scene.remove_actor(b));  // not the selection: it stays
    EXPECT_EQ(scene.selected_id, c);
    EXPECT_TRUE(scene.remove_actor(c));
    // Removing the last remaining actor leaves nothing to select, which is id 0.
    EXPECT_EQ(scene.selected_id, 0u);
    EXPECT_EQ(scene.place_actor(0, {}, 0), 4u);  // ids are never reused
}

TEST(PhotoScene, TheSixtyFifthPlacementOrDuplicateIsRefusedWithTheSceneUnchanged) {
    PhotoScene scene = scene_with({});
    // Ids run from 1 to kPhotoMaxActors, and the scene is then full.
    for (std::size_t i = 0; i < kPhotoMaxActors; ++i) ASSERT_NE(scene.place_actor(0, {float(i), 0, 0}, 0), 0u);
    // Differs from the actor placed last, so a refusal that still changed the selection would be
    // noticed.
    scene.selected_id = 10;
    EXPECT_EQ(scene.place_actor(0, {}, 0), 0u);
    EXPECT_EQ(scene.duplicate_actor(10), 0u);
    EXPECT_EQ(scene.actors.size(), kPhotoMaxActors);
    EXPECT_EQ(scene.selected_id, 10u);
    // Refused calls take no id, so the next one is still the one after the last placed.
    EXPECT_EQ(scene.next_actor_id, kPhotoMaxActors + 1);
}

TEST(PhotoScene, AnimationAdvancesPlayingActorsOnly) {
    // PhotoBot's clip 1 lasts 2 s, clip 0 lasts 1 s.
    struct Case {
        const char* what;
        // An index past the bank falls back to the last clip. Clip 7 started at 0.75 would reach
        // 1.25 and stops at 1.0, the length of that last clip.
        std::uint32_t clip;
        // The speed is held between 0.05 and 4: speed 10 over 0.25 s advances 0.25 * 4 = 1.0, and
        // speed 0 over 1 s advances 0.05.
        float time, speed;
        bool playing, loop;
        // Zero, negative and non-finite steps change neither the time nor the playing state.
        float dt;
        // At the end of a 2 s clip, 1.75 + 0.5 = 2.25 wraps to 0.25 when looping; otherwise it is
        // held at 2.0 and playing is switched off.
        float time_after;
        bool playing_after;
    } cases[] = {
        {"paused keeps its time", 1, 0.5f, 1, false, true, 0.25f, 0.5f, false},
        {"plays at its speed", 1, 0.5f, 2, true, true, 0.25f, 1.0f, true},
        {"speed 10 plays at 4x", 1, 0.0f, 10, true, true, 0.25f, 1.0f, true},
        {"speed 0 plays at 0.05x", 1, 0.0f, 0, true, true, 1.0f, 0.05f, true},
        {"a loop wraps", 1, 1.75f, 1, true, true, 0.5f, 0.25f, true},
        {"without loop it stops at the end", 1, 1.75f, 1, true, false, 0.5f, 2.0f, false},
        {"a clip past the bank plays the last", 7, 0.75f, 1, true, false, 0.5f, 1.0f, false},
        {"dt 0 does nothing", 1, 0.5f, 1, true, true, 0.0f, 0.5f, true},
        {"negative dt does nothing", 1, 0.5f, 1, true, true, -1.0f, 0.5f, true},
        {"NaN dt does nothing", 1, 0.5f, 1, true, true, std::numeric_limits<float>::quiet_NaN(), 0.5f, true},
        {"infinite dt does nothing", 1, 0.5f, 1, true, true, std::numeric_limits<float>::infinity(), 0.5f, true},
    };
    PhotoScene scene = scene_with({authoring::kDemoPhotoArchive});
    const std::size_t bot = load(scene, authoring::kDemoPhotoBot);
    for (const Case& c : cases) {
        // Each case starts with an empty list, so the actor under test is the only one that
        // animate() sees.
        scene.actors.clear();
        PhotoActor& a = *scene.find_actor(scene.place_actor(bot, {}, 0));
        a.clip = c.clip;
        a.time = c.time;
        a.speed = c.speed;
        a.playing = c.playing;
        a.loop = c.loop;
        scene.animate(c.dt);
        EXPECT_NEAR(a.time, c.time_after, 1e-6f) << c.what;
        EXPECT_EQ(a.playing, c.playing_after) << c.what;
    }
}

TEST(PhotoScene, ACharacterWithoutClipsNeverIndexesItsBank) {
    PhotoScene scene = scene_with({});
    // Has a model but no clips. It is added by hand behind the hero and so becomes character 1.
    PhotoCharacter bare;
    bare.model = scene.characters[0].model;
    bare.catalog_index = 0;
    scene.characters.push_back(std::move(bare));
    PhotoActor& a = *scene.find_actor(scene.place_actor(1, {}, 0));
    // Any clip index is out of range for an empty bank, so holding it to the last clip cannot help
    // here; actor_clip() has to return null.
    a.clip = 5;
    a.playing = true;
    a.loop = true;
    EXPECT_EQ(scene.actor_clip(a), nullptr);
    scene.animate(0.5f);  // duration 0: it stops at 0
    EXPECT_EQ(a.time, 0.0f);
    EXPECT_FALSE(a.playing);
    DrawList list;
    scene.draw(demo_player(), list, 0);
    // The model is still drawn when there is no clip to pose it.
    EXPECT_FALSE(list.commands.empty());
}

TEST(PhotoScene, ActorTransformRotatesXThenYThenZScalesAndMoves) {
    PhotoActor a;
    a.position = {10, 20, 30};
    a.scale = 2.0f;
    // A quarter turn, which moves each axis exactly onto another and makes the expected points
    // easy to work out.
    const float q = 1.5707964f;
    struct Case {
        Float3 rotation;
        Float3 point, expected;
    } cases[] = {
        {{0, 0, 0}, {1, 2, 3}, {12, 24, 36}},
        {{q, 0, 0}, {0, 1, 0}, {10, 20, 32}},   // y to z
        {{0, q, 0}, {1, 0, 0}, {10, 20, 28}},   // x to -z
        {{0, 0, q}, {1, 0, 0}, {10, 22, 30}},   // x to y
        {{q, q, 0}, {0, 1, 0}, {12, 20, 30}},   // y to z by x, then z to x by y
        {{0, q, q}, {0, 0, 1}, {10, 22, 30}},   // z to x by y, then x to y by z
    };
    // The two-axis cases fix the order. With turns about x and y, (0, 1, 0) goes to z and then to
    // x, which doubled and moved gives (12, 20, 30); y before x would give (10, 20, 32).
    for (const Case& c : cases) {
        a.rotation = c.rotation;
        const Float3 p = transform_point(c.point, actor_transform(a));
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(p[k], c.expected[k], 1e-5f) << k;
    }
    const Mat4 m = actor_transform(a);
    // The scale must not reach the last column: with m[15] at 1, a transformed point needs no
    // division.
    EXPECT_EQ(m[3], 0.0f);
    EXPECT_EQ(m[15], 1.0f);
}

TEST(PhotoScene, BoundsOfThePosedActor) {
    PhotoScene scene = scene_with({"/SP.WAD"});
    const std::size_t demo = load(scene, "DemoBot");
    PhotoActor& a = *scene.find_actor(scene.place_actor(demo, {5, 1, -2}, 0));
    a.scale = 2.0f;
    const PhotoBounds b = scene.actor_bounds(a);
    // The demo body spans x -0.25..0.85 (the arm) and y 1..2.35 in model space.
    EXPECT_NEAR(b.min[1], 1 + 2 * 1.0f, 0.1f);
    // Scaled by 2 and raised by 1, the top is at 1 + 2 * 2.35 = 5.7.
    EXPECT_NEAR(b.max[1], 1 + 2 * 2.35f, 0.1f);
    EXPECT_NEAR(b.max[0], 5 + 2 * 0.85f, 0.2f);  // the idle sway tilts the arm
    // Unposed, the left edge would be at 5 - 2 * 0.25 = 4.5; asking only for less than 4.6 leaves
    // some room for the pose.
    EXPECT_LT(b.min[0], 5 - 2 * 0.2f);

    PhotoActor stray;
    // No such character exists, so there is nothing to measure and the bounds shrink to the
    // actor's position.
    stray.character = 9;
    stray.position = {1, 2, 3};
    const PhotoBounds none = scene.actor_bounds(stray);
    EXPECT_EQ(none.min, stray.position);
    EXPECT_EQ(none.max, stray.position);
}

TEST(PhotoScene, DrawOffsetsEachCharactersTexturesAfterThoseBeforeIt) {
    PhotoScene scene = scene_with({authoring::kDemoPhotoArchive});
    const std::size_t bot = load(scene, authoring::kDemoPhotoBot);
    const auto hero_textures = static_cast<std::int32_t>(scene.characters[0].textures.size());
    scene.place_actor(bot, {0, 0, 0}, 0);
    scene.place_actor(bot, {2, 0, 0}, 0);
    // Hidden actors are skipped, so the expected list below covers two actors, not three.
    scene.find_actor(scene.place_actor(bot, {4, 0, 0}, 0))->visible = false;
    DrawList list;
    // Stands for the images that come before the scene's own. It is nonzero so that a draw that
    // ignored it would give wrong indices.
    const std::int32_t base = 17;
    scene.draw(demo_player(), list, base);
    std::vector<std::int32_t> textures;
    for (const DrawCommand& c : list.commands) textures.push_back(c.texture);
    // The hero's textures are counted even though no hero is placed, because the offsets follow
    // the character list and not the actors.
    const std::int32_t first = base + hero_textures;
    const std::vector<std::int32_t> one = {first, first, first, first, first + 1};
    std::vector<std::int32_t> two = one;
    // Both visible actors share one character and therefore the same texture indices.
    two.insert(two.end(), one.begin(), one.end());
    EXPECT_EQ(textures, two);

    // Appending keeps what is already there: three images, then the hero's, then PhotoBot's two,
    // the same character order that draw() counts in.
    std::vector<NamedImage> all(3);
    scene.append_textures(all);
    ASSERT_EQ(all.size(), 3u + static_cast<std::size_t>(hero_textures) + 2u);
    EXPECT_EQ(all.back().key, authoring::kDemoPhotoTextureB);
}

// The hero's own drawing, then what the attachments should add, drawn directly.
struct HeroDraw {
    DrawList scene_list, expected;
};

// Draws the hero through the scene and again by hand with the listed attachments. Each attachment
// is a model number followed by its clip index and time, and the list has to be in the scene's
// drawing order, since the vertices are compared one by one.
HeroDraw draw_hero(const PhotoActor& setup, const std::vector<std::pair<int, std::pair<int, float>>>& attachments) {
    const PlayerAssets& p = demo_player();
    PhotoScene scene = scene_with({});
    PhotoActor& a = *scene.find_actor(scene.place_actor(0, {1, 0, 2}, 0.3f));
    const std::uint64_t id = a.id;
    // Replaces everything that placing set, including the turn, so the id and the position are put
    // back afterwards.
    a = setup;
    a.id = id;
    a.position = {1, 0, 2};
    HeroDraw d;
    scene.draw(p, d.scene_list, 0);
    std::vector<Mat4> bones;
    // Also collects the matrices of the posed bones, which the attachments below use as their
    // transforms.
    draw_skinned_model_ex(p.hero_model, scene.actor_clip(a), a.time, false, actor_transform(a), d.expected, 0, &bones,
                          nullptr, 0, nullptr, nullptr);
    for (const auto& [which, clip_time] : attachments) {
        const SkinnedModel* models[] = {&p.pack_model, &p.rotorpack_model, &p.wrench_model, &p.blaster_model};
        const AnimBank* banks[] = {&p.pack_clips, &p.rotorpack_clips, &p.wrench_clips, &p.blaster_clips};
        // Models 0 and 1, the packs, hang on the back bone; 2 and 3, the weapons, sit on the hand
        // bone.
        const Mat4& bone = bones[which < 2 ? kPhotoBackBone : kPhotoHandBone];
        draw_skinned_model(*models[which], &(*banks[which])[static_cast<std::size_t>(clip_time.first)], clip_time.second,
                           false, bone, d.expected);
    }
    return d;
}

TEST(PhotoScene, HeroAttachmentsFollowTheHeroClipOrTheChosenClips) {
    // The order has to match the model and clip tables in draw_hero().
    enum { kPack, kRotor, kWrench, kBlaster };
    struct Case {
        const char* what;
        // With follow set, some hero clips choose the attachments themselves: 11 uses pack clip 1
        // and adds the rotorpack, while 12, 13 and 55 show the wrench whichever weapon is chosen.
        std::uint32_t clip;
        float time;
        bool gorbu, follow;
        // Weapon 0 is none, 1 the wrench and 2 the blaster. Weapon clips are held to the bank's
        // range, so 99 plays clip 4 and -3 plays clip 0.
        std::int32_t weapon, weapon_clip, gorbu_clip;
        // The time for chosen clips: a weapon that the hero clip does not override, and a pack
        // that does not follow. A pack that follows uses the hero's own time instead.
        float attachment_time;
        // Clip 12 changes swing at 0.4 s: at 0.3 the wrench is still at the start of its clip 0,
        // and at 0.5 it is 0.5 - 0.4 = 0.1 into clip 3.
        std::vector<std::pair<int, std::pair<int, float>>> expected;
    } cases[] = {
        {"nothing attached", 3, 0.2f, false, true, 0, 0, 0, 0, {}},
        {"pack follows clip 0", 3, 0.2f, true, true, 0, 0, 0, 0, {{kPack, {0, 0.2f}}}},
        {"glide: pack clip 1 and the rotorpack", 11, 0.2f, true, true, 0, 0, 0, 0,
         {{kPack, {1, 0.2f}}, {kRotor, {4, 0.2f}}}},
        {"combo swing before the switch", 12, 0.3f, false, true, 2, 1, 0, 0.5f, {{kWrench, {0, 0.0f}}}},
        {"combo swing after the switch", 12, 0.5f, false, true, 2, 1, 0, 0.5f, {{kWrench, {3, 0.5f - 0.4f}}}},
        {"second swing", 13, 0.1f, false, true, 1, 0, 0, 0, {{kWrench, {3, 0.1f - 0.0666667f}}}},
        {"throw holds the wrench still", 55, 1.0f, false, true, 2, 2, 0, 0, {{kWrench, {0, 0.0f}}}},
        {"other clips use the chosen weapon", 3, 0.2f, false, true, 2, 1, 0, 0.7f, {{kBlaster, {1, 0.7f}}}},
        {"a weapon clip past the bank is held", 3, 0.2f, false, true, 1, 99, 0, 0.7f, {{kWrench, {4, 0.7f}}}},
        {"a negative weapon clip is held", 3, 0.2f, false, true, 1, -3, 0, 0.7f, {{kWrench, {0, 0.7f}}}},
        {"unfollowed pack", 11, 0.2f, true, false, 1, 2, 3, 0.4f, {{kPack, {3, 0.4f}}, {kWrench, {2, 0.4f}}}},
    };
    for (const Case& c : cases) {
        PhotoActor a;
        a.clip = c.clip;
        a.time = c.time;
        a.gorbu_attached = c.gorbu;
        a.follow_hero = c.follow;
        a.weapon = c.weapon;
        a.weapon_clip = c.weapon_clip;
        a.gorbu_clip = c.gorbu_clip;
        a.attachment_time = c.attachment_time;
        const HeroDraw d = draw_hero(a, c.expected);
        // Stops on a difference in count, so the loop below can index both lists.
        ASSERT_EQ(d.scene_list.vertices.size(), d.expected.vertices.size()) << c.what;
        // Gathers the result in one flag, so a wrong pose gives one failure for the case and not
        // one for each vertex.
        bool same = true;
        for (std::size_t i = 0; i < d.expected.vertices.size(); ++i)
            same = same && d.scene_list.vertices[i].position == d.expected.vertices[i].position;
        EXPECT_TRUE(same) << c.what;
        EXPECT_EQ(d.scene_list.commands.size(), d.expected.commands.size()) << c.what;
    }
}

TEST(PhotoScene, AHeroEntryWithFewerBonesOrClipsDrawsWithoutTheAttachment) {
    // A copy, because the shared assets are const and used by the other tests.
    PlayerAssets small = demo_player();
    small.hero_model = scene_with({}).characters[0].model;
    small.hero_model.bones.resize(kPhotoBackBone);  // neither attachment bone
    small.rotorpack_clips.resize(2);                 // no clip 4
    small.pack_clips.resize(1);                      // no glide clip
    PhotoScene scene;
    scene.reset(small);
    PhotoActor& a = *scene.find_actor(scene.place_actor(0, {}, 0));
    // The pack is attached by default, so with this both a back and a hand attachment are
    // requested, and neither has a bone to hang on.
    a.weapon = 2;
    DrawList bare, attached;
    draw_skinned_model(small.hero_model, scene.actor_clip(a), a.time, false, actor_transform(a), bare);
    scene.draw(small, attached, 0);
    // Equal counts mean that both attachments were left out while the hero was still drawn.
    EXPECT_EQ(attached.commands.size(), bare.commands.size());

    // With the bones back but the glide clips missing, only the weapon is added.
    small.hero_model = demo_player().hero_model;
    // Resetting builds the hero entry again from the changed assets and clears the earlier actor.
    scene.reset(small);
    PhotoActor& glide = *scene.find_actor(scene.place_actor(0, {}, 0));
    // Needs pack clip 1 and rotorpack clip 4, but the reduced banks hold one and two clips, so
    // both are left out.
    glide.clip = 11;
    glide.follow_hero = true;
    glide.weapon = 2;
    DrawList hero_only, with_weapon;
    draw_skinned_model(small.hero_model, scene.actor_clip(glide), 0, false, actor_transform(glide), hero_only);
    scene.draw(small, with_weapon, 0);
    // Each mesh of the blaster adds one command to those of the hero alone, so a pack drawn by
    // mistake would raise the count further.
    EXPECT_EQ(with_weapon.commands.size(), hero_only.commands.size() + small.blaster_model.meshes.size());
}

}  // namespace
}  // namespace pel
