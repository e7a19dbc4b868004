// Photo mode staged from the command line on the demo disc's level 01.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "authoring/demo_photo.h"
#include "demo_disc_file.h"
#include "host/photo_driving.h"

namespace pel::test {
namespace {

// A loaded level with the hero placed and photo mode not yet entered. Staging changes the photo
// state and the camera, so tests build a new one for each case.
struct StagedLevel {
    TempFolder dir;
    GameDisc disc;
    PlayerAssets player;
    World world;
    PhotoUi photo;
    SceneCamera camera;
    // The order matters: the disc is opened before player assets and level are read from it, the
    // hero is placed in the loaded level, and the clips are bound to the world last.
    StagedLevel() {
        std::string error;
        EXPECT_TRUE(disc.open(write_demo_disc(dir), &error)) << error;
        EXPECT_TRUE(load_player_assets(disc.image, player, &error)) << error;
        EXPECT_TRUE(disc.load_level("/WAD/01.WAD", &error)) << error;
        EXPECT_TRUE(world.reset_and_place_hero(disc.level, error, true)) << error;
        world.bind_player_assets(player.hero_clips, player);
    }
    // The refusal's text, empty when the staging went through; the printed line in `out`.
    std::string stage(const OptionValues& options, std::string* out = nullptr, bool placed = true) {
        ::testing::internal::CaptureStdout();
        // Staging reports a refusal by throwing std::runtime_error. Catching it here lets the
        // capture end on both paths and turns success into an empty string.
        std::string error;
        try {
            stage_photo_mode(photo, disc, player, world, placed, camera, options);
        } catch (const std::runtime_error& e) {
            error = e.what();
        }
        const std::string printed = ::testing::internal::GetCapturedStdout();
        if (out) *out = printed;
        return error;
    }
};

// Options that ask for photo mode with the given characters; the other fields keep their defaults,
// so a test sets just what it is about.
OptionValues photo_options(std::vector<std::string> models = {}) {
    OptionValues o;
    o.photo = true;
    o.photo_models = std::move(models);
    return o;
}

TEST(PhotoStaging, EveryRefusalWithItsMessage) {
    struct Case {
        const char* what;
        OptionValues options;
        bool placed;
        std::string message;
    };
    // Takes the options by value, changes the copy and returns it, so that a table row can state
    // its one difference in place.
    auto with = [](OptionValues o, auto change) {
        change(o);
        return o;
    };
    // NaN is a case of its own because a plain "less than zero" check lets it through: comparisons
    // with NaN are false.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // "PhotoBot" comes before the unknown name to show that one good character does not save the
    // list. Clip 3 is just past that character's clips, while the hero's row uses a far larger
    // index. The time rows cover both a named character and the hero alone.
    const Case cases[] = {
        {"no level", photo_options(), false, "Photo mode requires a loaded level"},
        {"unknown character", photo_options({"PhotoBot", "Nobody"}), true, "Photo character not found: Nobody"},
        {"refused character", photo_options({"PhotoWrongBank"}), true, "Animation bank does not match this skeleton"},
        {"clip past the clips", with(photo_options({"PhotoBot"}), [](OptionValues& o) { o.photo_clip = 3; }), true,
         "Photo clip index out of range"},
        {"hero clip past the clips", with(photo_options(), [](OptionValues& o) { o.photo_clip = 100; }), true,
         "Photo clip index out of range"},
        {"NaN time", with(photo_options({"PhotoBot"}), [&](OptionValues& o) { o.photo_time = nan; }), true,
         "Photo time must be a finite nonnegative number"},
        {"infinite time", with(photo_options(), [&](OptionValues& o) { o.photo_time = inf; }), true,
         "Photo time must be a finite nonnegative number"},
        {"negative time", with(photo_options(), [](OptionValues& o) { o.photo_time = -1.0f; }), true,
         "Photo time must be a finite nonnegative number"},
    };
    for (const Case& c : cases) {
        // A new level for each row, so that a refused staging cannot influence the next one.
        StagedLevel s;
        EXPECT_EQ(s.stage(c.options, nullptr, c.placed), c.message) << c.what;
    }
}

TEST(PhotoStaging, AFailingArchiveEndsTheStaging) {
    StagedLevel s;
    // The list is filled first and the damaged archive appended. Staging has to work with the list
    // it finds: building it anew would drop the added entry, and the expected error would not
    // appear.
    s.photo.list_archives(s.disc.image, s.player);
    s.photo.archives.push_back(authoring::kDemoPhotoDamagedArchive);
    // The next test stages the same character without trouble, so the refusal here comes from the
    // added archive alone.
    EXPECT_EQ(s.stage(photo_options({"PhotoBot"})),
              std::string("WAD checksum mismatch (in ") + authoring::kDemoPhotoDamagedArchive + ")");
}

TEST(PhotoStaging, StagesTheNamedCharactersBesideTheHeroAndFramesTheLast) {
    StagedLevel s;
    OptionValues o = photo_options({"PhotoBot", "DemoBot"});
    // Clip and time apply to the last named character; the one before it keeps clip 0.
    o.photo_clip = 1;
    // Longer than the clip, to see the time held at the clip's end instead of being refused or
    // wrapped.
    o.photo_time = 5.0f;
    o.photo_hide_ui = true;
    o.photo_resolution = 2160;
    o.photo_shot = s.dir / "new.bmp";
    std::string printed;
    ASSERT_EQ(s.stage(o, &printed), "");
    const PhotoScene& scene = s.photo.scene;
    ASSERT_EQ(scene.actors.size(), 3u);  // the staged hero, then the two
    EXPECT_EQ(scene.actors[0].character, 0u);
    const Float3 hero = s.world.position;
    EXPECT_EQ(scene.actors[1].name, "PhotoBot");
    // Characters stand in a row along x, 1.5 apart: the first at hero + 1 * 1.5, the second at
    // hero + 2 * 1.5 = 3.0. Height and depth are the hero's.
    EXPECT_EQ(scene.actors[1].position, (Float3{hero[0] + 1.5f, hero[1], hero[2]}));
    EXPECT_EQ(scene.actors[2].name, "DemoBot");
    EXPECT_EQ(scene.actors[2].position, (Float3{hero[0] + 3.0f, hero[1], hero[2]}));
    // They also face the way the hero does.
    EXPECT_EQ(scene.actors[2].rotation[1], s.world.heading);
    // The last character is the selected one, which is also the one that the camera frames.
    EXPECT_EQ(scene.selected_id, scene.actors[2].id);
    EXPECT_EQ(scene.actors[2].clip, 1u);
    EXPECT_EQ(scene.actors[2].time, 1.0f);  // the wave clip's duration
    EXPECT_EQ(scene.actors[1].clip, 0u);
    EXPECT_EQ(s.photo.tab_request, 1);
    EXPECT_TRUE(s.photo.active);
    EXPECT_FALSE(s.photo.ui_visible);
    // Index 2 is the 2160 line size, as the table in the next test shows for the other values.
    EXPECT_EQ(s.photo.render_size, 2);
    // Follows from the given file name; without one no photo is requested.
    EXPECT_TRUE(s.photo.photo_requested);
    // Finding characters by name takes a full pass over the archives, so the scan position is
    // already at the end.
    EXPECT_EQ(s.photo.scan_position, s.photo.archives.size());  // no second scan of the same archives

    // The expected view comes from the same framing function applied to a new camera, so the test
    // does not fix any numbers of its own.
    SceneCamera framed;
    s.photo.frame_actor(framed, scene.actors[2]);
    EXPECT_EQ(s.camera.x, framed.x);
    EXPECT_EQ(s.camera.z, framed.z);
    // The saved camera holds the framed view as well, not the view from before staging.
    EXPECT_EQ(s.photo.saved_camera.x, framed.x);
    EXPECT_EQ(s.photo.saved_camera.yaw, framed.yaw);
    char line[160];
    std::snprintf(line, sizeof line, "Photo mode: %zu catalog entries, 3 staged actors, clip 1 at 1.000s\n",
                  scene.catalogue.size());
    // The time printed is the limited 1.000, not the 5 seconds asked for.
    EXPECT_EQ(printed, line);
}

TEST(PhotoStaging, WithoutCharactersTheStagedHeroIsFramed) {
    struct Case {
        // Only 1080 and 2160 select a fixed size here; 720 and 0 both give index 0.
        std::int32_t resolution, size;
    } cases[] = {{1080, 1}, {2160, 2}, {720, 0}, {0, 0}};
    for (const Case& c : cases) {
        StagedLevel s;
        OptionValues o = photo_options();
        o.photo_time = 0.5f;
        o.photo_resolution = c.resolution;
        std::string printed;
        ASSERT_EQ(s.stage(o, &printed), "");
        ASSERT_EQ(s.photo.scene.actors.size(), 1u);
        const PhotoActor& hero = s.photo.scene.actors[0];
        // The same limit as above, for a hero clip whose length the test reads from the scene
        // instead of assuming it.
        EXPECT_EQ(hero.time, std::min(0.5f, s.photo.scene.actor_clip(hero)->duration));
        EXPECT_TRUE(s.photo.ui_visible);
        EXPECT_FALSE(s.photo.photo_requested);
        EXPECT_EQ(s.photo.render_size, c.size);
        // Without names there is nothing to look up, so staging reads no archives and the
        // catalogue holds one entry.
        EXPECT_EQ(s.photo.scan_position, 0u);  // the catalogue is left to the background scan
        char line[160];
        std::snprintf(line, sizeof line, "Photo mode: 1 catalog entries, 1 staged actors, clip %u at %.3fs\n",
                      hero.clip, static_cast<double>(hero.time));
        EXPECT_EQ(printed, line);
    }
}

TEST(PhotoStaging, PhotoSizesAndFileNames) {
    // Index 1 and 2 give fixed sizes whatever the display is. Index 0 gives the display's own
    // size, and so does the unknown index 7.
    EXPECT_EQ(photo_target_size(2, 1280, 720).width, 3840u);
    EXPECT_EQ(photo_target_size(2, 1280, 720).height, 2160u);
    EXPECT_EQ(photo_target_size(1, 1280, 720).width, 1920u);
    EXPECT_EQ(photo_target_size(1, 1280, 720).height, 1080u);
    EXPECT_EQ(photo_target_size(0, 1280, 720).width, 1280u);
    EXPECT_EQ(photo_target_size(7, 1280, 720).height, 720u);

    // A given name is used unchanged, and the clock value is ignored.
    EXPECT_EQ(photo_file_path("given.bmp", 5), "given.bmp");
    TempFolder dir;
    // The default path is made under the working folder, so the test moves into a temporary one.
    // It goes back before the checks, so that the folder is not in use when it is removed.
    const std::filesystem::path old = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    const std::filesystem::path made = photo_file_path({}, 17420000000000000ull);
    std::filesystem::current_path(old);
    EXPECT_EQ(made, dir.path() / "screenshots" / "Pellamore" / "Photo_17420000000000000.bmp");
    // Asking for the path also creates its folders, so the caller can write the file straight
    // away.
    EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "screenshots" / "Pellamore"));
    const std::uint64_t now = photo_clock_now();
    EXPECT_GT(now, 16000000000000000ull);  // after 2020
}

}  // namespace
}  // namespace pel::test

