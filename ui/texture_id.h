#pragma once
// A renderer texture name as Dear ImGui's texture id.
#include <imgui.h>

#include <cstdint>

namespace pel {

inline ImTextureID imgui_texture(std::uint32_t name) {
    return reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(name));
}

}  // namespace pel
