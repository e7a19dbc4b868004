// Keys pressed in a shown window through the X server, as a player presses
// them, and the buttons of an SDL game controller: a tap shorter than a frame
// counts, once, on every key path, two taps in one frame count twice, a button
// held through a level load or the start of a movie is no new press while the
// others act, R acts at every prompt that names it, and the right stick turns
// the view on a magnetic surface.
#include <SDL.h>
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <optional>
#include <thread>
#include <vector>

#include "../host/demo_disc_file.h"
#include "host/capture_places.h"
#include "math/vector.h"
#include "platform/keyboard.h"
#include "session/display_settings.h"
#include "session/pause_options_file.h"
#include "tests/command_output.h"
#include "tests/imgui_frames.h"
#include "tests/movie/movie_fixture.h"
#include "tests/window/window_test_support.h"
#include "tests/ui/pause_page.h"
#include "tests/window/virtual_pad.h"
#include "tests/window/xtest_keys.h"
#include "tools/window_session.h"

namespace pel {
namespace {

struct KeyRun : ::testing::Test {
    test::TempFolder dir;
    test::ScopedEnv app_data{"LOCALAPPDATA", dir.path().string()};
    test::ScopedEnv audio_driver{"SDL_AUDIODRIVER", "dummy"};
    test::XTestKeys keys;
    tools::WindowSession w;
    std::uint32_t frames = 0;