namespace pel::test {
namespace {

// The function under test is a plain mapping from key and state flags to requested actions, so a
// table covers it without a window or input device.
TEST(PhotoKeys, WhatEachKeyAsksForInAndOutOfPhotoMode) {
    struct Case {
        const char* what;
        PhotoKeyInput in;
        PhotoKeyActions want;
    };
    // The flags are given by position: active, F1, F2, F12, Esc, popup open, may enter. Rows of
    // the table rely on this order.
    auto keys = [](bool active, bool f1, bool f2, bool f12, bool esc, bool popup, bool may_enter) {
        PhotoKeyInput in;
        in.active = active;
        in.f1 = f1;
        in.f2 = f2;
        in.f12 = f12;
        in.esc = esc;
        in.popup_open = popup;
        in.may_enter = may_enter;
        return in;
    };
    // Also by position, and in the field order of PhotoKeyActions: toggle the window, ask to
    // leave, leave now, ask for a photo, enter.
    auto acts = [](bool window, bool leave, bool now, bool photo, bool enter) {
        return PhotoKeyActions{window, leave, now, photo, enter};
    };
    // Whether photo mode is active decides first. F2 outside it enters only where that is allowed,
    // while inside it asks to leave even though may_enter is set. Esc leaves at once, but with a
    // popup open it causes no action here.
    const Case cases[] = {
        {"F2 enters where it may", keys(false, false, true, false, false, false, true), acts(0, 0, 0, 0, 1)},
        {"F2 with a panel, movie or pause menu", keys(false, false, true, false, false, false, false), acts(0, 0, 0, 0, 0)},
        {"F1 outside is the options window's", keys(false, true, false, false, false, false, true), acts(0, 0, 0, 0, 0)},
        {"F12 and Esc outside do nothing here", keys(false, false, false, true, true, false, true), acts(0, 0, 0, 0, 0)},
        {"F1 toggles the window", keys(true, true, false, false, false, false, false), acts(1, 0, 0, 0, 0)},
        {"F2 asks to leave", keys(true, false, true, false, false, false, true), acts(0, 1, 0, 0, 0)},
        {"F12 asks for a photo", keys(true, false, false, true, false, false, false), acts(0, 0, 0, 1, 0)},
        {"Esc leaves at once", keys(true, false, false, false, true, false, false), acts(0, 0, 1, 0, 0)},
        {"Esc with a popup open stays", keys(true, false, false, false, true, true, false), acts(0, 0, 0, 0, 0)},
    };
    for (const Case& c : cases) {
        const PhotoKeyActions a = photo_key_actions(c.in);
        // Fields are compared one by one, so a failure shows which action was wrong and in which
        // row.
        EXPECT_EQ(a.toggle_window, c.want.toggle_window) << c.what;
        EXPECT_EQ(a.request_leave, c.want.request_leave) << c.what;
        EXPECT_EQ(a.leave_now, c.want.leave_now) << c.what;
        EXPECT_EQ(a.request_photo, c.want.request_photo) << c.what;
        EXPECT_EQ(a.request_enter, c.want.request_enter) << c.what;
    }
}

}  // namespace
}  // namespace pel::test
