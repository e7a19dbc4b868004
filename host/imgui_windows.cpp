#include "host/imgui_windows.h"

#include <imgui.h>
#include <imgui_internal.h>

namespace pel {
namespace {

// One side of a window: shrunk to the display when it may be and is longer, then
// moved the least that puts it inside, or to 0 when it is still longer.
void fit_side(float& position, float& size, float display, bool resizable) {
    if (resizable && size > display) size = display;
    if (position + size > display) position = display - size;
    if (position < 0.0f) position = 0.0f;
}

}  // namespace

void WindowsOnDisplay::frame_started() {
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    if (!(display.x >= 1.0f && display.y >= 1.0f)) return;
    if (display.x == width_ && display.y == height_) return;
    width_ = display.x;
    height_ = display.y;
    // Child windows follow their parents; the full size is the window's when it is not collapsed.
    for (ImGuiWindow* w : GImGui->Windows) {
        if ((w->Flags & ImGuiWindowFlags_ChildWindow) != 0) continue;
        const bool resizable = (w->Flags & (ImGuiWindowFlags_NoResize | ImGuiWindowFlags_AlwaysAutoResize)) == 0;
        ImVec2 position = w->Pos, size = w->SizeFull;
        fit_side(position.x, size.x, display.x, resizable);
        fit_side(position.y, size.y, display.y, resizable);
        if (size.x != w->SizeFull.x || size.y != w->SizeFull.y) ImGui::SetWindowSize(w, size);
        if (position.x != w->Pos.x || position.y != w->Pos.y) ImGui::SetWindowPos(w, position);
    }
}

}  // namespace pel
