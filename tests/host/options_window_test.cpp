// The options window and the level status overlay, drawn into a Dear ImGui
// context without a window over a loaded demo level.
#include <gtest/gtest.h>

#include "camera/scene_camera.h"
#include "host/options_window.h"
#include "host/window_loop.h"
#include "tests/host/demo_disc_file.h"
#include "tests/imgui_frames.h"
#include "tools/level_session.h"

namespace pel::test {
namespace {

// Reads in binary so the bytes can be compared exactly. A file that cannot be opened gives an
// empty string, not an error.
std::string file_text(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The run's objects around a loaded level, as the window run holds them.
struct OptionsScene {
    // Declared first and so destroyed last: the folder outlives the session that reads the disc in
    // it.
    TempFolder dir;
    tools::LevelSession s;
    OptionValues options;
    // These references are shorthands into the session, so a value set through them is the one the
    // windows draw. They have to follow s in the declaration order.
    SessionSettings& settings = s.settings;
    Frontend& screens = s.screens;
    const std::string& level_path = s.level_path;
    std::uint64_t& level_ticks = s.level_ticks;
    // Optional because it can be built only in the constructor body, once the session has its
    // level.
    std::optional<WindowLoop> loop;
    SceneCamera camera;
    // The window positions expected in the first test are derived from this display size.
    ImGuiFrames imgui{1280, 1400};
    bool upload_ok = true;

    // The disc is opened before the level is loaded, and the loop is made from the finished
    // session. Failures are recorded with EXPECT because gtest's ASSERT macros return from the
    // function, which a constructor does not allow.
    OptionsScene() {
        s.open(write_inspector_disc(dir));
        const SessionResult loaded = s.load("/WAD/01.WAD");
        EXPECT_TRUE(loaded) << loaded.message;
        // A number other than zero, so that the status line can show it and a later level load can
        // be seen to reset it.
        level_ticks = 40;
        // Both settings files are placed in the temporary folder, which keeps the tests away from
        // a player's real ones.
        settings.play_style_path = dir / "play-style.ini";
        s.pause_path = dir / "pause.ini";
        loop.emplace(s, options);
        loop->options_window.open = true;
        loop->options_window.inspector_selection = level_path;
        screens.enter_gameplay();
    }

    // The returned function draws one frame's overlay and options window. It holds a pointer to
    // this scene, so it must not outlive it. The run object is rebuilt for each frame from the
    // scene's present state.
    std::function<void()> drawing() {
        return [this] {
            draw_level_status(s);
            OptionsWindowRun run{s, camera, loop->volumes, loop->status_text, loop->running};
            // Takes the place of the upload to the graphics device; clearing upload_ok makes it
            // fail with a known message.
            run.upload_level = [this](std::string* e) {
                if (!upload_ok) *e = "upload refused";
                return upload_ok;
            };
            draw_options_window(loop->options_window, run);
        };
    }
    // Draws twice and returns the text of the second frame, because Dear ImGui sizes some content
    // from what it measured in the frame before.
    std::string draw() {
        imgui.frame(drawing());
        return imgui.frame(drawing());
    }
    // Draws before clicking, so that the text is looked up in the present layout and not in one
    // from before the last change. The result tells whether the click was made, which callers
    // assert.
    bool click(const std::string& text) {
        draw();
        return imgui.click(text, drawing());
    }
};

TEST(OptionsWindow, PlaceLinesAndTheStatusOverlay) {
    OptionsScene o;
    const std::string shown = o.draw();
    for (const char* line : {"Pellamore options (F1)", "Gameplay options", "Strafe with Z / L2 (XInput LT)",
                             "Save gameplay preferences  Reset options", "State: level_bootstrap | 40 active level ticks",
                             "XInput: disconnected | buttons 00000000", "Inspect a level", "Exit",
                             "WASD: move | Space: jump / double jump / hold to glide",
                             "Mouse / E: fire | F: wrench | G: throw | Z / L2: strafe | F2: photo mode",
                             "Blaster | shots 0 | hits 0"})
        EXPECT_TRUE(has_line(shown, line)) << line << "\n" << shown;
    EXPECT_NE(shown.find("/WAD/01.WAD | "), std::string::npos);
    EXPECT_NE(shown.find("Enemies " + std::to_string(o.s.world.enemies.size()) + " | defeated 0 | health "),
              std::string::npos);
    EXPECT_NE(shown.find("0 clock ticks at 30 Hz"), std::string::npos);
    const ImGuiWindow* w = ImGuiFrames::shown_window("Pellamore options (F1)");
    ASSERT_NE(w, nullptr);
    // The window touches the right edge of the 1280 wide display and leaves 24 above and below,
    // hence the height of 1400 - 48 = 1352.
    EXPECT_FLOAT_EQ(w->Pos.x, 1280 - 440);
    EXPECT_FLOAT_EQ(w->Pos.y, 24);
    EXPECT_FLOAT_EQ(w->Size.x, 440);
    EXPECT_FLOAT_EQ(w->Size.y, 1400 - 48);
    const ImGuiWindow* status = ImGuiFrames::shown_window("##level_status");
    ASSERT_NE(status, nullptr);
    EXPECT_FLOAT_EQ(status->Pos.x, 20);
    // The overlay is placed from the bottom edge, 150 above it.
    EXPECT_FLOAT_EQ(status->Pos.y, 1400 - 150);
    // The overlay must let mouse input through to what lies beneath it.
    EXPECT_TRUE(status->Flags & ImGuiWindowFlags_NoMouseInputs);

    // Off the gameplay screen: no overlay, and no gameplay controls.
    o.screens.screen = FrontendScreen::title;
    o.screens.level_started = false;
    const std::string title = o.draw();
    EXPECT_EQ(ImGuiFrames::shown_window("##level_status"), nullptr);
    EXPECT_FALSE(has_line(title, "Free camera"));
}

// The window and the overlay show their texts whole at both display sizes, also a long status text.
TEST(OptionsWindow, NoTextIsCutOffAtEitherDisplaySize) {
    OptionsScene o;
    o.loop->status_text = "Saved /home/player/.local/share/Pellamore/settings/play-style.ini after a long path";
    // The inspector's part is opened as well, so its texts are included in the check.
    o.loop->options_window.inspector_open = true;
    for (const ImVec2 size : {ImVec2(1280, 720), ImVec2(1920, 1080)}) {
        ImGui::GetIO().DisplaySize = size;
        o.draw();
        // The comparison is with an empty list, so a failure prints the names of the windows that
        // cut their text.
        EXPECT_EQ(ImGuiFrames::clipped_windows(), std::vector<std::string>{}) << size.x << " x " << size.y;
    }
}

TEST(OptionsWindow, SaveWritesTheFileAndResetLeavesItUntilSaved) {
    OptionsScene o;
    ASSERT_TRUE(o.click("Strafe with Z / L2 (XInput LT)"));
    // The option is on by default, so the first click turns it off.
    EXPECT_FALSE(o.settings.play_style.strafe);
    ASSERT_TRUE(o.click("Save gameplay preferences"));
    EXPECT_EQ(o.loop->status_text, "Saved " + o.settings.play_style_path.string());
    EXPECT_TRUE(has_line(o.draw(), o.loop->status_text));
    // Kept to prove below that a reset changes the values in memory but not the file.
    const std::string saved = file_text(o.settings.play_style_path);
    EXPECT_FALSE(read_play_style_settings(o.settings.play_style_path).strafe);

    // A second changed value, outside the strafe switch, shows that the reset covers the
    // presentation settings too.
    o.settings.play_style.presentation.color_scale = 1.5f;
    ASSERT_TRUE(o.click("Reset options"));
    EXPECT_TRUE(o.settings.play_style.strafe);
    EXPECT_FLOAT_EQ(o.settings.play_style.presentation.color_scale, 1.0f);
    EXPECT_EQ(file_text(o.settings.play_style_path), saved);  // nothing saved
    // The reset reaches the file with this save: strafe is read back as true where the file said
    // false before.
    ASSERT_TRUE(o.click("Save gameplay preferences"));
    EXPECT_TRUE(read_play_style_settings(o.settings.play_style_path).strafe);
}

TEST(OptionsWindow, InspectorLoadsAnotherLevelOrShowsWhyNot) {
    OptionsScene o;
    ASSERT_TRUE(o.click("Inspect a level"));
    ASSERT_TRUE(o.loop->options_window.inspector_open);
    // Selects a level as a player would: opens the combo with the mouse, then clicks the entry. It
    // finds the combo by its drawn line, which starts with the present selection and contains the
    // label.
    const auto choose = [&](const std::string& path) {
        // The combo's preview starts the line its label ends.
        o.draw();
        bool opened = false;
        for (const ImGuiFrames::DrawnLine& line : ImGuiFrames::drawn_lines())
            if (line.text.find("Level WAD") != std::string::npos && line.text.rfind(o.loop->options_window.inspector_selection, 0) == 0) {
                // Moving, pressing and releasing are spread over frames, since Dear ImGui sees a
                // click as a change of the button between two frames. The release is taken in by
                // the draw after the loop.
                ImGui::GetIO().MousePos = ImVec2(line.at.x + 2, line.at.y + 2);
                o.imgui.frame(o.drawing());
                ImGui::GetIO().MouseDown[0] = true;
                o.imgui.frame(o.drawing());
                ImGui::GetIO().MouseDown[0] = false;
                opened = true;
            }
        ASSERT_TRUE(opened);
        o.draw();
        ASSERT_TRUE(o.click(path));
        EXPECT_EQ(o.loop->options_window.inspector_selection, path);
    };
    // Set directly, as the click helper can reach only entries that are drawn.
    o.loop->options_window.inspector_selection = "/WAD/XX.WAD";  // listed below the combo's first screenful
    ASSERT_TRUE(o.click("Load selected data"));
    EXPECT_EQ(o.loop->status_text, "Level loop requires an indexed WAD (in /WAD/XX.WAD)");
    EXPECT_TRUE(has_line(o.draw(), "Level loop requires an indexed WAD (in /WAD/XX.WAD)"));
    // A load that fails leaves the former level, its path and the open inspector as they were, and
    // the reason goes to the status text.
    EXPECT_EQ(o.s.disc().level.wad_path, "/WAD/01.WAD");
    EXPECT_EQ(o.level_path, "/WAD/01.WAD");
    EXPECT_TRUE(o.loop->options_window.inspector_open);

    choose("/WAD/02.WAD");
    o.upload_ok = false;
    ASSERT_TRUE(o.click("Load selected data"));
    EXPECT_EQ(o.loop->status_text, "upload refused");
    // Here the level data itself is good but the upload fails, and the disc must still hold the
    // former level.
    EXPECT_EQ(o.s.disc().level.wad_path, "/WAD/01.WAD");

    o.upload_ok = true;
    // Starting from the pause screen shows that a successful load switches to the level screen by
    // itself.
    o.screens.screen = FrontendScreen::pause;
    ASSERT_TRUE(o.click("Load selected data"));
    EXPECT_EQ(o.s.disc().level.wad_path, "/WAD/02.WAD");
    EXPECT_EQ(o.level_path, "/WAD/02.WAD");
    // The 40 ticks set by the scene's constructor belonged to the former level.
    EXPECT_EQ(o.level_ticks, 0u);
    EXPECT_EQ(o.screens.screen, FrontendScreen::level_bootstrap);
    EXPECT_FALSE(o.loop->options_window.inspector_open);
    EXPECT_TRUE(o.loop->status_text.empty());
    // The camera is turned to the new level's hero heading, with a slight fixed pitch.
    EXPECT_FLOAT_EQ(o.camera.yaw, o.s.world.heading);
    EXPECT_FLOAT_EQ(o.camera.pitch, -0.25f);
}

TEST(OptionsWindow, GameplaySwitchesAndExit) {
    OptionsScene o;
    ASSERT_TRUE(o.click("Sky"));
    // The sky is shown by default, so one click hides it.
    EXPECT_FALSE(o.loop->options_window.sky);
    ASSERT_TRUE(o.click("Frame terrain"));
    // Framing the terrain switches to the free camera without a click on that option.
    EXPECT_TRUE(o.loop->options_window.free_camera);
    // Three indices make one triangle, so the index count is divided by 3.
    EXPECT_TRUE(has_line(o.draw(), std::to_string(o.s.level_list().indices.size() / 3) + " triangles | " +
                                        std::to_string(o.s.level_list().instance_count) + " static placements"));
    ASSERT_TRUE(o.click("Exit"));
    // The window only clears the flag that was handed to it in the run object; ending the run is
    // left to the loop.
    EXPECT_FALSE(o.loop->running);
}

}  // namespace
}  // namespace pel::test
