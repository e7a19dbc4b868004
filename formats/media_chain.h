#pragma once
// Assets of a WAD payload, listed by following the section words' chains.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "formats/byte_span.h"

namespace pel {

struct MediaAsset {
    std::uint32_t id = 0;
    std::uint32_t offset = 0;  // payload offset of the data, just after the 192-byte header
    std::uint32_t size = 0;
    std::string name;
};

inline constexpr std::uint32_t kMediaHeaderSize = 192;

bool read_media_chain(ByteSpan payload, const std::array<std::uint32_t, 12>& sections,
                      std::vector<MediaAsset>& out, std::string* error = nullptr);

}  // namespace pel
