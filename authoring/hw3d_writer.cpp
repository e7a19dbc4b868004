/*
 * Serialises a HUD layout into one binary block: a header, offset tables for screens and elements,
 * the element records and finally the screens' lists. Both tables are reserved as zeros and filled
 * in as their targets are written. The small constructors at the end build elements of the kinds
 * that write_hw3d tells apart by type.
 */
#include "authoring/hw3d_writer.h"

#include <utility>

#include "authoring/byte_writer.h"

namespace pel::authoring {

// Each coordinate keeps its low 12 bits, x above bit 16: (10, 20) becomes 0x000A0014, and 4096
// would wrap to 0.
std::uint32_t hw3d_xy(Hw3dPoint p) {
    return ((static_cast<std::uint32_t>(p.x) & 0xFFF) << 16) | (static_cast<std::uint32_t>(p.y) & 0xFFF);
}

// The 24 bytes are the 16-byte header and the two counts. With two screens, element 3 has its
// entry at 24 + 8 + 12 = 44. It must match the order in which write_hw3d reserves its tables.
std::uint64_t hw3d_element_table_at(const Hw3dLayout& layout, std::uint32_t i) {
    return 24 + 4 * std::uint64_t{layout.screens.size()} + 4 * std::uint64_t{i};
}

std::vector<std::uint8_t> write_hw3d(const Hw3dLayout& layout) {
    const std::size_t s = layout.screens.size(), e = layout.elements.size();
    ByteWriter w;
    w.u32(0x44335748);
    w.u32(0x08060100);
    w.u32(0);  // length, set at the end
    w.u32(0);
    w.u32(static_cast<std::uint32_t>(s));
    w.zeros(4 * s);
    w.u32(static_cast<std::uint32_t>(e));
    w.zeros(4 * e);
    w.u32(0);  // shared index sets
    for (std::size_t i = 0; i < e; ++i) {
        const Hw3dElement& el = layout.elements[i];
        w.put_u32(hw3d_element_table_at(layout, static_cast<std::uint32_t>(i)), static_cast<std::uint32_t>(w.size()));
        // The type takes the top three bits; the low bits hold a part count for type 0 and are
        // zero for other types.
        const std::uint32_t low = el.type == 0 ? static_cast<std::uint32_t>(el.parts.size()) : 0;
        w.u32((el.type << 29) | low);
        w.u32(hw3d_xy(el.offset));
        if (el.type == 2) w.u32(hw3d_xy(el.corner));
        if (el.type == 3) w.u32(el.reference);
        if (el.type != 0) continue;
        for (const Hw3dPart& part : el.parts) {
            const std::uint32_t n = static_cast<std::uint32_t>(part.positions.size());
            // The byte count covers the vertex words but not a shared colour word: four vertices
            // give 16, or 32 when each has its own colour.
            w.u32(n * (part.per_vertex_colour ? 8 : 4));
            w.u32((part.per_vertex_colour ? 0x80000000u : 0) | n);
            if (!part.per_vertex_colour) w.u32(part.colour);
            for (std::uint32_t v = 0; v < n; ++v) {
                // A colour list that is too short falls back to the part's shared colour.
                if (part.per_vertex_colour) w.u32(v < part.colours.size() ? part.colours[v] : part.colour);
                w.u32(hw3d_xy(part.positions[v]));
            }
        }
    }
    for (std::size_t i = 0; i < s; ++i) {
        w.put_u32(20 + 4 * i, static_cast<std::uint32_t>(w.size()));
        w.u32(static_cast<std::uint32_t>(layout.screens[i].size()));
        for (std::uint32_t n : layout.screens[i]) w.u32(n);
    }
    // The stored length leaves out the first 16 bytes.
    w.put_u32(8, static_cast<std::uint32_t>(w.size() - 16));
    return std::move(w.bytes);
}

// Both corners are stored as given; the second is not made relative to the first.
Hw3dElement hw3d_box(Hw3dPoint corner1, Hw3dPoint corner2) {
    Hw3dElement e;
    e.type = 2;
    e.offset = corner1;
    e.corner = corner2;
    return e;
}

Hw3dElement hw3d_reference(std::uint32_t target, Hw3dPoint offset) {
    Hw3dElement e;
    e.type = 3;
    e.offset = offset;
    e.reference = target;
    return e;
}

// Makes a single part with one colour for the whole strip, leaving the element's type at its
// default.
Hw3dElement hw3d_shape(Hw3dPoint offset, std::uint32_t colour, std::vector<Hw3dPoint> strip) {
    Hw3dElement e;
    e.offset = offset;
    Hw3dPart part;
    part.colour = colour;
    part.positions = std::move(strip);
    e.parts.push_back(std::move(part));
    return e;
}

}  // namespace pel::authoring
