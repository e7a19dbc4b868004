/*
 * Turns the bytes of an HW3D layout into elements and screens that can then be queried without
 * those bytes. read_hw3d checks the header, reads the element records, then the screens' lists of
 * element numbers, and last refuses cyclic references. Running totals bound the output even where
 * records share bytes. Vertices are stored with their element's offset already added, so the query
 * methods take it off again where they need another origin.
 */
#include "formats/hw3d.h"

#include "formats/decode_error.h"

namespace pel {

namespace {

constexpr const char* kExceeds = "HUD/media read exceeds asset";
constexpr const char* kEncoding = "Unsupported HUD vertex encoding";

struct Point {
    float x, y;
};

// The high half of the word is x and the low half y, and the top 4 bits of each half are ignored.
// 0x00100FFF gives x = 16 and y = -1.
Point position(std::uint32_t word) { return {hw3d_coordinate(word >> 16), hw3d_coordinate(word)}; }

// Reads the parts of a type-0 element; appends triangle lists to the element.
const char* read_parts(ByteSpan in, std::uint64_t at, std::uint32_t parts, HudElement& element,
                       std::uint64_t& total_vertices, std::uint64_t& total_parts) {
    // Shared records are read once per sharer, so the parts read are bounded too.
    total_parts += parts;
    // 1024 elements of 4096 parts make exactly 4194304 and still pass; one part more fails before
    // its element's parts are read.
    if (total_parts > kHw3dMaxLayoutParts) return "Excessive HUD part count";
    std::vector<HudVertex> strip;
    for (std::uint32_t part = 0; part < parts; ++part) {
        if (!in.has_range(at, 8)) return kExceeds;
        const std::uint32_t bytes = in.u32_at(at);
        const std::uint32_t word = in.u32_at(at + 4);
        // Bit 31 chooses between a colour for each vertex and one for the whole part; the low 24
        // bits count the vertices.
        const bool per_vertex = (word & 0x80000000u) != 0;
        const std::uint32_t n = word & 0xFFFFFF;
        if ((word & 0x7E000000u) != 0 || n > kHw3dMaxPartVertices) return kEncoding;
        // The byte count must agree with the vertex count: 5 vertices take 40 bytes with their own
        // colours and 20 without.
        if (std::uint64_t{bytes} != std::uint64_t{n} * (per_vertex ? 8 : 4)) return kEncoding;
        // Without per-vertex colour the part's colour word precedes the n position words.
        const std::uint64_t data = at + 8;
        // The shared colour word is not part of `bytes`, so 5 positions declare 20 bytes but
        // occupy 24.
        const std::uint64_t data_size = per_vertex ? std::uint64_t{bytes} : 4 + std::uint64_t{bytes};
        if (!in.has_range(data, data_size)) return kExceeds;
        // Counted before anything is stored, so the limit stops the growth in time. 5 vertices
        // give 3 triangles, hence 9 list vertices. Fewer than 3 give none, and the test also keeps
        // n - 2 from wrapping.
        if (n >= 3) {
            total_vertices += 3 * std::uint64_t{n - 2};
            if (total_vertices > kHw3dMaxLayoutVertices) return kEncoding;
        }
        strip.clear();
        strip.reserve(n);
        const std::uint32_t part_colour = in.u32_at(data);
        for (std::uint32_t v = 0; v < n; ++v) {
            std::uint32_t colour, pos;
            if (per_vertex) {
                colour = in.u32_at(data + 8 * std::uint64_t{v});
                pos = in.u32_at(data + 8 * std::uint64_t{v} + 4);
            } else {
                colour = part_colour;
                pos = in.u32_at(data + 4 + 4 * std::uint64_t{v});
            }
            const Point p = position(pos);
            strip.push_back({p.x + element.offset_x, p.y + element.offset_y, colour});
        }
        // Unrolls the strip: each vertex from the third on forms a triangle with the two before
        // it. Vertices 0 to 3 become 0, 1, 2 and 1, 2, 3. The order is not swapped for every
        // second triangle, so the winding of a regular strip alternates.
        for (std::uint32_t l = 2; l < n; ++l) {
            element.vertices.push_back(strip[l - 2]);
            element.vertices.push_back(strip[l - 1]);
            element.vertices.push_back(strip[l]);
        }
        // Parts are packed, so the next header starts right where this part's data ends.
        at = data + data_size;
    }
    return nullptr;
}

// The top 3 bits of the first word are the type, and the second word is the offset whatever the
// type. Fields that do not belong to the type keep their defaults. Returns null on success,
// otherwise the message for read_hw3d to report.
const char* read_element(ByteSpan in, std::uint64_t at, std::uint32_t element_count, HudElement& element,
                         std::uint64_t& total_vertices, std::uint64_t& total_parts) {
    if (!in.has_range(at, 8)) return kExceeds;
    const std::uint32_t word = in.u32_at(at);
    element.type = word >> 29;
    const Point offset = position(in.u32_at(at + 4));
    element.offset_x = offset.x;
    element.offset_y = offset.y;
    switch (element.type) {
        case kHudElementBox: {
            if (!in.has_range(at + 8, 4)) return kExceeds;
            const Point corner = position(in.u32_at(at + 8));
            // A box has no separate origin: its offset doubles as the first corner.
            element.box[0] = offset.x;
            element.box[1] = offset.y;
            element.box[2] = corner.x;
            element.box[3] = corner.y;
            return nullptr;
        }
        case kHudElementReference:
            if (!in.has_range(at + 8, 4)) return kExceeds;
            element.reference = in.u32_at(at + 8);
            // Only the number can be tested here, as the target may come later in the table;
            // cycles are left to chains_end.
            if (element.reference >= element_count) return "HUD reference out of range";
            return nullptr;
        case kHudElementParts: {
            const std::uint32_t parts = word & 0x0FFFFFFF;
            if (parts > kHw3dMaxParts) return "Excessive HUD part count";
            return read_parts(in, at + 8, parts, element, total_vertices, total_parts);
        }
        default:
            return "Unknown HW3D element type";
    }
}

// Every reference chain must end at an element that is not a reference.
bool chains_end(const std::vector<HudElement>& elements) {
    // kOnPath marks elements of the current walk, so meeting one again means a cycle; kEnds marks
    // those already settled. No element joins a path twice, which keeps the work linear in the
    // element count.
    enum : std::uint8_t { kUnknown, kOnPath, kEnds };
    std::vector<std::uint8_t> state(elements.size(), kUnknown);
    std::vector<std::uint32_t> path;
    for (std::uint32_t start = 0; start < elements.size(); ++start) {
        path.clear();
        std::uint32_t k = start;
        // If 0 refers to 1 and 1 to a box 2, the path is 0, 1 and all three become kEnds. If 1
        // refers back to 0, the walk stops on kOnPath instead.
        while (state[k] == kUnknown && elements[k].type == kHudElementReference) {
            state[k] = kOnPath;
            path.push_back(k);
            k = elements[k].reference;
        }
        if (state[k] == kOnPath) return false;
        for (std::uint32_t p : path) state[p] = kEnds;
        state[k] = kEnds;
    }
    return true;
}

}  // namespace

bool read_hw3d(ByteSpan in, HudLayout& out, std::string* error) {
    // Reset here and again in `fail`, so the caller never sees half a layout.
    out = HudLayout{};
    auto fail = [&](const char* message) {
        out = HudLayout{};
        return decode_fail(error, message);
    };
    // The size word leaves out 16 bytes: a layout of 1000 bytes must store 984.
    if (!in.has_range(0, 12) || in.u32_at(0) != kHw3dMagic || in.u32_at(4) != kHw3dVersion ||
        std::uint64_t{in.u32_at(8)} + 16 != in.size)
        return fail("Unsupported/truncated HW3D layout");
    if (!in.has_range(16, 4)) return fail(kExceeds);
    const std::uint32_t screen_count = in.u32_at(16);
    if (screen_count > kHw3dMaxScreens) return fail("Excessive HUD screen count");
    // With 2 screens and 3 elements, the screen table starts at 20, the element count is at 28,
    // the element table starts at 32, the shared word is at 44 and the tables end at 48.
    const std::uint64_t element_count_at = 20 + 4 * std::uint64_t{screen_count};
    if (!in.has_range(element_count_at, 4)) return fail(kExceeds);
    const std::uint32_t element_count = in.u32_at(element_count_at);
    if (element_count > kHw3dMaxElements) return fail("Excessive HUD element count");
    const std::uint64_t shared_at = element_count_at + 4 + 4 * std::uint64_t{element_count};
    if (!in.has_range(shared_at, 4)) return fail(kExceeds);
    if (in.u32_at(shared_at) != 0) return fail("HW3D shared index sets not yet supported");
    const std::uint64_t tables_end = shared_at + 4;

    out.elements.resize(element_count);
    std::uint64_t total_vertices = 0;
    std::uint64_t total_parts = 0;
    for (std::uint32_t i = 0; i < element_count; ++i) {
        const std::uint64_t at = in.u32_at(element_count_at + 4 + 4 * std::uint64_t{i});
        if (at < tables_end) return fail("HUD element overlaps tables");
        if (const char* message = read_element(in, at, element_count, out.elements[i], total_vertices, total_parts))
            return fail(message);
    }

    out.screens.resize(screen_count);
    std::uint64_t total_entries = 0;
    for (std::uint32_t s = 0; s < screen_count; ++s) {
        const std::uint64_t at = in.u32_at(20 + 4 * std::uint64_t{s});
        if (!in.has_range(at, 4)) return fail(kExceeds);
        const std::uint32_t count = in.u32_at(at);
        total_entries += count;
        // No list may be longer than the element count, though repeats within it pass. The running
        // total bounds screens that point at the same list.
        if (count > element_count || total_entries > kHw3dMaxScreenEntries) return fail("Excessive HUD screen elements");
        if (!in.has_range(at + 4, count, 4)) return fail(kExceeds);
        std::vector<std::uint32_t>& screen = out.screens[s];
        screen.reserve(count);
        for (std::uint32_t j = 0; j < count; ++j) {
            const std::uint32_t number = in.u32_at(at + 4 + 4 * std::uint64_t{j});
            if (number >= element_count) return fail("HUD screen reference out of range");
            screen.push_back(number);
        }
    }

    // Has to wait until all elements are read, since it follows their types and reference numbers.
    if (!chains_end(out.elements)) return fail("Cyclic HUD reference");
    return decode_ok(error);
}

bool HudLayout::element_vertices(std::uint32_t element, std::vector<HudVertex>& out) const {
    out.clear();
    if (element >= elements.size() || elements[element].type != kHudElementParts) return false;
    const HudElement& e = elements[element];
    out = e.vertices;
    // Undoes the addition made in read_parts. For a layout it read, coordinates are small whole
    // numbers, so the floats come back exactly.
    for (HudVertex& v : out) {
        v.x -= e.offset_x;
        v.y -= e.offset_y;
    }
    return true;
}

const HudElement* HudLayout::resolve_target(std::uint32_t element, float& dx, float& dy) const {
    dx = 0.0f;
    dy = 0.0f;
    float sum_x = 0.0f, sum_y = 0.0f;
    std::uint64_t steps = 0;
    std::uint32_t k = element;
    while (k < elements.size()) {
        const HudElement& e = elements[k];
        if (e.type != kHudElementReference) {
            // The chain's summed offsets replace the target's own. References at x 10 and 5 ending
            // at parts with offset 3 give dx = 15 - 3 = 12, so a point stored as p + 3 lands at p
            // + 15. Without a reference the move stays 0.
            if (steps > 0) {
                dx = sum_x - e.offset_x;
                dy = sum_y - e.offset_y;
            }
            return &e;
        }
        sum_x += e.offset_x;
        sum_y += e.offset_y;
        // A chain without repeats has at most as many references as there are elements, so a
        // longer one is cyclic. read_hw3d refuses these, but the vectors are public and can be
        // filled in other ways.
        if (++steps > elements.size()) break;
        k = e.reference;
    }
    return nullptr;
}

// Also accepts an element that is no reference, whose vertices come back unmoved. A box as target
// succeeds with an empty list.
bool HudLayout::resolve_reference(std::uint32_t element, std::vector<HudVertex>& out, std::string* error) const {
    out.clear();
    float dx = 0.0f, dy = 0.0f;
    const HudElement* target = resolve_target(element, dx, dy);
    if (target == nullptr) return decode_fail(error, "Invalid/cyclic HUD reference");
    out = target->vertices;
    for (HudVertex& v : out) {
        v.x += dx;
        v.y += dy;
    }
    return decode_ok(error);
}

}  // namespace pel
