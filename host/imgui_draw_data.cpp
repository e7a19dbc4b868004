/*
 * Stretches ImGui's finished draw data in place so that a layout made for one display size covers
 * a frame of another, moving vertices and clip rectangles by the same map.
 */
#include "host/imgui_draw_data.h"

#include <imgui.h>

namespace pel {

void rescale_draw_data(ImDrawData* data, std::uint32_t width, std::uint32_t height) {
    // The negated comparisons also turn away NaN sides, and the divisions below never see zero.
    if (data == nullptr || !(data->DisplaySize.x > 0.0f) || !(data->DisplaySize.y > 0.0f)) return;
    const float sx = static_cast<float>(width) / data->DisplaySize.x;
    const float sy = static_cast<float>(height) / data->DisplaySize.y;
    for (int n = 0; n < data->CmdListsCount; ++n) {
        ImDrawList* list = data->CmdLists[n];
        for (ImDrawVert& v : list->VtxBuffer) {
            // DisplayPos is the fixed point: with it at 0, display width 800 and width 1600, x 100
            // becomes 200.
            v.pos.x = (v.pos.x - data->DisplayPos.x) * sx + data->DisplayPos.x;
            v.pos.y = (v.pos.y - data->DisplayPos.y) * sy + data->DisplayPos.y;
        }
        for (ImDrawCmd& cmd : list->CmdBuffer) {
            cmd.ClipRect.x = (cmd.ClipRect.x - data->DisplayPos.x) * sx + data->DisplayPos.x;
            cmd.ClipRect.y = (cmd.ClipRect.y - data->DisplayPos.y) * sy + data->DisplayPos.y;
            cmd.ClipRect.z = (cmd.ClipRect.z - data->DisplayPos.x) * sx + data->DisplayPos.x;
            cmd.ClipRect.w = (cmd.ClipRect.w - data->DisplayPos.y) * sy + data->DisplayPos.y;
        }
    }
    // With the new size stored, a repeated call for the same frame scales by 1.
    data->DisplaySize = ImVec2(static_cast<float>(width), static_cast<float>(height));
    // The frame is drawn at one pixel per unit whatever the window's scale.
    data->FramebufferScale = ImVec2(1.0f, 1.0f);
}

}  // namespace pel
