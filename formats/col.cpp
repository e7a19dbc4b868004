/*
 * Decodes a collision model from a payload and checks that its tables agree with each other.
 * read_col tests the header and the total table size first, then reads vertices, faces, cell
 * counts and cell references in that order with one running offset, and keeps what follows as
 * tail. The result is built in a local model and moved to the caller only after validate accepts
 * it, so a failed read leaves an empty model.
 */
#include "formats/col.h"

#include <cmath>
#include <cstring>

#include "formats/decode_error.h"

namespace pel {
namespace {

constexpr std::uint64_t kHeaderSize = 88;
constexpr std::uint64_t kFaceSize = 76;
constexpr std::uint64_t kMaxCells = 1000000;

template <typename T>
void take_vector(std::vector<T>& to, std::vector<T>& from) {
    // A moved-from vector is only guaranteed to be valid, not empty, so it is cleared explicitly.
    to = std::move(from);
    from.clear();
}

}  // namespace

ColModel& ColModel::operator=(ColModel&& other) noexcept {
    // Without this test a self-move would clear the model's own vectors.
    if (this == &other) return *this;
    take_vector(vertices, other.vertices);
    take_vector(faces, other.faces);
    std::memcpy(grid_size, other.grid_size, sizeof grid_size);
    std::memcpy(cell_size, other.cell_size, sizeof cell_size);
    std::memcpy(bounds_min, other.bounds_min, sizeof bounds_min);
    std::memcpy(bounds_max, other.bounds_max, sizeof bounds_max);
    std::memcpy(sphere, other.sphere, sizeof sphere);
    take_vector(cell_counts, other.cell_counts);
    take_vector(cell_refs, other.cell_refs);
    take_vector(tail, other.tail);
    return *this;
}

// Checks indices, finite values and grid totals; flags, surface and tail are not examined.
bool ColModel::validate(std::string* error) const {
    if (vertices.empty() || vertices.size() > 65535 || faces.empty() || faces.size() > 65535)
        return decode_fail(error, "COL requires 1..65535 vertices and triangles");
    for (const auto& v : vertices)
        for (float c : v)
            if (!std::isfinite(c)) return decode_fail(error, "COL vertex is not finite");
    for (const ColFace& f : faces) {
        for (std::uint16_t i : f.indices)
            if (i >= vertices.size()) return decode_fail(error, "COL index outside vertex table");
        for (float p : f.plane)
            if (!std::isfinite(p)) return decode_fail(error, "COL plane is not finite");
    }
    for (int a = 0; a < 3; ++a) {
        if (!std::isfinite(bounds_min[a]) || !std::isfinite(bounds_max[a]) || bounds_max[a] < bounds_min[a] ||
            !std::isfinite(cell_size[a]) || !(cell_size[a] > 0.0f))
            return decode_fail(error, "COL bounds or cell dimensions are invalid");
    }
    for (float s : sphere)
        if (!std::isfinite(s)) return decode_fail(error, "COL sphere is not finite");
    // The product of three u32 values; any factor of 0 gives an empty grid.
    const std::uint64_t xy = std::uint64_t{grid_size[0]} * grid_size[1];
    // Stopping at the limit before the third multiplication keeps the product within 64 bits. A 4
    // x 2 x 3 grid needs 24 cell counts.
    const bool too_many = grid_size[2] != 0 && xy > kMaxCells;
    const std::uint64_t cells = too_many ? kMaxCells + 1 : xy * grid_size[2];
    if (cells != cell_counts.size() || cells > kMaxCells) return decode_fail(error, "COL grid size mismatch");
    // The counts share out cell_refs between the cells, so their sum must equal its length: counts
    // 2, 0 and 3 need 5 references.
    std::uint64_t total = 0;
    for (std::uint16_t c : cell_counts) total += c;
    if (total != cell_refs.size()) return decode_fail(error, "COL grid reference count mismatch");
    for (std::uint16_t r : cell_refs)
        if (r >= faces.size()) return decode_fail(error, "COL grid index outside triangle table");
    return decode_ok(error);
}

bool read_col(ByteSpan p, ColModel& out, std::string* error) {
    out = ColModel();
    if (p.size < kHeaderSize || std::memcmp(p.data, "COL ", 4) != 0 || p.u32_at(4) != 8)
        return decode_fail(error, "Expected native COL version 8");
    const std::uint64_t v = p.u32_at(8), f = p.u32_at(12), g = p.u32_at(16), n = p.u32_at(20);
    // Each u32 is widened first, so this sum cannot wrap. The g bytes cover both grid tables: v =
    // 3, f = 1, g = 2 gives 88 + 36 + 76 + 2 = 202.
    const std::uint64_t end = kHeaderSize + 12 * v + kFaceSize * f + g;
    if (end > p.size || g < 2 * n || v > 65535 || f > 65535 || n > kMaxCells || (g & 1))
        return decode_fail(error, "COL tables exceed payload bounds");

    ColModel m;
    for (int a = 0; a < 3; ++a) {
        m.grid_size[a] = p.u32_at(24 + 4 * a);
        m.cell_size[a] = p.f32_at(36 + 4 * a);
        m.bounds_min[a] = p.f32_at(48 + 4 * a);
        m.bounds_max[a] = p.f32_at(60 + 4 * a);
    }
    for (int a = 0; a < 4; ++a) m.sphere[a] = p.f32_at(72 + 4 * a);
    std::uint64_t at = kHeaderSize;
    m.vertices.resize(v);
    for (auto& vert : m.vertices) {
        for (float& c : vert) { c = p.f32_at(at); at += 4; }
    }
    m.faces.resize(f);
    // The fields read here add up to kFaceSize: 6 + 2 + 64 + 4 = 76 bytes. A change to one must
    // change the other, or later tables shift.
    for (ColFace& face : m.faces) {
        for (auto& i : face.indices) { i = p.u16_at(at); at += 2; }
        face.flags = p.u16_at(at); at += 2;
        for (float& pl : face.plane) { pl = p.f32_at(at); at += 4; }
        face.surface = p.u32_at(at); at += 4;
    }
    m.cell_counts.resize(n);
    for (auto& c : m.cell_counts) { c = p.u16_at(at); at += 2; }
    // What the 2-byte counts leave of g holds 2-byte references: g = 10 and n = 2 give 3. The
    // earlier g < 2 * n test prevents a wrap.
    m.cell_refs.resize((g - 2 * n) / 2);
    for (auto& r : m.cell_refs) { r = p.u16_at(at); at += 2; }
    m.tail.assign(p.data + end, p.data + p.size);
    if (!m.validate(error)) return false;
    out = std::move(m);
    return decode_ok(error);
}

}  // namespace pel
