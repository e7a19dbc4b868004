#pragma once
// Header words shared by the readers of a level's BOG section.
#include <cstdint>
#include <cstring>

#include "formats/byte_span.h"

namespace pel {

inline constexpr std::uint32_t kBogHeaderWord = 60;
inline constexpr std::uint64_t kBogHeaderSize = 128;
inline constexpr std::uint64_t kBogClassRowSize = 68;
inline constexpr std::uint64_t kBogInstanceSize = 128;
inline constexpr std::uint64_t kBogVariantRowSize = 52;

inline bool has_bog_tag(ByteSpan bog) {
    return bog.size >= 4 && std::memcmp(bog.data, "BOG ", 4) == 0;
}

// The BOG length word, or 0 when the section is too short to hold it.
inline std::uint32_t bog_length_word(ByteSpan bog) {
    return bog.size >= 12 ? bog.u32_at(8) : 0;
}

// The span of the BOG proper when its length word lies in [min_length, section size];
// an empty span (null data) otherwise.
inline ByteSpan bog_body(ByteSpan bog, std::uint64_t min_length) {
    const std::uint64_t length = bog_length_word(bog);
    if (length < min_length || length > bog.size) return {};
    return bog.slice(0, length);
}

}  // namespace pel
