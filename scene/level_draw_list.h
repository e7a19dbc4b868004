#pragma once
// The level's draw list: every placed model baked into world space once per level.
#include <string>

#include "formats/level_wad.h"
#include "scene/draw_list.h"

namespace pel {

inline constexpr std::uint64_t kLevelMaxVertices = 16000000;
inline constexpr std::uint64_t kLevelMaxIndices = 48000000;

// One command per mesh covering all its instances; placed models get their
// placements' baked lighting; the sky shell and the ocean are marked. On success
// out is replaced and error cleared; on failure out is left as it was.
bool build_level_draw_list(const LevelContent& content, DrawList& out, std::string& error);

}  // namespace pel
