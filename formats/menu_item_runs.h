#pragma once
// Pause-menu item lists of a level REL module: runs of 232-byte item records that
// point into the HUD layout.
#include <cstdint>
#include <vector>

#include "formats/byte_span.h"
#include "formats/hw3d.h"
#include "formats/menu_list.h"

namespace pel {

inline constexpr std::uint64_t kMenuRunRecordSize = 232;

// True when at least one run was found; records 232 bytes apart share a run.
bool scan_menu_item_runs(ByteSpan module, const HudLayout& layout, std::vector<MenuList>& out);

}  // namespace pel