    // A shown run of level 01 at the frame cap, with the keyboard focus; each frame is exactly
    // 1 / fps seconds long on the run's stepped clock, however long it really takes.
    void start(std::uint32_t fps, const std::string& disc) {
        std::string why;
        ASSERT_TRUE(keys.ready(&why)) << why;
        w.pause_path = dir / "pause.ini";
        if (w.options.capture_folder.empty()) w.options.capture_folder = dir / "shots";
        w.options.capture_settings = dir / "capture.ini";
        ASSERT_TRUE(w.start(disc, {640, 360, fps, false}, false)) << w.error;
        w.runner->step_clock(std::chrono::nanoseconds(1'000'000'000 / fps));
        keys.focus(w.runner->window());
        const int waited = test::frames_until_focus(*w.runner, true);
        ASSERT_GE(waited, 0) << "no keyboard focus";
        frames += static_cast<std::uint32_t>(waited);
    }
    // The New Game question, Start chosen, for the level.
    void at_new_game(const std::string& level) {
        w.s.frontend.new_game_level = level;
        w.s.screens.screen = FrontendScreen::new_game;
        w.s.screens.row = 0;  // Start
    }
    // One frame, paced or not, counted.
    void frame(bool pacing = false) {
        w.runner->frame(pacing);
        ++frames;
    }
    void frames_for(int n) {
        for (int i = 0; i < n; ++i) frame();
    }
    // The next frame as the window shows it.
    Bmp frame_of(const std::string& name) {
        const std::filesystem::path path = dir / name;
        w.options.capture = path;
        w.options.frames = frames + 1;
        frame();
        w.options.frames = 0;
        return read_bmp(path);
    }
    // Esc pauses; each of two taps of Down moves the pause menu's selection one row.
    void pause_and_move_down(const std::function<void(const char*)>& tap) {
        tap("Escape");
        ASSERT_EQ(w.s.screens.screen, FrontendScreen::pause);
        PauseMenu expected = w.s.pause_menu;
        for (int i = 0; i < 2; ++i) {
            tap("Down");
            expected.handle_input(kPadDown, w.s.world, w.s.frontend.text);
            EXPECT_EQ(w.s.pause_menu.selection, expected.selection) << i;
        }
    }
    std::size_t screenshots() const {
        const std::filesystem::path shots = dir / "shots";
        if (!std::filesystem::exists(shots)) return 0;
        return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(shots), {}));
    }
};

TEST_F(KeyRun, TapsShorterThanAFrameCountOnceOnEveryKeyPath) {
    start(10, test::write_demo_disc(dir));
    if (HasFatalFailure()) return;
    // One tap between two frames of a 10 fps run, then the frame that sees it.
    std::size_t shots = 0;
    for (const int hold_ms : {0, 5}) {
        SCOPED_TRACE(hold_ms);
        const auto tap = [&](const char* key) {
            keys.tap(key, hold_ms);
            w.runner->frame(true);
        };
        // The capture controller's screenshot key, read through Dear ImGui.
        for (int i = 0; i < 2; ++i) {
            tap("F12");
            w.runner->frame(true);  // the screenshot is written after the frame that saw the key
            EXPECT_EQ(screenshots(), ++shots);
        }
        // Esc pauses through the keyboard pad; the arrows move the pause menu's selection through
        // the menu pad, one row per tap; Esc, pressed anew in the pause menu, goes back.
        pause_and_move_down(tap);
        if (HasFatalFailure()) return;
        tap("Escape");
        EXPECT_EQ(w.s.screens.screen, FrontendScreen::level_bootstrap);
        // Photo mode's keys: F2 enters, F1 hides its window, F2 leaves.
        tap("F2");
        ASSERT_TRUE(w.photo.active);
        const bool visible = w.photo.ui_visible;
        tap("F1");
        EXPECT_NE(w.photo.ui_visible, visible);
        tap("F2");
        EXPECT_FALSE(w.photo.active);
        w.photo.ui_visible = visible;
    }
    // A press while the window has no focus counts for nothing, also once the focus is back.
    keys.focus(platform::GlWindow{});
    ASSERT_GE(test::frames_until_focus(*w.runner, false), 0);
    keys.tap("F12", 0);
    w.runner->frame(true);
    keys.focus(w.runner->window());
    ASSERT_GE(test::frames_until_focus(*w.runner, true), 0);
    w.runner->frame(true);
    w.runner->frame(true);
    EXPECT_EQ(screenshots(), shots);
    EXPECT_EQ(w.runner->shutdown(), 0);
}

// At 2 frames a second each frame runs about 15 ticks: a key tapped between two frames is held
// for the frame's first tick only, so one tap of E fires one shot and one of Down moves one row.
TEST_F(KeyRun, ATapInALongFrameIsOnePress) {
    start(2, test::write_demo_disc(dir));
    if (HasFatalFailure()) return;
    const auto tap = [&](const char* key) {
        keys.tap(key, 0);
        const std::uint64_t before = w.s.level_ticks;
        w.runner->frame(true);
        return w.s.level_ticks - before;
    };
    w.runner->frame(true);
    for (int i = 0; i < 3; ++i) {
        const std::uint32_t shots = w.s.world.shots_fired;
        ASSERT_GE(tap("e"), 7u);  // a long frame, as long as the clock simulates
        for (int f = 0; f < 2; ++f) w.runner->frame(true);
        EXPECT_EQ(w.s.world.shots_fired, shots + 1) << i;
    }
    pause_and_move_down(tap);
    EXPECT_EQ(w.runner->shutdown(), 0);
}

// A pad button pressed and released between two frames of a 2 fps run (an SDL update
// between the two) is one press, as a key is: one shot of B in play, one pause of
// Start, one row of the pause menu per D-pad tap.
TEST_F(KeyRun, APadButtonTappedBetweenFramesIsOnePress) {
    start(2, test::write_demo_disc(dir));
    if (HasFatalFailure()) return;
    test::VirtualPad pad;
    std::string why;
    ASSERT_TRUE(pad.ready(&why)) << why;
    w.runner->frame(true);  // the run opens the controller
    const auto tap = [&](int button) {
        pad.button(button, true);
        pad.button(button, false);
        const std::uint64_t before = w.s.level_ticks;
        w.runner->frame(true);
        return w.s.level_ticks - before;
    };
    for (int i = 0; i < 3; ++i) {
        const std::uint32_t shots = w.s.world.shots_fired;
        ASSERT_GE(tap(SDL_CONTROLLER_BUTTON_B), 7u);  // a long frame
        for (int f = 0; f < 2; ++f) w.runner->frame(true);
        EXPECT_EQ(w.s.world.shots_fired, shots + 1) << i;
    }
    tap(SDL_CONTROLLER_BUTTON_START);
    ASSERT_EQ(w.s.screens.screen, FrontendScreen::pause);
    PauseMenu expected = w.s.pause_menu;
    for (int i = 0; i < 2; ++i) {
        tap(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
        expected.handle_input(kPadDown, w.s.world, w.s.frontend.text);
        EXPECT_EQ(w.s.pause_menu.selection, expected.selection) << i;
    }
    EXPECT_EQ(w.runner->shutdown(), 0);
}

// R does what the prompt line says: at level 02's hole in the wall ("R  Have Gorbu enter the hole
// in the wall") it sends Gorbu in, and as Gorbu at the flinger ("R  Enter the BotFlinger") it
// steps into it and, pressed again, out; away from every prompt it gives nothing, and an R held
// as the prompt appears is no press. As Tab, it also takes the next weapon.
TEST_F(KeyRun, RDoesWhatTheObjectPromptSays) {
    w.level_path = "/WAD/02.WAD";
    start(30, test::write_demo_disc(dir));
    if (HasFatalFailure()) return;
    const std::string& prompt = w.s.level_loop.objects.prompt;
    World& hero = w.s.world;
    const auto frames_for = [&](int n) {
        for (int i = 0; i < n; ++i) frame(true);
    };
    // Walks with WASD, as the follow camera turns them, toward the point until the prompt shows.
    const auto walk_to_prompt = [&](float x, float z, const std::string& wanted) {
        std::array<bool, 4> down{};  // W, A, S, D
        constexpr std::array<const char*, 4> kKeys = {"w", "a", "s", "d"};
        for (int i = 0; i < 300 && prompt != wanted; ++i) {
            const float dx = x - hero.position[0], dz = z - hero.position[2];
            const float length = std::hypot(dx, dz);
            const float yaw = w.runner->camera().yaw;
            const float ahead = length > 0.0f ? (dx * std::sin(yaw) + dz * std::cos(yaw)) / length : 0.0f;
            const float right = length > 0.0f ? (dz * std::sin(yaw) - dx * std::cos(yaw)) / length : 0.0f;
            const std::array<bool, 4> want = {ahead > 0.38f, right < -0.38f, ahead < -0.38f, right > 0.38f};
            for (std::size_t k = 0; k < kKeys.size(); ++k)
                if (want[k] != down[k]) keys.key(kKeys[k], down[k] = want[k]);
            frame(true);
        }
        for (std::size_t k = 0; k < kKeys.size(); ++k)
            if (down[k]) keys.key(kKeys[k], false);
        frames_for(3);
        ASSERT_EQ(prompt, wanted);
    };
    frames_for(10);
    ASSERT_EQ(prompt, "");
    const std::uint32_t weapon = hero.current_weapon;
    keys.tap("r", 0);
    frames_for(10);
    EXPECT_EQ(hero.current_weapon, weapon);
    EXPECT_EQ(hero.gorbu_mode, 0);

    walk_to_prompt(5.772f, 9.772f, "Have Gorbu enter the hole in the wall");
    if (HasFatalFailure()) return;
    keys.tap("r", 0);
    for (int i = 0; i < 120 && hero.gorbu_mode == 0; ++i) frame(true);
    EXPECT_EQ(hero.gorbu_mode, 1);
    EXPECT_NE(hero.current_weapon, weapon);
    frames_for(45);  // the switch settles

    // Walked up to the flinger with R held: the prompt appears under it, which is no press.
    const auto aiming = [&] {
        for (const LevelObject& o : w.s.level_loop.objects.objects)
            if (o.class_name == "BotFlinger") return o.state == 2;  // aiming, the player behind it
        return false;
    };
    keys.key("r", true);
    walk_to_prompt(7.4f, 0.0f, "Enter the BotFlinger");
    if (HasFatalFailure()) return;
    frames_for(5);
    EXPECT_FALSE(aiming());
    keys.key("r", false);
    frames_for(2);
    keys.tap("r", 0);
    frames_for(5);
    EXPECT_EQ(hero.move_state, kMoveScriptedUse);
    EXPECT_TRUE(aiming());
    // No prompt while he aims it; R leaves it as it entered it.
    EXPECT_EQ(prompt, "");
    keys.tap("r", 0);
    frames_for(5);
    EXPECT_FALSE(aiming());
    EXPECT_NE(hero.move_state, kMoveScriptedUse);
    EXPECT_EQ(w.runner->shutdown(), 0);
}

// An input held across a change of screen gives nothing until it is released; every other input
// acts at once, with the meaning the new screen gives it. Each held case has its control: the same
// key pressed once it was let go.
TEST_F(KeyRun, AnInputHeldAcrossAChangeOfScreenGivesNothingUntilReleased) {
    w.level_path = "/WAD/02.WAD";
    start(10, test::write_demo_disc(dir));
    if (HasFatalFailure()) return;
    World& hero = w.s.world;
    const auto tap = [&](const char* key) {
        keys.tap(key, 0);
        frames_for(3);
    };
    const auto screen = [&] { return w.s.screens.screen; };
    frames_for(5);
    // E held as photo mode is left: no shot until it is pressed again.
    tap("F2");
    ASSERT_TRUE(w.photo.active);
    keys.key("e", true);
    tap("F2");
    ASSERT_FALSE(w.photo.active);
    const std::uint32_t shots = hero.shots_fired;
    frames_for(10);
    EXPECT_EQ(hero.shots_fired, shots);
    keys.key("e", false);
    frames_for(10);
    tap("e");
    EXPECT_EQ(hero.shots_fired, shots + 1);
    frames_for(10);
    // Tab held on the pause menu and after Esc resumes: no weapon change until pressed again.
    const std::uint32_t weapon = hero.current_weapon;
    tap("Escape");
    ASSERT_EQ(screen(), FrontendScreen::pause);
    keys.key("Tab", true);
    frames_for(2);
    tap("Escape");
    ASSERT_EQ(screen(), FrontendScreen::level_bootstrap);
    frames_for(10);
    EXPECT_EQ(hero.current_weapon, weapon);
    keys.key("Tab", false);
    frames_for(2);
    tap("Tab");
    frames_for(10);
    EXPECT_NE(hero.current_weapon, weapon);
    // Esc still down after it resumed: E and the left mouse button fire at once (Esc meant back,
    // the fire bit, on the pause menu).
    tap("Escape");
    ASSERT_EQ(screen(), FrontendScreen::pause);
    keys.key("Escape", true);
    frames_for(3);
    ASSERT_EQ(screen(), FrontendScreen::level_bootstrap);
    const std::uint32_t before = hero.shots_fired;
    tap("e");
    frames_for(15);
    EXPECT_EQ(hero.shots_fired, before + 1);
    keys.point_at(w.runner->window(), 320, 250);
    keys.left_button(true);
    keys.left_button(false);
    frames_for(15);
    EXPECT_EQ(hero.shots_fired, before + 2);
    keys.key("Escape", false);
    frames_for(3);
    EXPECT_EQ(screen(), FrontendScreen::level_bootstrap);  // its release is no press
    EXPECT_EQ(w.runner->shutdown(), 0);
}

// Enter held from the New Game question into play: Space, which shares its bit, jumps at once.
TEST_F(KeyRun, AKeyThatSharesAHeldKeysBitActs) {
    test::ScopedEnv no_ffmpeg{"PATH", (dir / "no_programs").string()};  // no opening movie
    ::testing::internal::CaptureStderr();
    start(10, test::write_demo_disc(dir));
    if (HasFatalFailure()) {
        ::testing::internal::GetCapturedStderr();
        return;
    }
    at_new_game("/WAD/01.WAD");
    keys.key("Return", true);
    for (int i = 0; i < 20 && !(w.s.screens.screen == FrontendScreen::level_bootstrap && w.s.level_ticks > 3); ++i)
        frame();
    ASSERT_EQ(w.s.screens.screen, FrontendScreen::level_bootstrap);
    for (int i = 0; i < 5; ++i) frame();
    EXPECT_NE(w.s.world.move_state, kMoveJump);  // the held Enter is no jump
    keys.tap("space", 0);
    bool jumped = false;
    for (int i = 0; i < 5; ++i) {
        frame();
        jumped = jumped || w.s.world.move_state == kMoveJump;
    }
    EXPECT_TRUE(jumped);
    keys.key("Return", false);
    EXPECT_EQ(w.runner->shutdown(), 0);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("Movie unavailable: "), std::string::npos);
}

// The pad's left stick held down as Start pauses moves no row of the pause menu; let go and
// pushed again, it moves one.
TEST_F(KeyRun, AStickHeldAcrossAChangeMovesNoMenuRow) {
    start(10, test::write_demo_disc(dir));
    if (HasFatalFailure()) return;
    test::VirtualPad pad;
    std::string why;
    ASSERT_TRUE(pad.ready(&why)) << why;
    frame();  // the run opens the controller
    pad.axis(SDL_CONTROLLER_AXIS_LEFTY, 32767);
    frame();
    pad.button(SDL_CONTROLLER_BUTTON_START, true);
    pad.button(SDL_CONTROLLER_BUTTON_START, false);
    for (int i = 0; i < 3; ++i) frame();
    ASSERT_EQ(w.s.screens.screen, FrontendScreen::pause);
    PauseMenu expected = w.s.pause_menu;
    for (int i = 0; i < 5; ++i) frame();
    EXPECT_EQ(w.s.pause_menu.selection, expected.selection);
    pad.axis(SDL_CONTROLLER_AXIS_LEFTY, 0);
    for (int i = 0; i < 2; ++i) frame();
    pad.axis(SDL_CONTROLLER_AXIS_LEFTY, 32767);
    for (int i = 0; i < 2; ++i) frame();
    expected.handle_input(kPadDown, w.s.world, w.s.frontend.text);
    EXPECT_EQ(w.s.pause_menu.selection, expected.selection);
    pad.axis(SDL_CONTROLLER_AXIS_LEFTY, 0);
    EXPECT_EQ(w.runner->shutdown(), 0);
}

// A pad unplugged with A held sends no release: Dear ImGui lets go of its buttons, also when
// another pad takes its place.
TEST_F(KeyRun, AnUnpluggedPadLeavesNoButtonDownInDearImGui) {
    start(10, test::write_demo_disc(dir));
    if (HasFatalFailure()) return;
    std::optional<test::VirtualPad> pad(std::in_place);
    std::string why;
    ASSERT_TRUE(pad->ready(&why)) << why;
    frame();  // the run opens the controller
    pad->button(SDL_CONTROLLER_BUTTON_A, true);
    for (int i = 0; i < 2; ++i) frame();
    const ImGuiIO& io = ImGui::GetIO();
    ASSERT_GE(io.NavInputsDownDuration[ImGuiNavInput_Activate], 0.0f);  // seen down
    pad.reset();
    for (int i = 0; i < 2; ++i) frame();
    test::VirtualPad other;
    ASSERT_TRUE(other.ready(&why)) << why;
    for (int i = 0; i < 3; ++i) frame();
    EXPECT_LT(io.NavInputsDownDuration[ImGuiNavInput_Activate], 0.0f);  // up
    EXPECT_EQ(w.runner->shutdown(), 0);
}

// Typing into the capture window's folder field acts nowhere in the game, however many keys a
// slow frame (8 a second) gathers: H opens no help desk, R no planet select, E fires no shot,
// Return travels nowhere. The field takes the keys in their order (two BackSpaces, then x) and
// holds what was typed; Esc ends the editing first and pauses only when pressed again.
TEST_F(KeyRun, ATextFieldOwnsTheKeyboard) {
    ::testing::internal::CaptureStdout();
    start(8, test::write_demo_disc(dir));
    if (HasFatalFailure()) {
        ::testing::internal::GetCapturedStdout();
        return;
    }
    World& hero = w.s.world;
    // Keys typed within one frame, apart by more than the X server's millisecond.
    const auto type = [&](const std::vector<const char*>& names) {
        for (const char* name : names) {
            keys.tap(name, 0);
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
        }
    };
    const auto click_field = [&] {
        ImVec2 at;
        ASSERT_TRUE(test::ImGuiFrames::text_at("shots", at)) << test::ImGuiFrames::drawn_text();
        keys.point_at(w.runner->window(), int(at.x), int(at.y));
        frame();
        keys.left_button(true);
        keys.left_button(false);
        frames_for(3);
        ASSERT_TRUE(ImGui::GetIO().WantTextInput);
    };
    frames_for(5);
    keys.tap("F11", 0);
    frames_for(3);
    click_field();
    if (HasFatalFailure()) return;
    const Float3 position = hero.position;
    const std::uint32_t shots = hero.shots_fired;
    keys.key("Control_L", true);
    type({"a"});
    keys.key("Control_L", false);
    type({"slash", "d", "e", "v", "slash", "n", "u", "l", "l", "slash", "h", "o", "m", "e", "slash", "r", "e", "c",
          "q", "q"});
    frames_for(30);
    type({"BackSpace", "BackSpace", "x"});
    frames_for(10);
    const ImGuiInputTextState& field = GImGui->InputTextState;
    ASSERT_TRUE(ImGui::GetIO().WantTextInput);
    EXPECT_EQ(std::string(field.TextA.Data), "/dev/null/home/recx");
    type({"Return"});
    frames_for(10);
    EXPECT_FALSE(ImGui::GetIO().WantTextInput);
    EXPECT_EQ(w.s.level_loop.panel, kPanelNone);
    EXPECT_EQ(w.s.screens.screen, FrontendScreen::level_bootstrap);
    EXPECT_EQ(hero.shots_fired, shots);
    EXPECT_EQ(hero.position, position);
    // Esc in the field ends the editing; pressed again, it pauses.
    click_field();
    if (HasFatalFailure()) return;
    type({"Escape"});
    frames_for(5);
    EXPECT_FALSE(ImGui::GetIO().WantTextInput);
    EXPECT_EQ(w.s.screens.screen, FrontendScreen::level_bootstrap);
    type({"Escape"});
    frames_for(5);
    EXPECT_EQ(w.s.screens.screen, FrontendScreen::pause);
    EXPECT_EQ(w.runner->shutdown(), 0);
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.find("Level transition"), std::string::npos) << out;
    // The field's text was taken as typed: a folder that cannot be made.
    EXPECT_NE(out.find("Cannot write to the capture folder /dev/null/home/recx: Not a directory"), std::string::npos)
        << out;
}

// A click on the capture window's folder field and a tap of h, both before one slow frame (8 a
// second): the click gives the field the keyboard, and the h goes there, not to the game, where
// H opens the help desk.
TEST_F(KeyRun, KeysTypedWithAClickGoWhereTheClickSendsThem) {
    start(8, test::write_demo_disc(dir));
    if (HasFatalFailure()) return;
    frames_for(5);
    keys.tap("F11", 0);
    frames_for(3);
    ImVec2 at;
    ASSERT_TRUE(test::ImGuiFrames::text_at("shots", at)) << test::ImGuiFrames::drawn_text();
    keys.point_at(w.runner->window(), int(at.x), int(at.y));
    frame();
    ASSERT_FALSE(ImGui::GetIO().WantTextInput);
    const std::string folder = (dir / "shots").string();
    keys.left_button(true);
    keys.left_button(false);
    keys.tap("h", 0);
    frames_for(5);
    EXPECT_EQ(w.s.level_loop.panel, kPanelNone);
    ASSERT_TRUE(ImGui::GetIO().WantTextInput);
    const std::string typed = GImGui->InputTextState.TextA.Data;
    EXPECT_EQ(typed.size(), folder.size() + 1) << typed;
    EXPECT_EQ(std::count(typed.begin(), typed.end(), 'h'), std::count(folder.begin(), folder.end(), 'h') + 1) << typed;
    EXPECT_EQ(w.runner->shutdown(), 0);
}

// On level 05's magnetic plate the pad's right stick turns the surface's view about its up, the
// way the camera turns (clockwise seen from above for the stick to the right, the other way with
// X inverted), and the view stays where it was left once the stick is let go.
struct GripStick : KeyRun, ::testing::WithParamInterface<bool> {};

TEST_P(GripStick, TurnsTheViewOnAMagneticSurface) {
    const bool inverted = GetParam();
    w.level_path = "/WAD/05.WAD";
    w.s.start.has_position = true;
    w.s.start.position = {25, 0.5f, -25};  // over the plate
    start(30, test::write_demo_disc(dir));
    if (HasFatalFailure()) return;
    w.s.pause_menu.options.invert_x = inverted;
    test::VirtualPad pad;
    std::string why;
    ASSERT_TRUE(pad.ready(&why)) << why;
    for (int i = 0; i < 60 && w.s.world.move_state != kMoveGripboots; ++i) w.runner->frame(true);
    ASSERT_EQ(w.s.world.move_state, kMoveGripboots);
    const Float3 up = w.s.world.grip.up;
    const auto turned_from = [&](const Float3& from) {
        const Float3 to = w.s.world.grip.view;
        return std::atan2(dot(cross(from, to), up), dot(from, to));
    };
    const Float3 start_view = w.s.world.grip.view;
    pad.axis(SDL_CONTROLLER_AXIS_RIGHTX, 32767);
    for (int i = 0; i < 15; ++i) w.runner->frame(true);
    const float turn = turned_from(start_view);
    EXPECT_GT(inverted ? turn : -turn, 0.3f) << turn;
    pad.axis(SDL_CONTROLLER_AXIS_RIGHTX, 0);
    w.runner->frame(true);  // the last tick's stick
    const Float3 left = w.s.world.grip.view;
    for (int i = 0; i < 15; ++i) w.runner->frame(true);
    EXPECT_NEAR(turned_from(left), 0.0f, 1e-5f);
    EXPECT_EQ(w.s.world.move_state, kMoveGripboots);
    EXPECT_EQ(w.runner->shutdown(), 0);
}

INSTANTIATE_TEST_SUITE_P(InvertX, GripStick, ::testing::Bool());

// The arrows change the pause menu's volumes: Left and Right on Music Volume, each tap one step,
// saved to the pause options file as they change.
TEST_F(KeyRun, ArrowsChangeTheMusicVolumeOnThePauseMenuAndTheFileKeepsIt) {
    start(10, test::write_demo_disc(dir));
    if (HasFatalFailure()) return;
    PauseMenu& menu = w.s.pause_menu;
    const auto tap = [&](const char* key) {
        keys.tap(key, 0);
        w.runner->frame(true);
    };
    const auto selected = [&] {
        const std::vector<PauseMenuItem> rows = test::page_rows(menu, w.s.world, w.s.frontend.text);
        return menu.selection < rows.size() ? rows[menu.selection].id : 0u;
    };
    const auto choose = [&](std::uint32_t id) {
        for (int i = 0; i < 8 && selected() != id; ++i) tap("Down");
        ASSERT_EQ(selected(), id);
    };
    tap("Escape");
    ASSERT_EQ(w.s.screens.screen, FrontendScreen::pause);
    choose(452);  // OPTIONS
    tap("Return");
    ASSERT_EQ(menu.page, PausePage::options);
    choose(476);  // AUDIO VISUAL SETTINGS
    tap("Return");
    ASSERT_EQ(menu.page, PausePage::audio_visual);
    choose(467);  // Music Volume
    ASSERT_EQ(menu.options.music, 7);
    PauseOptions expected = menu.options;
    for (int i = 0; i < 3; ++i) tap("Left");
    EXPECT_EQ(menu.options.music, 4);
    expected.music = 4;
    EXPECT_TRUE(read_pause_options(w.pause_path) == expected);
    for (int i = 0; i < 3; ++i) tap("Right");
    EXPECT_EQ(menu.options.music, 7);
    expected.music = 7;
    EXPECT_TRUE(read_pause_options(w.pause_path) == expected);
    EXPECT_EQ(selected(), 467u);  // Left and Right only change the value
    EXPECT_EQ(menu.page, PausePage::audio_visual);
    EXPECT_EQ(w.runner->shutdown(), 0);
}

TEST_F(KeyRun, EnterHeldThroughNewGameDoesNotSkipTheOpeningMovie) {
    movie_test::StandInSurroundings movie_env;
    ::testing::internal::CaptureStdout();
    start(60, test::write_demo_disc(dir));
    if (HasFatalFailure()) {
        ::testing::internal::GetCapturedStdout();
        return;
    }
    at_new_game("/WAD/01.WAD");
    // Enter held for 0.2 s at 60 fps: it starts New Game; the load resets the menu input and the
    // opening movie starts while it is still held.
    keys.key("Return", true);
    for (int i = 0; i < 12; ++i) w.runner->frame(true);
    keys.key("Return", false);
    for (int i = 0; i < 6; ++i) w.runner->frame(true);
    const std::string held = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(held.find("Movie: /VID/L01/01A.BIK 480x272, 5.000 seconds\n"), std::string::npos) << held;
    EXPECT_EQ(held.find("Movie skipped"), std::string::npos) << held;
    // Released, a new press skips it.
    ::testing::internal::CaptureStdout();
    keys.tap("Return", 0);
    for (int i = 0; i < 3; ++i) w.runner->frame(true);
    EXPECT_EQ(w.runner->shutdown(), 0);
    const std::string pressed = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(pressed.find("Movie skipped at "), std::string::npos) << pressed;
}

// A tap made before a frame that changes the screen and runs no tick stays with the screen that
// is gone: Esc tapped inside the frame that leaves photo mode opens no pause menu, a second Return
// before the frame that loads New Game does not skip its opening movie. Tapped once the new
// screen shows, each acts.
TEST_F(KeyRun, ATapBeforeAChangeOfScreenDoesNotReachTheNewScreen) {
    movie_test::StandInSurroundings movie_env;
    ::testing::internal::CaptureStdout();
    start(10, test::write_demo_disc(dir));
    if (HasFatalFailure()) {
        ::testing::internal::GetCapturedStdout();
        return;
    }
    const auto screen = [&] { return w.s.screens.screen; };
    frames_for(3);
    keys.tap("F2", 0);
    frames_for(3);
    ASSERT_TRUE(w.photo.active);
    keys.tap("Escape", 0);
    frame();
    ASSERT_FALSE(w.photo.active);
    frames_for(5);
    EXPECT_EQ(screen(), FrontendScreen::level_bootstrap);
    keys.tap("Escape", 0);
    frames_for(3);
    EXPECT_EQ(screen(), FrontendScreen::pause);
    // The New Game question: Return, and Return again before the frame that loads the level.
    at_new_game("/WAD/01.WAD");
    frames_for(2);
    keys.tap("Return", 0);
    frame();
    ASSERT_EQ(screen(), FrontendScreen::loading);
    keys.tap("Return", 0);
    frames_for(5);
    const std::string early = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(early.find("Movie: /VID/L01/01A.BIK"), std::string::npos) << early;
    EXPECT_EQ(early.find("Movie skipped"), std::string::npos) << early;
    ::testing::internal::CaptureStdout();
    keys.tap("Return", 0);
    frames_for(3);
    EXPECT_EQ(w.runner->shutdown(), 0);
    const std::string pressed = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(pressed.find("Movie skipped at "), std::string::npos) << pressed;
}

// E held while the capture window (F11) or the options window (F1) has the keyboard, and still
// held as it closes: no shot until E is released; tapped then, one shot.
TEST_F(KeyRun, AKeyHeldAsAWindowGivesTheKeyboardBackGivesNothingUntilReleased) {
    start(10, test::write_demo_disc(dir));
    if (HasFatalFailure()) return;
    World& hero = w.s.world;
    frames_for(5);
    for (const char* window : {"F11", "F1"}) {
        SCOPED_TRACE(window);
        keys.tap(window, 0);
        frames_for(3);
        ASSERT_TRUE(ImGui::GetIO().WantCaptureKeyboard);
        keys.key("e", true);
        frames_for(3);
        const std::uint32_t shots = hero.shots_fired;
        keys.tap(window, 0);
        frames_for(15);
        EXPECT_FALSE(ImGui::GetIO().WantCaptureKeyboard);
        EXPECT_EQ(hero.shots_fired, shots);
        keys.key("e", false);
        frames_for(10);
        keys.tap("e", 0);
        frames_for(15);
        EXPECT_EQ(hero.shots_fired, shots + 1);
    }
    EXPECT_EQ(w.runner->shutdown(), 0);
}

// The right mouse button held through the pause menu and the Esc that resumes play still turns
// the camera with the mouse's motion, as a held stick does.
TEST_F(KeyRun, TheRightMouseButtonHeldAcrossResumeTurnsTheCamera) {
    start(10, test::write_demo_disc(dir));
    if (HasFatalFailure()) return;
    frames_for(5);
    keys.point_at(w.runner->window(), 170, 180);
    keys.tap("Escape", 0);
    frames_for(3);
    ASSERT_EQ(w.s.screens.screen, FrontendScreen::pause);
    keys.right_button(true);
    frames_for(2);
    keys.tap("Escape", 0);
    frames_for(3);
    ASSERT_EQ(w.s.screens.screen, FrontendScreen::level_bootstrap);
    const float yaw = w.runner->camera().yaw;
    for (int x = 200; x <= 470; x += 30) {
        keys.point_at(w.runner->window(), x, 180);
        frame();
    }
    // Each pixel to the right turns the view 0.004 radians.
    EXPECT_NEAR(w.runner->camera().yaw, yaw - 300 * 0.004f, 0.05f);
    keys.right_button(false);
    EXPECT_EQ(w.runner->shutdown(), 0);
}

// A New Game whose level does not load: the notice shows why, and the held Enter does not dismiss it.
TEST_F(KeyRun, AFailedNewGameShowsItsErrorUntilEnterIsPressedAgain) {
    ::testing::internal::CaptureStderr();
    start(60, test::write_demo_disc(dir));
    if (HasFatalFailure()) {
        ::testing::internal::GetCapturedStderr();
        return;
    }
    w.s.frontend.new_game_level = "/WAD/09.WAD";  // not on the disc
    w.s.screens.screen = FrontendScreen::new_game;
    w.s.screens.row = 0;
    keys.key("Return", true);
    for (int i = 0; i < 10; ++i) w.runner->frame(true);
    keys.key("Return", false);
    for (int i = 0; i < 3; ++i) w.runner->frame(true);
    EXPECT_EQ(w.s.screens.screen, FrontendScreen::notice);
    const std::string error = "Level WAD is absent from ISO: /WAD/09.WAD";
    EXPECT_EQ(w.s.screens.notice, error);
    keys.tap("Return", 0);
    for (int i = 0; i < 3; ++i) w.runner->frame(true);
    EXPECT_EQ(w.s.screens.screen, FrontendScreen::title);
    EXPECT_EQ(w.runner->shutdown(), 0);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("New Game failed: " + error + "\n"), std::string::npos) << err;
}

