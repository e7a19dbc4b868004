// Steps of the window run that need no window: fitting the window, mapping
// Dear ImGui's draw data onto the frame, the menu input's hold, the tick routing,
// and the session's pause-menu results (on an off-screen renderer) and level travel.
#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>

#include "../render/render_test_support.h"
#include "demo_disc_file.h"
#include "host/fit_window.h"
#include "host/imgui_draw_data.h"
#include "host/loop_input.h"
#include "host/movie_playback.h"
#include "host/tick_routing.h"
#include "render/renderer.h"
#include "session/pause_apply.h"
#include "tools/level_session.h"

namespace pel {
namespace {

TEST(FitWindow, ScalesDownToTheWorkAreaAndCentres) {
    struct Row {
        std::uint32_t width, height;
        int work_x, work_y, work_w, work_h, frame_w, frame_h;
        WindowPlacement want;
    };
    // The offset is (work size - (frame + client)) / 2 in integer division, after the work origin.
    const Row rows[] = {
        // Fits as it is, no scaling: x = (1920 - 1296) / 2, y = (1040 - 759) / 2 = 140.
        {1280, 720, 0, 0, 1920, 1040, 16, 39, {312, 140, 1280, 720}},
        // 3840 x 2160 on 1920 x 1040 with a frame: height decides, (1040 - 39) / 2160;
        // 3840 x 0.46343 = 1779.56 rounds up; x = (1920 - 1796) / 2, y = (1040 - 1040) / 2.
        {3840, 2160, 0, 0, 1920, 1040, 16, 39, {62, 0, 1780, 1001}},
        // Width decides: (1000 - 0) / 3000; 1000 x 333.33 rounds to 333; y = (1000 - 333) / 2 = 333.
        {3000, 1000, 0, 0, 1000, 1000, 0, 0, {0, 333, 1000, 333}},
        // Rounding half away from zero: 3 x 0.5 = 1.5 -> 2; x = (100 - 2) / 2.
        {3, 2, 0, 0, 100, 1, 0, 0, {49, 0, 2, 1}},
        // A work area smaller than the frame still leaves one pixel of client area, offset by the
        // work origin: x = 100 + (10 - 21) / 2 = 100 - 5, y = 50 - 5.
        {640, 480, 100, 50, 10, 10, 20, 20, {95, 45, 1, 1}},
    };
    for (const Row& r : rows) {
        const WindowPlacement p =
            fit_window_placement(r.width, r.height, r.work_x, r.work_y, r.work_w, r.work_h, r.frame_w, r.frame_h);
        SCOPED_TRACE(std::to_string(r.width) + "x" + std::to_string(r.height));
        EXPECT_EQ(p.client_width, r.want.client_width);
        EXPECT_EQ(p.client_height, r.want.client_height);
        EXPECT_EQ(p.x, r.want.x);
        EXPECT_EQ(p.y, r.want.y);
    }
}

TEST(RescaleDrawData, MapsWindowCoordinatesOntoTheFrame) {
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(960, 540);
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
    ImGui::NewFrame();
    ImGui::GetForegroundDrawList()->AddRectFilled(ImVec2(96, 54), ImVec2(480, 270), IM_COL32_WHITE);
    ImGui::Render();
    ImDrawData* data = ImGui::GetDrawData();
    rescale_draw_data(data, 1920, 1080);
    EXPECT_EQ(data->DisplaySize.x, 1920.0f);
    EXPECT_EQ(data->DisplaySize.y, 1080.0f);
    float min_x = 1e9f, max_y = 0;
    for (int n = 0; n < data->CmdListsCount; ++n)
        for (const ImDrawVert& v : data->CmdLists[n]->VtxBuffer) {
            min_x = std::min(min_x, v.pos.x);
            max_y = std::max(max_y, v.pos.y);
        }
    EXPECT_NEAR(min_x, 192.0f, 1.0f);
    EXPECT_NEAR(max_y, 540.0f, 1.0f);
    for (int n = 0; n < data->CmdListsCount; ++n)
        for (const ImDrawCmd& c : data->CmdLists[n]->CmdBuffer) {
            EXPECT_EQ(c.ClipRect.z, 1920.0f);
            EXPECT_EQ(c.ClipRect.w, 1080.0f);
        }
    // Nothing happens to draw data without a display size.
    data->DisplaySize = ImVec2(0, 0);
    rescale_draw_data(data, 640, 480);
    EXPECT_EQ(data->DisplaySize.x, 0.0f);
    ImGui::DestroyContext();
}

// The demo disc's level 01 loaded as the driver loads it.
struct DemoLevel : ::testing::Test {
    test::TempFolder dir;
    tools::LevelSession s;

