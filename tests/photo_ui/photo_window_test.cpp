// The photo-mode window drawn into a Dear ImGui context without a window.
#include <gtest/gtest.h>

#include "authoring/demo_photo.h"
#include "photo_ui/photo_ui.h"
#include "tests/imgui_frames.h"
#include "tests/photo/photo_fixture.h"
#include "world/world.h"

namespace pel::test {
namespace {

// The expected window position and height below are worked out from this size, so it has to stay
// DrawnPhoto's default.
constexpr float kWidth = 1280.0f, kHeight = 720.0f;

// Everything one test needs to draw the window. The member order matters: world refers into hero,
// so hero must be built before it, and the constructor body uses world only once all members
// exist.
struct DrawnPhoto {
    PlacedHero hero;
    World& world = hero.world;
    PhotoUi ui;
    SceneCamera camera;
    ImGuiFrames imgui;
    explicit DrawnPhoto(float width = kWidth, float height = kHeight) : imgui(width, height) {
        ui.list_archives(demo_iso(), demo_player());
        ui.enter(camera, world, 1.0f);
    }
    // Runs two frames and returns the text of the second only. ImGui applies a tab choice and
    // measured content sizes a frame late, so the first frame's text can still show the state
    // before a change.
    std::string draw() {
        imgui.frame([&] { ui.draw(camera, demo_iso(), demo_player(), world); });
        return imgui.frame([&] { ui.draw(camera, demo_iso(), demo_player(), world); });
    }
};

TEST(PhotoWindow, FillsTheRightEdgeWithTheCharactersTab) {
    DrawnPhoto d;
    const std::string shown = d.draw();
    const ImGuiWindow* w = ImGuiFrames::shown_window("Photo mode");
    ASSERT_NE(w, nullptr);
    // The window is 370 wide with a margin of 16, so its left edge is at 1280 - 370 - 16 = 894 and
    // its height is 720 - 2 x 16 = 688.
    EXPECT_FLOAT_EQ(w->Pos.x, kWidth - 370 - 16);
    EXPECT_FLOAT_EQ(w->Pos.y, 16);
    EXPECT_FLOAT_EQ(w->Size.x, 370);
    EXPECT_FLOAT_EQ(w->Size.y, kHeight - 32);
    EXPECT_TRUE(w->Flags & ImGuiWindowFlags_NoMove);
    EXPECT_TRUE(w->Flags & ImGuiWindowFlags_NoResize);
    EXPECT_TRUE(w->Flags & ImGuiWindowFlags_NoCollapse);
    for (const char* line : {"Gameplay frozen | F2 / Esc: return", "Photo characters (1 / 64)", "1  Vandrel (default)",
                             "Disc library: 1 models", "Search characters", "Vandrel (default)  [/ART/HEROSKIN.PAK]",
                             "Current render size", "Beside Vandrel", "Spawn character"})
        EXPECT_TRUE(has_line(shown, line)) << line << "\n" << shown;
    // The total comes from the listed archives, so a demo disc with more of them needs no change
    // here.
    const std::string scanning = "Reading 1 / " + std::to_string(d.ui.archives.size()) + " archives...";
    EXPECT_TRUE(has_line(shown, scanning)) << shown;
    EXPECT_TRUE(has_line(shown, "100 clips | 112 bones")) << shown;

    d.ui.message = "Saved photo.bmp";
    EXPECT_TRUE(has_line(d.draw(), "Saved photo.bmp"));
    // Hiding takes effect only when frames run again, hence the draw before the window is looked
    // up.
    d.ui.ui_visible = false;
    d.draw();
    EXPECT_EQ(ImGuiFrames::shown_window("Photo mode"), nullptr);
}

// The window's texts show whole at both display sizes, also a photo's long path.
TEST(PhotoWindow, NoTextIsCutOffAtEitherDisplaySize) {
    // Each size gets its own DrawnPhoto, so no layout carries over from the other. Comparing with
    // an empty list makes a failure print the names of the clipped windows.
    for (const ImVec2 size : {ImVec2(1280, 720), ImVec2(1920, 1080)}) {
        DrawnPhoto d(size.x, size.y);
        d.ui.message = "Saved /home/player/games/pellamore/screenshots/Pellamore/Photo_17654123456789012.bmp";
        d.draw();
        EXPECT_EQ(ImGuiFrames::clipped_windows(), std::vector<std::string>{}) << size.x << " x " << size.y;
    }
}

TEST(PhotoWindow, ATabRequestShowsThePoseTabOnce) {
    DrawnPhoto d;
    d.draw();
    // Tabs are requested by index, and -1 means no request. The first of draw()'s two frames can
    // take the request and the second shows the result.
    d.ui.tab_request = 1;
    const std::string pose = d.draw();
    EXPECT_EQ(d.ui.tab_request, -1);
    for (const char* line : {"1  Vandrel (default)", "Find animation", "Attachments"})
        EXPECT_TRUE(has_line(pose, line)) << line << "\n" << pose;
    // The clip index counts from 0 but is shown from 1, so clip 0 reads "1 / 100".
    const std::string clip_line =
        std::to_string(d.ui.scene.actors[0].clip + 1) + " / 100   " + d.ui.scene.actor_clip(d.ui.scene.actors[0])->name;
    EXPECT_TRUE(has_line(pose, clip_line)) << clip_line << "\n" << pose;
    EXPECT_TRUE(has_line(d.draw(), "Find animation"));  // the Pose tab stays chosen

    // Without a selection the tab says how to get one.
    d.ui.scene.selected_id = 0;
    EXPECT_TRUE(has_line(d.draw(), "Spawn or select a photo character in Characters."));
}

}  // namespace
}  // namespace pel::test