// F9 into a folder on a read-only file system (which root cannot write either): the recording
// cannot start, and the game window says why at its foot, with the capture window closed; the
// run's last line keeps the status.
TEST_F(KeyRun, ARecordingThatCannotStartSaysSoInTheGameWindow) {
    const std::filesystem::path ro = dir / "ro";
    std::filesystem::create_directories(ro);
    if (test::run_command("id -u") != "0\n") GTEST_SKIP() << "a read-only folder root cannot write needs a mount";
    ASSERT_EQ(test::run_command("mount -t tmpfs -o ro,size=64k pel_read_only '" + ro.string() + "' && echo ok"),
              "ok\n");
    struct Unmount {
        std::string path;
        ~Unmount() { test::run_command("umount '" + path + "'"); }
    } unmount{ro.string()};
    w.options.capture_folder = ro;
    start(10, test::write_demo_disc(dir));
    if (HasFatalFailure()) return;
    // The notice's pixels in the window's lower half (the HUD's bars are above).
    const auto notice_box = [](const Bmp& b) {
        return pixel_box(b, 0, int(b.height / 2), int(b.width), int(b.height),
                         [](const Rgb& c) { return distance(c, rgb_of(kCaptureNoticeColour)) <= 60; });
    };
    const Bmp before = frame_of("before.bmp");
    ASSERT_EQ(before.width, 640u);
    EXPECT_LT(notice_box(before)[0], 0);

    ::testing::internal::CaptureStdout();
    keys.tap("F9", 0);
    frame(true);  // the frame that sees F9 tries to start the recording after it is drawn
    const Bmp after = frame_of("after.bmp");
    const std::array<int, 4> box = notice_box(after);
    ASSERT_GE(box[0], 0) << "no notice";
    // The text from 16 pixels right of the window's left edge, its last line 16 pixels above the
    // bottom edge (the glyphs' ink inside the lines' box).
    EXPECT_NEAR(box[0], kCaptureNoticeMargin, 3);
    EXPECT_LE(box[2], 640 - kCaptureNoticeMargin);
    EXPECT_LE(box[3], 360 - kCaptureNoticeMargin);
    EXPECT_GE(box[3], 360 - kCaptureNoticeMargin - 13);
    EXPECT_EQ(w.runner->shutdown(), 0);
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Capture: Could not start recording: "), std::string::npos) << out;
    EXPECT_NE(out.find("Read-only file system"), std::string::npos) << out;
}