    void SetUp() override {
        s.open(test::write_demo_disc(dir));
        testing::internal::CaptureStdout();
        const SessionResult ok = s.load("/WAD/01.WAD");
        testing::internal::GetCapturedStdout();
        ASSERT_TRUE(ok) << ok.message;
    }
};

PadEdges edges_of(std::uint32_t held, std::uint32_t pressed) {
    PadEdges e;
    e.pad.buttons = held;
    e.pressed = pressed;
    return e;
}

using platform::Key;
constexpr std::uint64_t bit(Key k) { return std::uint64_t{1} << static_cast<unsigned>(k); }

// A frame's keyboard reading: keys held since before, keys pressed since the last reading
// (still down) and keys tapped (pressed and up again).
platform::KeyboardState keys_of(std::uint64_t held, std::uint64_t pressed = 0, std::uint64_t tapped = 0) {
    platform::KeyboardState k;
    k.down_bits = held | pressed | tapped;
    k.pressed_bits = pressed | tapped;
    k.tapped_bits = tapped;
    return k;
}

// The hold of the inputs down at a change of screen: each key, mouse button and pad button held
// then gives nothing until it is released (also released and pressed again within a frame);
// every other input acts at once, a key that shares a held key's bit too. The stick keys steer
// as they are held.
TEST(MenuInputHold, HoldsEachInputDownAtTheChangeUntilItIsReleased) {
    MenuInput in;
    XInputReading pad;
    pad.pad.buttons = kPadA;
    platform::KeyboardState k = keys_of(bit(Key::enter) | bit(Key::tab) | bit(Key::w), 0, bit(Key::e));
    in.read(k, pad, false);
    in.restart();  // Enter, Tab, W and the pad's A held as the screen changed; E was only tapped
    EXPECT_EQ(in.hold.keys, bit(Key::enter) | bit(Key::tab));
    EXPECT_EQ(in.hold.pad_buttons, kPadA);
    // Held on: none of them is read; Space and W are.
    k = keys_of(bit(Key::enter) | bit(Key::tab) | bit(Key::w), bit(Key::space));
    pad.pressed = 0;
    in.read(k, pad, false);
    EXPECT_EQ(k.down_bits, bit(Key::space) | bit(Key::w));
    EXPECT_EQ(k.pressed_bits, bit(Key::space));
    EXPECT_EQ(pad.pad.buttons, 0u);
    // Tab let go, Enter let go and pressed again within the frame, A pressed again: read.
    k = keys_of(0, bit(Key::enter));
    pad.pad.buttons = kPadA;
    pad.pressed = kPadA;
    in.read(k, pad, false);
    EXPECT_EQ(in.hold.keys, 0u);
    EXPECT_EQ(in.hold.pad_buttons, 0u);
    EXPECT_EQ(k.pressed_bits, bit(Key::enter));
    EXPECT_EQ(pad.pad.buttons, kPadA);
    EXPECT_EQ(pad.pressed, kPadA);
}

// While a text field has the keyboard it takes every key but the function keys, and a key
// still held when it lets the keyboard go (the Esc that ended the editing) is held.
TEST(MenuInputHold, ATextFieldTakesTheKeysAndHoldsThoseItLeavesDown) {
    MenuInput in;
    XInputReading pad;
    platform::KeyboardState k = keys_of(0, bit(Key::escape) | bit(Key::f12), bit(Key::h) | bit(Key::r));
    in.read(k, pad, true);
    EXPECT_EQ(k.down_bits, bit(Key::f12));
    EXPECT_EQ(k.pressed_bits, bit(Key::f12));
    k = keys_of(bit(Key::escape));
    in.read(k, pad, false);
    EXPECT_EQ(k.down_bits, 0u);
    k = keys_of(0, 0, bit(Key::escape));
    in.read(k, pad, false);
    EXPECT_EQ(k.pressed_bits, bit(Key::escape));
}

// The frame's pad bits after a change within the frame reach none of its later ticks; the next
// frame's pad, made without the held inputs, acts at once. A stick held at the change gives no
// menu direction until it is let go.
TEST(MenuInputHold, TheRestOfTheFrameAndTheStickAreHeld) {
    const auto sample = [](std::uint32_t buttons, std::uint8_t y = kPadStickCentre) {
        PadState p;
        p.buttons = buttons;
        p.left_y = y;
        return p;
    };
    MenuInput in;
    XInputReading pad;
    platform::KeyboardState k = keys_of(bit(Key::enter));
    in.read(k, pad, false);
    in.read_pad(sample(kPadA, 0));  // Enter down, the stick up
    in.feed(sample(kPadA, 0));
    in.hold_down();  // a tick entered gameplay
    in.feed(sample(kPadA, 0));  // the frame's later ticks
    PadEdges e = in.take();
    EXPECT_EQ(e.pad.buttons, 0u);
    EXPECT_EQ(e.pressed | e.released, 0u);
    EXPECT_EQ(e.new_directions | e.directions, 0u);
    k = keys_of(bit(Key::enter), bit(Key::space));
    in.read(k, pad, false);
    in.read_pad(sample(kPadA, 0));  // from Space alone now
    in.feed(sample(kPadA, 0));
    e = in.take();
    EXPECT_EQ(e.pressed, kPadA);
    EXPECT_EQ(e.released, 0u);
    EXPECT_EQ(e.directions, 0u);
    in.read_pad(sample(kPadA));  // the stick let go, then up again
    in.feed(sample(kPadA));
    in.take();
    in.read_pad(sample(kPadA, 0));
    in.feed(sample(kPadA, 0));
    EXPECT_EQ(in.take().new_directions, kPadUp);
}

TEST_F(DemoLevel, EnteringGameplayHoldsTheInputsThatConfirmedTheMenu) {
    Frontend screens(s.frontend.title_menu);
    screens.enter_gameplay();
    screens.screen = FrontendScreen::pause;
    KeyRepeat repeat;
    int holds = 0;
    TickRouting r{screens, s.pause_menu, s.level_loop, s.world, s.frontend.text, repeat};
    r.hold_input = [&] { ++holds; };
    r.hero_placed = true;
    r.world_input = true;
    PauseResult seen = kPauseNothing;
    r.pause_result = [&](PauseResult result) {
        seen = result;
        if (result == kPauseResume) screens.activate_row(0);
    };
    // Start resumes from the pause menu: the tick ends in the menu and Start is held.
    EXPECT_EQ(route_tick(r, edges_of(0x8 | 0x40, 0x8)), TickRoute::menu);
    EXPECT_EQ(seen, kPauseResume);
    EXPECT_EQ(screens.screen, FrontendScreen::level_bootstrap);
    EXPECT_EQ(holds, 1);
    // The world goes on with the edges the hold leaves.
    EXPECT_EQ(route_tick(r, edges_of(0x4000, 0x4000)), TickRoute::gameplay);

    // A movie takes the tick and is skipped by start, back or accept only.
    int skips = 0;
    r.movie_playing = true;
    r.skip_movie = [&] { ++skips; };
    for (std::uint32_t b : {0x10u, 0x8u, 0x2000u, 0x4000u}) EXPECT_EQ(route_tick(r, edges_of(b, b)), TickRoute::movie);
    EXPECT_EQ(skips, 3);
    r.movie_playing = false;
    // With the window in the background, the level ticks but the world does not.
    r.world_input = false;
    EXPECT_EQ(route_tick(r, edges_of(0, 0)), TickRoute::none);
    // A gameplay script keeps the world out of the window loop.
    r.world_input = true;
    r.gameplay_script = true;
    EXPECT_EQ(route_tick(r, edges_of(0, 0)), TickRoute::menu);
}

// A movie that does not open changes no screen: it holds nothing and drops no press.
TEST_F(DemoLevel, AMovieThatDoesNotOpenHoldsNothing) {
    MoviePlayback movie;
    MenuInput in;
    in.down.keys = bit(Key::enter);
    in.pad.gathered_pressed = kPadDown;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(start_movie(movie, in, s, "/VID/NONE.BIK"));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Movie unavailable: "), std::string::npos);
    EXPECT_EQ(in.hold.keys, 0u);
    EXPECT_EQ(in.pad.gathered_pressed, kPadDown);
}

TEST_F(DemoLevel, GraphicsScreenPassesOnlyBack) {
    Frontend screens(s.frontend.title_menu);
    screens.screen = FrontendScreen::display;
    screens.parent = FrontendScreen::title;
    const std::uint32_t row = screens.row;
    KeyRepeat repeat;
    TickRouting r{screens, s.pause_menu, s.level_loop, s.world, s.frontend.text, repeat};
    EXPECT_EQ(route_tick(r, edges_of(0x40, 0x40)), TickRoute::menu);
    EXPECT_EQ(screens.row, row);
    EXPECT_EQ(screens.screen, FrontendScreen::display);
    route_tick(r, edges_of(0x2000, 0x2000));
    EXPECT_NE(screens.screen, FrontendScreen::display);
}

TEST_F(DemoLevel, PauseResultsActOnTheFrontEndRendererAndSettings) {
    std::string error;
    Renderer renderer;
    ASSERT_TRUE(renderer.init(render_test::test_window(), 320, 200, false, &error)) << error;
    s.renderer = &renderer;
    Frontend& screens = s.screens;
    screens.enter_gameplay();
    const DisplaySettings& display = s.settings.display;
    const std::filesystem::path display_path = s.settings.display_path = dir / "display.ini";
    s.settings.play_style_path = dir / "play-style.ini";
    s.settings.hero_import_path = dir / "vandrel.ini";
    const bool& all_weapons = s.start.all_weapons;

    screens.screen = FrontendScreen::pause;
    s.apply_pause_result(kPauseResume);
    EXPECT_EQ(screens.screen, FrontendScreen::level_bootstrap);
    screens.screen = FrontendScreen::pause;
    s.apply_pause_result(kPauseQuitToTitle);
    EXPECT_EQ(screens.screen, FrontendScreen::title);

    s.pause_menu.graphics = {1280, 720, 144, true};
    s.apply_pause_result(kPauseApplyGraphics);
    EXPECT_EQ(renderer.width(), 1280u);
    EXPECT_EQ(renderer.height(), 720u);
    EXPECT_EQ((DisplaySettings{1280, 720, 144, true}), display);
    EXPECT_EQ(s.pause_menu.message, "Graphics settings saved.");
    EXPECT_EQ(read_display_settings(display_path), display);
    // A failed resize keeps the settings and the file, and shows the renderer's message.
    s.pause_menu.graphics = {100, 100, 60, false};
    s.apply_pause_result(kPauseApplyGraphics);
    EXPECT_EQ(renderer.width(), 1280u);
    EXPECT_EQ((DisplaySettings{1280, 720, 144, true}), display);
    EXPECT_EQ(read_display_settings(display_path), display);
    EXPECT_EQ(s.pause_menu.message, "Render dimensions are outside 320x200 to 7680x4320");

    // The extras page: all weapons switched on reaches the run's flag.
    s.pause_menu.all_weapons_given = true;
    s.apply_pause_result(kPauseExtrasChanged);
    EXPECT_TRUE(all_weapons);
    // The skin page: a borrowed hero is refused with its message.
    s.pause_menu.requested_skin = 8;
    testing::internal::CaptureStderr();
    s.apply_pause_result(kPauseSkinChosen);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(s.pause_menu.message, kBorrowedHeroNeedsDisc);
    s.renderer = nullptr;
}

TEST_F(DemoLevel, TravelKeepsBoltsAndCapsAmmunition) {
    ASSERT_FALSE(s.level_loop.destinations.empty());
    const auto to = std::find_if(s.level_loop.destinations.begin(), s.level_loop.destinations.end(),
                                 [](const Destination& d) { return d.path == "/WAD/02.WAD"; });
    ASSERT_NE(to, s.level_loop.destinations.end());
    const std::string path = to->path;
    s.world.bolts = 1234;
    s.world.ammo = 100000;
    const std::string& level_path = s.level_path;
    std::uint64_t& ticks = s.level_ticks;
    ticks = 77;
    testing::internal::CaptureStdout();
    s.travel(path);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("\nLevel transition: /WAD/02.WAD\n"), std::string::npos) << out;
    EXPECT_EQ(level_path, "/WAD/02.WAD");
    EXPECT_EQ(ticks, 0u);
    EXPECT_EQ(s.world.bolts, 1234u);
    EXPECT_EQ(s.world.ammo, s.world.ammo_capacity);
    EXPECT_LT(s.world.ammo, 100000u);

    // Less than the new maximum is kept as it was.
    s.world.ammo = 3;
    testing::internal::CaptureStdout();
    s.travel("/WAD/01.WAD");
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(s.world.ammo, std::min(3u, s.world.ammo_capacity));

    // A failed load throws its message; the run's level path stays.
    testing::internal::CaptureStdout();
    EXPECT_THROW(s.travel("/WAD/77.WAD"), std::runtime_error);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(level_path, "/WAD/01.WAD");

    // So does a failed upload of the loaded level to the renderer.
    Renderer unready;  // never initialised
    s.renderer = &unready;
    testing::internal::CaptureStdout();
    std::string thrown;  // the upload's message
    try {
        s.travel("/WAD/02.WAD");
    } catch (const std::runtime_error& e) {
        thrown = e.what();
    }
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(thrown, "Native backbuffer is unavailable");
    EXPECT_EQ(level_path, "/WAD/01.WAD");
    s.renderer = nullptr;
}

}  // namespace
}  // namespace pel
