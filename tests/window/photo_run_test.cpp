// Bounded hidden runs that stage photo mode from the command line and write a photo.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../host/demo_disc_file.h"
#include "authoring/demo_photo.h"
#include "host/photo_driving.h"
#include "tests/window/window_test_support.h"
#include "tools/window_session.h"

namespace pel {
namespace {

// Checks photo mode from outside and from inside. The fixture writes a demo disc into a temporary
// folder, runs the program on it hidden for a few frames, and judges the run by its exit code, its
// printed lines and the BMP files it leaves. To know where a staged character must appear, one
// test repeats the staging in its own process and projects points of the model into the picture.
// The last test starts no program: it drives a window session frame by frame, sets request flags
// on the photo state, and looks at what the next frame did with them.
struct PhotoRun : ::testing::Test {
    test::TempFolder dir;
    std::string disc;
    void SetUp() override { disc = test::write_demo_disc(dir); }

    // The list is taken by value, so the two common options go in front of the test's own without
    // changing the caller's list.
    test::RunResult run(std::vector<std::string> extra) {
        extra.insert(extra.begin(), {"--hidden", "--debug"});
        return run_disc(dir, disc, extra);
    }
};

// The search resumes one character after each match, so overlapping matches count too: "aa" is
// found twice in "aaa".
std::size_t count_of(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// The "; " before the zero keeps a count such as 10 from matching on its last digit. Output
// without this line at all also gives false.
bool no_gl_errors(const std::string& out) { return out.find("; 0 DX11 errors\n") != std::string::npos; }

// Where a point of the world lands in a width x height picture seen by the camera.
std::array<std::uint32_t, 2> project(const SceneCamera& camera, const Float3& p, std::uint32_t width,
                                     std::uint32_t height) {
    const Mat4 m = camera.view_projection(width, height);
    float clip[4];
    // The point is a row vector with w = 1 multiplied by the matrix, so the translation is in
    // m[12] to m[15].
    for (int c = 0; c < 4; ++c) clip[c] = p[0] * m[c] + p[1] * m[4 + c] + p[2] * m[8 + c] + m[12 + c];
    const float x = (clip[0] / clip[3] + 1.0f) / 2.0f * static_cast<float>(width);
    // Clip y points up while picture rows count down, hence 1 - y. At a height of 360, a y of 0.5
    // after the division lands on row 90.
    const float y = (1.0f - clip[1] / clip[3]) / 2.0f * static_cast<float>(height);
    return {static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y)};
}

// The photo robot's orange texture (240, 140, 20) under the level's light: its hue is kept.
bool orange(const Rgb& c) {
    // Ratios to red are compared in whole numbers, so brightness drops out. At half light the
    // texture is (120, 70, 10): 7000 lies within 5400..8400, and 1000 is below 2400. The floor on
    // red is needed because black would pass all three ratios.
    return c[0] > 30 && c[1] * 100 >= c[0] * 45 && c[1] * 100 <= c[0] * 70 && c[2] * 100 <= c[0] * 20;
}

TEST_F(PhotoRun, TheStagedCharacterStandsWhereItsTransformPutsIt) {
    const std::string shot = (dir / "new.bmp").string();
    // Two frames are run so that a photo repeated on the second one would show up in the count of
    // saved lines.
    const test::RunResult r = run({"--photo", "--photo-model", authoring::kDemoPhotoBot, "--photo-clip", "0",
                                   "--photo-time", "0.5", "--photo-shot", shot, "--frames", "2", "--width", "640",
                                   "--height", "360"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(no_gl_errors(r.out)) << r.out;
    EXPECT_EQ(count_of(r.out, "Photo saved: "), 1u) << r.out;  // the first frame only
    EXPECT_NE(r.out.find("Photo saved: " + shot + " (640 x 360)\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(" catalog entries, 2 staged actors, clip 0 at 0.500s\n"), std::string::npos) << r.out;
    const Bmp photo = read_bmp(shot);
    ASSERT_EQ(photo.width, 640u);
    ASSERT_EQ(photo.height, 360u);

    // The same staging in this process gives the camera and the robot's transform.
    GameDisc game;
    PlayerAssets player;
    World world;
    PhotoUi ui;
    SceneCamera camera;
    std::string error;
    ASSERT_TRUE(game.open(disc, &error)) << error;
    ASSERT_TRUE(load_player_assets(game.image, player, &error)) << error;
    ASSERT_TRUE(game.load_level("/WAD/01.WAD", &error)) << error;
    ASSERT_TRUE(world.reset_and_place_hero(game.level, error, true)) << error;
    // These options must equal those of the first command line; another clip or time could pose
    // the robot differently from the photo.
    OptionValues o;
    o.photo_models = {authoring::kDemoPhotoBot};
    o.photo_clip = 0;
    o.photo_time = 0.5f;
    ::testing::internal::CaptureStdout();
    stage_photo_mode(ui, game, player, world, true, camera, o);
    ::testing::internal::GetCapturedStdout();
    // The staging must leave the robot as the selected actor, since its transform is looked up
    // through the selection.
    const Mat4 robot = actor_transform(*ui.scene.find_actor(ui.scene.selected_id));

    // Points on the front and back of its torso (x -0.25..0.25, y 1..2 at z +-0.12).
    const std::string without = (dir / "without.bmp").string();
    // The same picture without the robot is the control: the level or the hero could be orange at
    // these pixels by themselves.
    const test::RunResult plain = run({"--photo", "--photo-shot", without, "--frames", "2", "--width", "640",
                                       "--height", "360"});
    ASSERT_EQ(plain.code, 0) << plain.err;
    const Bmp hero_only = read_bmp(without);
    ASSERT_EQ(hero_only.width, 640u);
    for (const Float3& point : {Float3{0.0f, 1.5f, 0.12f}, Float3{-0.1f, 1.3f, -0.12f}, Float3{0.1f, 1.8f, 0.12f}}) {
        // Model space to world by the robot's transform, then world to pixel by the camera. The
        // two size checks that follow keep the pixel reads inside the picture.
        const auto [x, y] = project(camera, transform_point(point, robot), 640, 360);
        ASSERT_LT(x, 640u);
        ASSERT_LT(y, 360u);
        EXPECT_TRUE(orange(photo.at(x, y))) << x << ", " << y << ": " << photo.at(x, y)[0] << " "
                                            << photo.at(x, y)[1] << " " << photo.at(x, y)[2];
        EXPECT_FALSE(orange(hero_only.at(x, y))) << x << ", " << y << ": " << hero_only.at(x, y)[0] << " "
                                                 << hero_only.at(x, y)[1] << " " << hero_only.at(x, y)[2];
    }
}

TEST_F(PhotoRun, AFourKPhotoInA1080pWindowLeavesTheWindowsSize) {
    const std::string shot = (dir / "big.bmp").string();
    const std::string end = (dir / "end.bmp").string();
    // The resolution option gives the height; the width follows the window's shape, 2160 * 1920 /
    // 1080 = 3840. The capture is a second picture, of the window itself, and shows that the
    // larger photo did not resize it.
    const test::RunResult r = run({"--photo-shot", shot, "--photo-resolution", "2160", "--frames", "2", "--capture",
                                   end, "--width", "1920", "--height", "1080"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(no_gl_errors(r.out)) << r.out;
    EXPECT_NE(r.out.find("Photo saved: " + shot + " (3840 x 2160)\n"), std::string::npos) << r.out;
    const Bmp big = read_bmp(shot);
    EXPECT_EQ(big.width, 3840u);
    EXPECT_EQ(big.height, 2160u);
    const Bmp last = read_bmp(end);
    EXPECT_EQ(last.width, 1920u);
    EXPECT_EQ(last.height, 1080u);
}

TEST_F(PhotoRun, StagingRefusalsAndAnExistingPhotoEndTheRunWithExitCode1) {
    const std::string taken = (dir / "taken.bmp").string();
    // The content does not matter, only that a file already has this name.
    test::write_text(taken, "already here");
    struct Case {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"--photo-model", "Nobody"}, "Photo character not found: Nobody"},
        {{"--photo-model", "PhotoWrongBank"}, "Animation bank does not match this skeleton"},
        {{"--photo-model", "PhotoNoTexture"},
         "Missing character texture " + std::to_string(authoring::kDemoPhotoMissingTexture)},
        {{"--photo-model", authoring::kDemoPhotoBot, "--photo-clip", "3"}, "Photo clip index out of range"},
        {{"--photo", "--photo-time", "nan"}, "Photo time must be a finite nonnegative number"},
        {{"--photo", "--photo-time", "-1"}, "Photo time must be a finite nonnegative number"},
        {{"--photo", "--photo-time", "inf"}, "Photo time must be a finite nonnegative number"},
        {{"--photo-shot", taken}, "Capture file already exists: " + taken},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        // The bound on frames also ends a run that wrongly accepts its options, which then fails
        // on the exit code.
        args.insert(args.end(), {"--frames", "2", "--width", "640", "--height", "360"});
        const test::RunResult r = run(args);
        EXPECT_EQ(r.code, 1) << c.message;
        // Matching the end with both line breaks demands that the message is the whole last line
        // of standard error.
        EXPECT_TRUE(r.err.ends_with("\nNative engine: " + c.message + "\n")) << r.err;  // after the load's lines
    }
}

}  // namespace
}  // namespace pel

namespace pel {
namespace {

// A hidden run of level 01 driven frame by frame, its photo mode in reach.
TEST(PhotoModeLoop, EnteringPhotographingAndLeavingInARunningLevel) {
    test::TempFolder dir;
    const std::string disc = test::write_demo_disc(dir);
    test::ScopedEnv app_data("LOCALAPPDATA", dir.path().string());
    const std::filesystem::path old = std::filesystem::current_path();
    // The working folder belongs to the whole process, so it is put back at the end, before the
    // temporary folder is removed.
    std::filesystem::current_path(dir.path());  // photos go under the working folder
    {
        // The inner block destroys the session while the temporary folder is still the working
        // folder.
        tools::WindowSession w;
        ::testing::internal::CaptureStdout();
        const bool started = w.start(disc, {640, 360, 240, false});
        ASSERT_TRUE(started) << w.error;
        for (int i = 0; i < 3; ++i) w.runner->frame(false);
        PhotoUi& photo = w.photo;
        EXPECT_FALSE(photo.active);

        // The front end's button: carried out at the next frame, without F2's conditions.
        photo.enter_requested = true;
        w.runner->frame(false);
        EXPECT_TRUE(photo.active);
        EXPECT_FALSE(photo.enter_requested);
        ASSERT_EQ(photo.scene.actors.size(), 1u);  // the hero as he stands
        EXPECT_FALSE(photo.scene.show_gameplay_hero);
        EXPECT_FALSE(photo.textures_changed);  // uploaded in that frame
        EXPECT_EQ(photo.scan_position, 0u);    // a hidden run does not scan
        // Both values are read after the entering frame and compared exactly, so even a small step
        // of the game in the next five frames would fail.
        const float frozen = photo.entry_fraction;
        const Float3 hero = w.s.world.position;
        for (int i = 0; i < 5; ++i) w.runner->frame(false);
        EXPECT_EQ(w.s.world.position, hero);  // gameplay is frozen
        EXPECT_EQ(photo.entry_fraction, frozen);

        // A photo at the window's size into screenshots/Pellamore.
        photo.photo_requested = true;
        w.runner->frame(false);
        EXPECT_FALSE(photo.photo_requested);
        ASSERT_EQ(photo.message.rfind("Saved ", 0), 0u) << photo.message;
        // Six is the length of "Saved "; the rest of the message is the path.
        const std::filesystem::path saved = photo.message.substr(6);
        EXPECT_EQ(saved.parent_path(), dir.path() / "screenshots" / "Pellamore");
        EXPECT_EQ(saved.filename().string().rfind("Photo_", 0), 0u);
        const Bmp picture = read_bmp(saved);
        EXPECT_EQ(picture.width, 640u);
        EXPECT_EQ(picture.height, 360u);

        // Leaving keeps the staged scene for the next visit.
        photo.leave_requested = true;
        w.runner->frame(false);
        EXPECT_FALSE(photo.active);
        EXPECT_FALSE(photo.leave_requested);
        EXPECT_EQ(photo.scene.actors.size(), 1u);
        photo.enter_requested = true;
        w.runner->frame(false);
        EXPECT_TRUE(photo.active);
        // Still one actor: entering again reuses the staged hero and does not add a second.
        EXPECT_EQ(photo.scene.actors.size(), 1u);
        // The capture spans the whole session, so the line printed when the photo was taken is
        // still in it and must name the same path as the message.
        const std::string out = ::testing::internal::GetCapturedStdout();
        EXPECT_NE(out.find("Photo saved: " + saved.string() + " (640 x 360)\n"), std::string::npos) << out;
        EXPECT_EQ(w.runner->shutdown(), 0);
    }
    std::filesystem::current_path(old);
}

}  // namespace
}  // namespace pel
