#pragma once
// Flags of a small click-through Dear ImGui window that only shows lines of text.
#include <imgui.h>

namespace pel {

inline constexpr ImGuiWindowFlags kCaptionWindowFlags =
    ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoScrollbar |
    ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoMouseInputs |
    ImGuiWindowFlags_NoNav;

}  // namespace pel
