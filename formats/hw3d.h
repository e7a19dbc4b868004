#pragma once
// HW3D vector layout of the HUD: elements of coloured triangles, boxes and
// references, grouped into screens.
#include <cstdint>
#include <string>
#include <vector>

#include "formats/byte_span.h"

namespace pel {

struct HudVertex {
    float x = 0.0f;
    float y = 0.0f;
    std::uint32_t colour = 0;  // the colour word as stored
};

struct HudElement {
    std::uint32_t type = 0;       // 0 drawn parts, 2 box, 3 reference
    std::uint32_t reference = 0;  // type 3: the referenced element number
    float offset_x = 0.0f;
    float offset_y = 0.0f;
    float box[4] = {0.0f, 0.0f, 0.0f, 0.0f};  // type 2: x1, y1, x2, y2
    std::vector<HudVertex> vertices;          // type 0: triangle list, moved by the offset
};

inline constexpr std::uint32_t kHudElementParts = 0;
inline constexpr std::uint32_t kHudElementBox = 2;
inline constexpr std::uint32_t kHudElementReference = 3;

struct HudLayout {
    std::vector<HudElement> elements;
    std::vector<std::vector<std::uint32_t>> screens;  // element numbers per screen

    // The vertices of a type-0 element relative to its own offset.
    bool element_vertices(std::uint32_t element, std::vector<HudVertex>& out) const;
    // The vertices of the element a reference chain ends at, placed where the chain puts them.
    bool resolve_reference(std::uint32_t element, std::vector<HudVertex>& out, std::string* error = nullptr) const;
    // The element a reference chain ends at and the move (dx, dy) to add to its stored
    // vertices; null for an index beyond the layout or a cyclic chain.
    const HudElement* resolve_target(std::uint32_t element, float& dx, float& dy) const;
};

inline constexpr std::uint32_t kHw3dMagic = 0x44335748;  // "HW3D"
inline constexpr std::uint32_t kHw3dVersion = 0x08060100;
inline constexpr std::uint32_t kHw3dMaxScreens = 4096;
inline constexpr std::uint32_t kHw3dMaxElements = 65536;
inline constexpr std::uint32_t kHw3dMaxParts = 4096;
inline constexpr std::uint32_t kHw3dMaxPartVertices = 65536;
// Element records may share bytes, so the output is bounded as a whole too.
inline constexpr std::uint64_t kHw3dMaxLayoutVertices = 1u << 22;
inline constexpr std::uint64_t kHw3dMaxScreenEntries = 1u << 22;
inline constexpr std::uint64_t kHw3dMaxLayoutParts = 1u << 22;

// A 12-bit two's-complement coordinate.
inline float hw3d_coordinate(std::uint32_t bits) {
    return static_cast<float>(static_cast<std::int32_t>(bits & 0x7FF) - static_cast<std::int32_t>(bits & 0x800));
}

bool read_hw3d(ByteSpan in, HudLayout& out, std::string* error = nullptr);

}  // namespace pel