// The title's graphics screen driven by keys or the pad, a frame every 16 or 100 ms (60 and 10
// frames a second): each press acts once. The press that enters the screen is spent there,
// a tap moves ImGui's focus one widget, a held key repeats after ImGui's delay, an opened list
// starts on its chosen entry, and Esc in a list closes the list only.
struct GraphicsScreen : KeyRun, ::testing::WithParamInterface<int> {
    void SetUp() override {
        w.s.settings.display_path = dir / "display.ini";
        start(60, test::write_demo_disc(dir));
        if (HasFatalFailure()) return;
        w.runner->step_clock(std::chrono::milliseconds(GetParam()));
        // The options screen reached from the title, its Graphics row selected.
        Frontend& screens = w.s.screens;
        screens.level_started = false;
        screens.screen = FrontendScreen::options;
        screens.parent = FrontendScreen::title;
        screens.row = 0;
        for (int i = 0; i < 3; ++i) step();
    }

    void step() { frame(false); }
    // Frames of 1 ms: most of them run no tick.
    void short_frames(bool on) {
        w.runner->step_clock(std::chrono::milliseconds(on ? 1 : GetParam()));
    }
    // Down for hold_ms of frames (one at least), then up for two.
    template <typename Press>
    void hold(Press press, int hold_ms) {
        press(true);
        for (int f = 0; f < std::max(1, (hold_ms + GetParam() - 1) / GetParam()); ++f) step();
        press(false);
        step();
        step();
    }
    void press(const char* key, int hold_ms = 80) {
        hold([&](bool down) { keys.key(key, down); }, hold_ms);
    }
    // The label of the widget that has ImGui's focus, in the front end's window or its open list.
    static std::string focus() {
        const ImGuiWindow* nav = GImGui->NavWindow;
        if (nav == nullptr || GImGui->NavId == 0) return "";
        for (const char* label : {"Resolution", "Frame cap", "V-sync", "Apply and save", "Back", "1280 x 720",
                                  "1920 x 1080", "2560 x 1440", "3840 x 2160", "30", "60", "120"})
            if (const_cast<ImGuiWindow*>(nav)->GetID(label) == GImGui->NavId) return label;
        return "?";
    }
    static bool list_open() { return ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId); }
    FrontendScreen screen() const { return w.s.screens.screen; }
};

