#include "ui/title_background.h"

#include <imgui.h>

#include "ui/texture_id.h"

namespace pel {

void draw_title_background(const std::vector<std::uint32_t>& textures) {
    ImDrawList* list = ImGui::GetBackgroundDrawList();
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    if (textures.size() == 2) {
        // The left half is 8/15 of the width; the right one shows 7/8 of its picture.
        const float split = display.x * 0.5333333f;
        list->AddImage(imgui_texture(textures[0]), ImVec2(0.0f, 0.0f), ImVec2(split, display.y), ImVec2(0.0f, 0.0f),
                       ImVec2(1.0f, 1.0f));
        list->AddImage(imgui_texture(textures[1]), ImVec2(split, 0.0f), display, ImVec2(0.0f, 0.0f), ImVec2(0.875f, 1.0f));
    }
    list->AddRectFilled(ImVec2(0.0f, 0.0f), display, IM_COL32(0, 0, 0, 0x46));
}

}  // namespace pel
