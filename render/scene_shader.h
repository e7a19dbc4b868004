#pragma once
// The scene's shader program as GLSL text: one source per entry point, each
// behind the shared declarations of the Draw block and the texture.
#include <cstddef>
#include <string_view>

namespace pel {

enum class ShaderStage { vertex, fragment };

struct ShaderEntry {
    std::string_view name;  // vs_main, ps_main, ps_effect, vs_overlay, ps_overlay
    ShaderStage stage;
    std::string_view body;
};

// Shared head of every entry: version, the Draw uniform block and `albedo`.
extern const std::string_view kSceneShaderCommon;

inline constexpr std::size_t kSceneShaderEntryCount = 5;
extern const ShaderEntry kSceneShaderEntries[kSceneShaderEntryCount];

// The entry with this name; null when there is none.
const ShaderEntry* find_scene_shader_entry(std::string_view name);

// Bytes of the Draw block: two row-major 4x4 matrices and six float4 values.
inline constexpr std::size_t kDrawBlockBytes = 224;

}  // namespace pel
