/*
 * Reads one VIF stream in two passes. The first groups the unpacks into strips: a tag opens a
 * strip, texture coordinates, colours and normals may follow, and the positions close it. The
 * second grows the mesh once and writes the vertices and triangles of each strip in turn. The
 * checks come before that growth, so the mesh stays unchanged on failure and the write loops can
 * go without bounds tests.
 */
#include "formats/gde_strips.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "formats/vif.h"

namespace pel {

namespace {

constexpr std::uint32_t kTriangleStrip = 4;
constexpr std::uint32_t kAlphaBlendBit = 0x40;

// One strip's vertex count, primitive bits and parts. The pointers lead into the vector of
// unpacks, which must not change while strips are in use; a null part was not sent.
struct Strip {
    std::uint32_t count = 0;
    std::uint32_t prim = 0;
    const VifUnpack* uv = nullptr;
    const VifUnpack* color = nullptr;
    const VifUnpack* normal = nullptr;
    const VifUnpack* position = nullptr;
};

// The disc's colours run to 128 for full.
std::uint8_t double_color(std::uint8_t c) { return c >= 128 ? 255 : static_cast<std::uint8_t>(c * 2); }

std::int16_t s16(const std::uint8_t* p) { return static_cast<std::int16_t>(p[0] | (p[1] << 8)); }

// Three s8 / 127, scaled to unit length unless zero.
void unit_normal(const std::uint8_t* b, float out[3]) {
    for (int c = 0; c < 3; ++c) out[c] = static_cast<float>(static_cast<std::int8_t>(b[c])) / 127.0f;
    const float len = std::sqrt(out[0] * out[0] + out[1] * out[1] + out[2] * out[2]);
    if (len > 0.0f)
        for (int c = 0; c < 3; ++c) out[c] /= len;
}

// Compares the raw x, y and z bytes, so the fourth component of the 8-byte form has no say.
bool same_position(const std::uint8_t* a, const std::uint8_t* b) {
    return a[0] == b[0] && a[1] == b[1] && a[2] == b[2] && a[3] == b[3] && a[4] == b[4] && a[5] == b[5];
}

}  // namespace

bool unpack_vif_streams(ByteSpan stream, GdeMesh& mesh, float multiplier, float uv_divisor,
                        std::uint64_t max_vertices) {
    std::vector<VifUnpack> unpacks;
    if (!parse_vif_packets(stream, unpacks)) return false;

    std::vector<Strip> strips;
    Strip pending;
    bool have_tag = false;
    for (const VifUnpack& u : unpacks) {
        switch (u.format()) {
            case kVifV4_32:
                // Only a single element at address 0 counts as a tag. It starts from an empty
                // Strip, so parts seen before it are dropped.
                if (u.address() == 0 && u.count == 1) {
                    pending = Strip{};
                    pending.count = stream.u32_at(u.data) & 0x7FFF;
                    // The primitive is 11 bits from bit 15 up: 0x00220000 gives 0x44, a triangle
                    // strip (4) with the blend bit (0x40).
                    pending.prim = (stream.u32_at(u.data + 4) >> 15) & 0x7FF;
                    have_tag = true;
                }
                break;
            case kVifV2_16: pending.uv = &u; break;
            // One format serves both; the sign flag alone tells colours from normals.
            case kVifV4_8: (u.is_unsigned() ? pending.color : pending.normal) = &u; break;
            case kVifV3_16:
            case kVifV4_16: {
                if (!have_tag || pending.count == 0 || (pending.prim & 7) != kTriangleStrip) return false;
                // With differing counts the second pass would read past the end of the shorter
                // part.
                for (const VifUnpack* part : {pending.uv, pending.color, pending.normal, &u})
                    if (part && part->count != pending.count) return false;
                pending.position = &u;
                strips.push_back(pending);
                pending = Strip{};
                have_tag = false;
                break;
            }
            default: break;
        }
    }
    if (strips.empty()) return false;

    std::uint64_t added = 0, most_indices = 0;
    for (const Strip& s : strips) {
        added += s.count;
        // An upper bound, as triangles may be skipped later: 5 vertices give at most 3 triangles,
        // or 9 indices.
        if (s.count > 2) most_indices += (s.count - 2) * 3;
    }
    if (added > max_vertices) return false;
    const std::uint64_t first = mesh.vertex_count();
    const std::uint64_t first_index = mesh.indices.size();
    mesh.positions.resize((first + added) * 3);
    mesh.normals.resize((first + added) * 3);
    mesh.uvs.resize((first + added) * 2);
    mesh.colors.resize((first + added) * 4);
    mesh.indices.resize(first_index + most_indices);
    // Taken after the resizes, which may move the buffers.
    float* out_pos = mesh.positions.data() + first * 3;
    float* out_normal = mesh.normals.data() + first * 3;
    float* out_uv = mesh.uvs.data() + first * 2;
    std::uint8_t* out_color = mesh.colors.data() + first * 4;
    std::uint32_t* out_index = mesh.indices.data() + first_index;

    // Dividing by a power of two is the same as multiplying by its exact reciprocal.
    int exponent = 0;
    // For a positive divisor frexp returns 0.5 just for powers of two: 256 takes the multiplying
    // path with 1/256, while 100 gives 0.78125, leaving 0 to select the division.
    const float uv_scale = std::frexp(uv_divisor, &exponent) == 0.5f ? 1.0f / uv_divisor : 0.0f;
    std::uint8_t last[3] = {0, 0, 0};
    float last_unit[3] = {0.0f, 0.0f, 0.0f};
    bool have_last = false;

    // The parser bounded every unpack's data, and each strip's parts hold `count` elements.
    std::uint32_t base = static_cast<std::uint32_t>(first);
    for (const Strip& s : strips) {
        if (s.prim & kAlphaBlendBit) mesh.alpha_blend = 1;
        const std::uint32_t n = s.count;
        const std::uint64_t stride = s.position->format() == kVifV3_16 ? 6 : 8;
        const std::uint8_t* pos = stream.data + s.position->data;
        for (std::uint32_t i = 0; i < n; ++i, out_pos += 3) {
            const std::uint8_t* p = pos + i * stride;
            out_pos[0] = static_cast<float>(s16(p)) * multiplier;
            out_pos[1] = static_cast<float>(s16(p + 2)) * multiplier;
            out_pos[2] = static_cast<float>(s16(p + 4)) * multiplier;
        }
        if (!s.uv) {
            std::fill(out_uv, out_uv + 2 * n, 0.0f);
        } else if (const std::uint8_t* uv = stream.data + s.uv->data; uv_scale != 0.0f) {
            for (std::uint32_t i = 0; i < 2 * n; ++i) out_uv[i] = static_cast<float>(s16(uv + i * 2)) * uv_scale;
        } else {
            for (std::uint32_t i = 0; i < 2 * n; ++i) out_uv[i] = static_cast<float>(s16(uv + i * 2)) / uv_divisor;
        }
        out_uv += 2 * n;
        if (s.color) {
            const std::uint8_t* color = stream.data + s.color->data;
            for (std::uint32_t i = 0; i < 4 * n; ++i) out_color[i] = double_color(color[i]);
        } else {
            // Without a colour part the strip becomes opaque white.
            std::fill(out_color, out_color + 4 * n, std::uint8_t{255});
        }
        out_color += 4 * n;
        if (s.normal) {
            // Strips often repeat a normal; normalise each new one once.
            const std::uint8_t* normal = stream.data + s.normal->data;
            for (std::uint32_t i = 0; i < n; ++i, out_normal += 3) {
                const std::uint8_t* nb = normal + i * 4;
                if (!have_last || nb[0] != last[0] || nb[1] != last[1] || nb[2] != last[2]) {
                    unit_normal(nb, last_unit);
                    std::memcpy(last, nb, 3);
                    have_last = true;
                }
                std::memcpy(out_normal, last_unit, sizeof last_unit);
            }
        } else {
            std::fill(out_normal, out_normal + 3 * n, 0.0f);
            out_normal += 3 * n;
        }
        for (std::uint32_t i = 2; i < n; ++i) {
            const std::uint8_t* c = pos + i * stride;
            const std::uint8_t* a = c - 2 * stride;
            const std::uint8_t* b = c - stride;
            // A triangle with a repeated corner has no area. Its vertices stay, so the numbering
            // of the rest holds.
            if (same_position(a, b) || same_position(b, c) || same_position(a, c)) continue;
            out_index[0] = base + i - 2;
            // Every second triangle of a strip winds the other way, so odd i swaps the last two
            // corners: from base 0, i = 2 gives 0, 1, 2 and i = 3 gives 1, 3, 2.
            out_index[1] = base + i - 1 + (i & 1);
            out_index[2] = base + i - (i & 1);
            out_index += 3;
        }
        base += n;
    }
    // Cuts off the room reserved for skipped triangles.
    mesh.indices.resize(static_cast<std::uint64_t>(out_index - mesh.indices.data()));
    return true;
}

}  // namespace pel