TEST_P(GraphicsScreen, KeysActOncePerPress) {
    press("Return");
    ASSERT_EQ(screen(), FrontendScreen::display);
    EXPECT_FALSE(list_open());
    EXPECT_EQ(focus(), "Resolution");
    // One widget per tap, both ways.
    for (const auto& [key, to] : {std::pair{"Down", "Frame cap"}, std::pair{"Down", "V-sync"},
                                  std::pair{"Up", "Frame cap"}, std::pair{"Down", "V-sync"}}) {
        press(key);
        EXPECT_EQ(focus(), to) << key;
    }
    press("Return");
    press("Down");
    EXPECT_EQ(focus(), "Apply and save");
    press("Return");
    EXPECT_TRUE(w.s.settings.display.vsync);
    EXPECT_TRUE(read_display_settings(dir / "display.ini").vsync);
    // The list opens on its first entry while none is chosen; once one is, on that one.
    for (int i = 0; i < 3; ++i) press("Up");
    ASSERT_EQ(focus(), "Resolution");
    press("Return");
    ASSERT_TRUE(list_open());
    EXPECT_EQ(focus(), "1280 x 720");
    press("Down");
    press("Return");
    EXPECT_FALSE(list_open());
    press("Return");
    ASSERT_TRUE(list_open());
    EXPECT_EQ(focus(), "1920 x 1080");
    press("Escape");
    EXPECT_FALSE(list_open());
    EXPECT_EQ(screen(), FrontendScreen::display);
    // Held, Down repeats after ImGui's delay down to Back. Enter there goes back once, also from a
    // frame that runs no tick (so that the menus would take the press next): most short frames.
    for (int i = 0; i < 2; ++i) {
        press("Down", 700);
        ASSERT_EQ(focus(), "Back");
        short_frames(true);
        for (int f = 0; f < 3; ++f) step();
        press("Return");
        short_frames(false);
        for (int f = 0; f < 4; ++f) step();  // a tick sees Enter released
        ASSERT_EQ(screen(), FrontendScreen::options) << i;
        EXPECT_EQ(w.s.screens.row, 0u);
        press("Return");
        ASSERT_EQ(screen(), FrontendScreen::display) << i;
        EXPECT_FALSE(list_open());
    }
    EXPECT_EQ(w.runner->shutdown(), 0);
}

