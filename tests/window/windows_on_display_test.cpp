// The options window in a window run stays on the display when its size changes:
// a smaller resolution applied on the pause menu's Graphics page, and the
// window made smaller by the user.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <string>

#include "../host/demo_disc_file.h"
#include "platform/window_events.h"
#include "tests/window/window_test_support.h"
#include "tools/window_session.h"

namespace pel {
namespace {

constexpr const char* kOptionsWindow = "Pellamore options (F1)";

ImRect options_rect() {
    const ImGuiWindow* w = ImGui::FindWindowByName(kOptionsWindow);
    return w != nullptr && w->WasActive ? w->Rect() : ImRect(-1, -1, -1, -1);
}

std::string text_of(const ImRect& r) {
    return "(" + std::to_string(r.Min.x) + ", " + std::to_string(r.Min.y) + ")-(" + std::to_string(r.Max.x) + ", " +
           std::to_string(r.Max.y) + ")";
}

bool inside(const ImRect& r, float width, float height) {
    return r.Min.x >= 0.0f && r.Min.y >= 0.0f && r.Max.x <= width && r.Max.y <= height && r.GetWidth() > 0.0f;
}

struct OptionsOpen : ::testing::Test {
    test::TempFolder dir;
    test::ScopedEnv app_data{"LOCALAPPDATA", dir.path().string()};
    test::ScopedEnv audio_driver{"SDL_AUDIODRIVER", "dummy"};
    tools::WindowSession w;
    bool capturing = false;  // the run's standard output, until its summary line is read

    void TearDown() override {
        if (capturing) ::testing::internal::GetCapturedStdout();
    }
    void start(const DisplaySettings& display, bool hidden) {
        const std::string disc = test::write_demo_disc(dir);
        w.pause_path = dir / "pause.ini";
        w.s.settings.display_path = dir / "display.ini";
        w.options.show_options = true;
        w.options.debug = true;
        ::testing::internal::CaptureStdout();
        capturing = true;
        ASSERT_TRUE(w.start(disc, display, hidden)) << w.error;
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) w.runner->frame(false);
    }
    // Frames until the window's client area has the size (at most 200).
    void frames_until_client(int width, int height) {
        int cw = 0, ch = 0;
        for (int i = 0; i < 200 && (cw != width || ch != height); ++i) {
            frames(1);
            platform::window_client_size(w.runner->window(), cw, ch);
        }
        ASSERT_EQ(cw, width);
        ASSERT_EQ(ch, height);
        frames(2);
    }
    // The summary line's GL error count is 0.
    void finish() {
        EXPECT_EQ(w.runner->shutdown(), 0);
        capturing = false;
        const std::string out = ::testing::internal::GetCapturedStdout();
        EXPECT_NE(out.find("; 0 DX11 errors\n"), std::string::npos) << out;
    }
};

TEST_F(OptionsOpen, ASmallerResolutionOnTheGraphicsPageLeavesTheWholeWindowInside) {
    ASSERT_NO_FATAL_FAILURE(start({1920, 1080, 60, false}, true));
    frames(3);
    // Where it first opens at 1920 x 1080: 440 wide from the right, 48 shorter than the display.
    const ImRect before = options_rect();
    EXPECT_EQ(before.Min.x, 1480.0f) << text_of(before);
    EXPECT_EQ(before.Min.y, 24.0f) << text_of(before);
    EXPECT_EQ(before.GetHeight(), 1032.0f) << text_of(before);

    PauseMenu& pause = w.s.pause_menu;
    pause.graphics = {1280, 720, 60, false};
    w.s.apply_pause_result(kPauseApplyGraphics);
    EXPECT_EQ(pause.message, "Graphics settings saved.");
    frames(3);
    const ImRect after = options_rect();
    EXPECT_TRUE(inside(after, 1280, 720)) << text_of(after);
    EXPECT_EQ(after.GetWidth(), 440.0f) << text_of(after);
    EXPECT_EQ(after.Max.x, 1280.0f) << text_of(after);  // moved no further than it had to
    finish();
}

TEST_F(OptionsOpen, ADraggedWindowStaysUntilTheUserMakesTheWindowSmaller) {
    ASSERT_NO_FATAL_FAILURE(start({1280, 720, 60, false}, false));
    ASSERT_NO_FATAL_FAILURE(frames_until_client(1280, 720));
    ASSERT_TRUE(inside(options_rect(), 1280, 720)) << text_of(options_rect());

    // Dragged partly off the right edge at the same display size: it stays there.
    ImGui::SetWindowPos(kOptionsWindow, ImVec2(1100, 24));
    frames(3);
    EXPECT_EQ(options_rect().Min.x, 1100.0f) << text_of(options_rect());

    // The window's client area made 800 x 500 by the user.
    platform::place_window(w.runner->window(), 40, 40, 800, 500);
    ASSERT_NO_FATAL_FAILURE(frames_until_client(800, 500));
    EXPECT_TRUE(inside(options_rect(), 800, 500)) << text_of(options_rect());
    finish();
}

}  // namespace
}  // namespace pel
