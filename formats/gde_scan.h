#pragma once
// The assets that lie one after another, each behind a 192-byte header, in a
// container such as a WAD payload.
#include <cstdint>
#include <string>
#include <vector>

#include "formats/byte_span.h"

namespace pel {

inline constexpr std::uint64_t kAssetHeaderSize = 192;

struct GdeEntry {
    std::uint32_t id = 0;
    std::string path;  // source path, "C:\..."
    ByteSpan data;     // the bytes after the header
};

// The assets in file order; a container without headers gives none.
std::vector<GdeEntry> scan_gde_assets(ByteSpan container);

}  // namespace pel
