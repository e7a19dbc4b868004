#pragma once
// HW3D HUD layouts: parts, boxes and references grouped into screens.
#include <cstdint>
#include <vector>

namespace pel::authoring {

struct Hw3dPoint {
    int x = 0;  // -2048..2047
    int y = 0;
};

struct Hw3dPart {
    bool per_vertex_colour = false;
    std::uint32_t colour = 0;           // the whole part's colour
    std::vector<Hw3dPoint> positions;
    std::vector<std::uint32_t> colours;  // per vertex, when per_vertex_colour
};

struct Hw3dElement {
    std::uint32_t type = 0;  // 0 parts, 2 box, 3 reference
    Hw3dPoint offset;
    Hw3dPoint corner;            // type 2
    std::uint32_t reference = 0;  // type 3
    std::vector<Hw3dPart> parts;  // type 0
};

struct Hw3dLayout {
    std::vector<std::vector<std::uint32_t>> screens;
    std::vector<Hw3dElement> elements;
};

// A position word: x in bits 16..27, y in bits 0..11.
std::uint32_t hw3d_xy(Hw3dPoint p);

// The header and tables, then the element records in order, then the screen records.
std::vector<std::uint8_t> write_hw3d(const Hw3dLayout& layout);

// Byte offset of the table word that holds element i's record offset.
std::uint64_t hw3d_element_table_at(const Hw3dLayout& layout, std::uint32_t i);

Hw3dElement hw3d_box(Hw3dPoint corner1, Hw3dPoint corner2);
Hw3dElement hw3d_reference(std::uint32_t target, Hw3dPoint offset);
// One single-colour part: a strip of the given positions.
Hw3dElement hw3d_shape(Hw3dPoint offset, std::uint32_t colour, std::vector<Hw3dPoint> strip);

}  // namespace pel::authoring
