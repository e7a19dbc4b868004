// Dear ImGui's windows when the display changes size, in a context without a window.
#include <gtest/gtest.h>

#include <utility>

#include "host/imgui_windows.h"
#include "tests/imgui_frames.h"

namespace pel::test {
namespace {

// One window's first placement on the large display and the rectangle expected once the display
// has shrunk. In the table, "options" ends at 1480 + 440 = 1920; at 1280 wide it moves to 1280 -
// 440 = 840, and its height of 1032 is cut to 720 with the top at 0.
struct Placed {
    const char* name;
    ImGuiWindowFlags flags;
    ImVec2 position, size;  // at 1920 x 1080
    ImVec2 moved, sized;    // at 1280 x 720
};

// Windows with this flag keep their size even when larger than the display. They then start at 0
// on the axis that does not fit: 1500 is wider than 1280, so x becomes 0 while y stays 100.
constexpr ImGuiWindowFlags kFixed = ImGuiWindowFlags_NoResize;

// The options window's first place and size at 1920 x 1080 among others.
const Placed kPlaced[] = {
    {"options", 0, {1480, 24}, {440, 1032}, {840, 0}, {440, 720}},
    {"off the left and top", 0, {-100, -50}, {300, 200}, {0, 0}, {300, 200}},
    {"off the bottom", 0, {100, 900}, {300, 200}, {100, 520}, {300, 200}},
    {"inside", 0, {100, 100}, {300, 200}, {100, 100}, {300, 200}},
    {"fixed, wider than the display", kFixed, {600, 100}, {1500, 300}, {0, 100}, {1500, 300}},
    {"fixed, taller", kFixed, {1000, 500}, {200, 900}, {1000, 0}, {200, 900}},
};

// frame_started runs before the windows are begun. The FirstUseEver condition applies the
// placement once, so later frames keep what the size change did to a window instead of putting it
// back.
void draw_placed(WindowsOnDisplay& on_display) {
    on_display.frame_started();
    for (const Placed& p : kPlaced) {
        ImGui::SetNextWindowPos(p.position, ImGuiCond_FirstUseEver);
        ImGui::SetNextWindowSize(p.size, ImGuiCond_FirstUseEver);
        ImGui::Begin(p.name, nullptr, p.flags);
        ImGui::Text("%s", p.name);
        ImGui::End();
    }
}

ImRect rect_of(const char* name) {
    // A window that is not shown gives an empty rectangle, which fails the size comparison instead
    // of crashing the test.
    const ImGuiWindow* w = ImGuiFrames::shown_window(name);
    return w != nullptr ? w->Rect() : ImRect();
}

// Pairs can be compared and printed by gtest directly.
std::pair<float, float> xy(ImVec2 v) { return {v.x, v.y}; }

// Every window where it was placed, or where the smaller display moved it.
void expect_placed(bool moved) {
    for (const Placed& p : kPlaced) {
        const ImRect r = rect_of(p.name);
        EXPECT_EQ(xy(r.Min), xy(moved ? p.moved : p.position)) << p.name;
        EXPECT_EQ(xy(r.GetSize()), xy(moved ? p.sized : p.size)) << p.name;
    }
}

TEST(WindowsOnDisplay, ASmallerDisplayBringsEachWindowInsideOrToItsStart) {
    ImGuiFrames imgui(1920, 1080);
    WindowsOnDisplay on_display;
    const auto draw = [&] { draw_placed(on_display); };
    for (int i = 0; i < 3; ++i) imgui.frame(draw);
    // Even the window at -100, -50 must still be there: without a size change nothing is moved.
    expect_placed(false);
    ImGui::GetIO().DisplaySize = ImVec2(1280, 720);
    for (int i = 0; i < 3; ++i) imgui.frame(draw);
    expect_placed(true);
}

TEST(WindowsOnDisplay, AWindowClosedWhenTheSizeChangedOpensInside) {
    ImGuiFrames imgui(1920, 1080);
    WindowsOnDisplay on_display;
    bool open = true;
    const auto draw = [&] {
        // Called also while the window is closed, so the size change is noticed in frames that do
        // not draw it.
        on_display.frame_started();
        if (!open) return;
        ImGui::SetNextWindowPos(ImVec2(1480, 24), ImGuiCond_FirstUseEver);
        ImGui::SetNextWindowSize(ImVec2(440, 1032), ImGuiCond_FirstUseEver);
        ImGui::Begin("closed", &open);
        ImGui::End();
    };
    for (int i = 0; i < 2; ++i) imgui.frame(draw);
    open = false;
    // One frame without the window at the old size comes first, so the change falls wholly in the
    // time it is closed.
    imgui.frame(draw);
    ImGui::GetIO().DisplaySize = ImVec2(1280, 720);
    for (int i = 0; i < 2; ++i) imgui.frame(draw);
    open = true;
    for (int i = 0; i < 2; ++i) imgui.frame(draw);
    // The same result as for an open window: x = 1280 - 440 = 840, and 1032 is cut to 720.
    EXPECT_EQ(xy(rect_of("closed").Min), xy({840, 0}));
    EXPECT_EQ(xy(rect_of("closed").GetSize()), xy({440, 720}));
}

TEST(WindowsOnDisplay, AWindowDraggedPartlyOutsideStaysUntilTheSizeChanges) {
    ImGuiFrames imgui(1280, 720);
    WindowsOnDisplay on_display;
    const auto draw = [&] {
        on_display.frame_started();
        ImGui::SetNextWindowSize(ImVec2(400, 300), ImGuiCond_FirstUseEver);
        ImGui::Begin("dragged");
        ImGui::End();
    };
    imgui.frame(draw);
    // The right edge is at 1080 + 400 = 1480 and the bottom at 600 + 300 = 900, both past the 1280
    // x 720 display.
    ImGui::SetWindowPos("dragged", ImVec2(1080, 600));  // as a drag by its title bar leaves it
    for (int i = 0; i < 3; ++i) imgui.frame(draw);
    EXPECT_EQ(xy(rect_of("dragged").Min), xy({1080, 600}));

    // Minimised (no display size) and restored to the same size.
    ImGuiIO& io = ImGui::GetIO();
    // A zero size must not count as a change, or restoring the old size would be taken for a new
    // one and move the window.
    io.DisplaySize = ImVec2(0, 0);
    imgui.frame(draw);
    io.DisplaySize = ImVec2(1280, 720);
    for (int i = 0; i < 2; ++i) imgui.frame(draw);
    EXPECT_EQ(xy(rect_of("dragged").Min), xy({1080, 600}));

    // A larger display also brings it inside.
    io.DisplaySize = ImVec2(1300, 720);
    imgui.frame(draw);
    // 1300 - 400 = 900 and 720 - 300 = 420: the window is moved just far enough to fit, with its
    // size kept.
    EXPECT_EQ(xy(rect_of("dragged").Min), xy({900, 420}));
    EXPECT_EQ(xy(rect_of("dragged").GetSize()), xy({400, 300}));
}

}  // namespace
}  // namespace pel::test