// Down, Down and Return tapped inside one frame act in their order, also at 10 frames a second:
// the focus moves two widgets and Return acts on V-sync (no list opens).
TEST_P(GraphicsScreen, TapsInsideOneFrameActInTheirOrder) {
    press("Return");
    ASSERT_EQ(screen(), FrontendScreen::display);
    ASSERT_EQ(focus(), "Resolution");
    // Apart by more than the X server's millisecond, or SDL takes the second for a key repeat.
    for (const char* key : {"Down", "Down", "Return"}) {
        keys.tap(key, 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
    for (int f = 0; f < 6; ++f) step();
    EXPECT_EQ(focus(), "V-sync");
    EXPECT_FALSE(list_open());
    press("Down");
    press("Return");
    EXPECT_TRUE(w.s.settings.display.vsync);
    EXPECT_EQ(w.runner->shutdown(), 0);
}

// A press in the frame after a change of screen acts on the new screen: Return opens Graphics,
// and the next Return, a frame later, opens its Resolution list.
TEST_P(GraphicsScreen, APressInTheFrameAfterAChangeActsOnTheNewScreen) {
    keys.tap("Return", 0);
    for (int f = 0; f < 3 && screen() != FrontendScreen::display; ++f) step();
    ASSERT_EQ(screen(), FrontendScreen::display);
    keys.tap("Return", 0);
    for (int f = 0; f < 3; ++f) step();
    EXPECT_TRUE(list_open());
    EXPECT_EQ(focus(), "1280 x 720");
    EXPECT_EQ(w.runner->shutdown(), 0);
}

// Down held on the options screen (it wraps the row round to Graphics) and still held as Return
// opens Graphics is no press there: Dear ImGui does not repeat it. Let go, a press moves the focus.
TEST_P(GraphicsScreen, AKeyHeldAcrossTheChangeIsNoPressOnTheNewScreen) {
    w.s.screens.row = 2;
    keys.key("Down", true);
    step();
    step();
    ASSERT_EQ(w.s.screens.row, 0u);
    keys.tap("Return", 0);
    for (int f = 0; f < 3 && screen() != FrontendScreen::display; ++f) step();
    ASSERT_EQ(screen(), FrontendScreen::display);
    for (int f = 0; f < 700 / GetParam(); ++f) step();
    EXPECT_EQ(focus(), "Resolution");
    keys.key("Down", false);
    step();
    press("Down");
    EXPECT_EQ(focus(), "Frame cap");
    EXPECT_EQ(w.runner->shutdown(), 0);
}

// A press waiting for its frame in Dear ImGui is of the screen it was made on: Space (ImGui's
// activate, nothing on the options screen) tapped twice, the second with the Return that opens
// Graphics, does not also open the Resolution list there.
TEST_P(GraphicsScreen, APressWaitingForItsFrameStaysOnTheScreenItWasMadeOn) {
    keys.tap("space", 0);
    step();
    keys.tap("space", 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    keys.tap("Return", 0);
    for (int f = 0; f < 4; ++f) step();
    ASSERT_EQ(screen(), FrontendScreen::display);
    EXPECT_FALSE(list_open());
    EXPECT_EQ(focus(), "Resolution");
    EXPECT_EQ(w.runner->shutdown(), 0);
}

// Enter on Back goes back; Down pressed while Enter is still held is a press on the options
// screen, and the Return after it opens CONTROLS HELP.
TEST_P(GraphicsScreen, AKeyPressedWhileTheKeyThatWentBackIsHeldCounts) {
    press("Return");
    ASSERT_EQ(screen(), FrontendScreen::display);
    for (int i = 0; i < 4; ++i) press("Down");
    ASSERT_EQ(focus(), "Back");
    keys.key("Return", true);
    step();
    step();
    ASSERT_EQ(screen(), FrontendScreen::options);
    keys.key("Down", true);
    step();
    step();
    keys.key("Return", false);
    step();
    keys.key("Down", false);
    step();
    step();
    EXPECT_EQ(w.s.screens.row, 1u);
    press("Return");
    EXPECT_EQ(screen(), FrontendScreen::controls);
    EXPECT_EQ(w.runner->shutdown(), 0);
}

// The pad's D-pad moves ImGui's focus and A acts on it, pressed across frames or tapped between
// two (0 ms); only B reaches the front end.
TEST_P(GraphicsScreen, ThePadActsOncePerPress) {
    test::VirtualPad pad;
    std::string why;
    ASSERT_TRUE(pad.ready(&why)) << why;
    const auto button = [&](int b, int hold_ms) {
        if (hold_ms > 0) return hold([&](bool down) { pad.button(b, down); }, hold_ms);
        pad.button(b, true);
        pad.button(b, false);
        step();
        step();
    };
    button(SDL_CONTROLLER_BUTTON_A, 80);
    ASSERT_EQ(screen(), FrontendScreen::display);
    EXPECT_FALSE(list_open());
    button(SDL_CONTROLLER_BUTTON_DPAD_DOWN, 0);
    EXPECT_EQ(focus(), "Frame cap");
    button(SDL_CONTROLLER_BUTTON_DPAD_DOWN, 80);
    EXPECT_EQ(focus(), "V-sync");
    button(SDL_CONTROLLER_BUTTON_A, 0);
    button(SDL_CONTROLLER_BUTTON_DPAD_DOWN, 0);
    EXPECT_EQ(focus(), "Apply and save");
    button(SDL_CONTROLLER_BUTTON_A, 80);
    EXPECT_TRUE(read_display_settings(dir / "display.ini").vsync);
    EXPECT_EQ(screen(), FrontendScreen::display);
    button(SDL_CONTROLLER_BUTTON_B, 0);
    EXPECT_EQ(screen(), FrontendScreen::options);
    EXPECT_EQ(w.runner->shutdown(), 0);
}

INSTANTIATE_TEST_SUITE_P(FrameIntervals, GraphicsScreen, ::testing::Values(16, 100),
                         [](const ::testing::TestParamInfo<int>& i) { return std::to_string(i.param) + "ms"; });

}  // namespace
}  // namespace pel
