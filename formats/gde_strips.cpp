#include "formats/gde_strips.h"

#include <cmath>
#include <vector>

#include "formats/vif.h"

namespace pel {

namespace {

constexpr std::uint32_t kTriangleStrip = 4;
constexpr std::uint32_t kAlphaBlendBit = 0x40;

struct Strip {
    std::uint32_t count = 0;
    std::uint32_t prim = 0;
    const VifUnpack* uv = nullptr;
    const VifUnpack* color = nullptr;
    const VifUnpack* normal = nullptr;
    const VifUnpack* position = nullptr;
};

std::uint8_t double_color(std::uint8_t c) { return c >= 128 ? 255 : static_cast<std::uint8_t>(c * 2); }

bool same_position(const std::uint8_t* a, const std::uint8_t* b) {
    return a[0] == b[0] && a[1] == b[1] && a[2] == b[2] && a[3] == b[3] && a[4] == b[4] && a[5] == b[5];
}

}  // namespace

bool unpack_vif_streams(ByteSpan stream, GdeMesh& mesh, float multiplier, float uv_divisor) {
    std::vector<VifUnpack> unpacks;
    if (!parse_vif_packets(stream, unpacks)) return false;

    std::vector<Strip> strips;
    Strip pending;
    bool have_tag = false;
    for (const VifUnpack& u : unpacks) {
        switch (u.format()) {
            case kVifV4_32:
                if (u.address() == 0 && u.count == 1) {
                    pending = Strip{};
                    pending.count = stream.u32_at(u.data) & 0x7FFF;
                    pending.prim = (stream.u32_at(u.data + 4) >> 15) & 0x7FF;
                    have_tag = true;
                }
                break;
            case kVifV2_16: pending.uv = &u; break;
            case kVifV4_8: (u.is_unsigned() ? pending.color : pending.normal) = &u; break;
            case kVifV3_16:
            case kVifV4_16: {
                if (!have_tag || pending.count == 0 || (pending.prim & 7) != kTriangleStrip) return false;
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

    std::uint64_t added = 0;
    for (const Strip& s : strips) added += s.count;
    const std::uint64_t first = mesh.vertex_count();
    mesh.positions.reserve((first + added) * 3);
    mesh.normals.reserve((first + added) * 3);
    mesh.uvs.reserve((first + added) * 2);
    mesh.colors.reserve((first + added) * 4);

    for (const Strip& s : strips) {
        const std::uint32_t base = static_cast<std::uint32_t>(mesh.vertex_count());
        if (s.prim & kAlphaBlendBit) mesh.alpha_blend = 1;
        const std::uint64_t stride = s.position->format() == kVifV3_16 ? 6 : 8;
        const std::uint8_t* pos = stream.data + s.position->data;
        for (std::uint32_t i = 0; i < s.count; ++i) {
            for (int c = 0; c < 3; ++c)
                mesh.positions.push_back(static_cast<float>(stream.i16_at(s.position->data + i * stride + 2 * c)) *
                                         multiplier);
            if (s.uv) {
                mesh.uvs.push_back(static_cast<float>(stream.i16_at(s.uv->data + i * 4)) / uv_divisor);
                mesh.uvs.push_back(static_cast<float>(stream.i16_at(s.uv->data + i * 4 + 2)) / uv_divisor);
            } else {
                mesh.uvs.insert(mesh.uvs.end(), {0.0f, 0.0f});
            }
            for (int c = 0; c < 4; ++c)
                mesh.colors.push_back(s.color ? double_color(stream.u8_at(s.color->data + i * 4 + c)) : 255);
            float n[3] = {0.0f, 0.0f, 0.0f};
            if (s.normal) {
                for (int c = 0; c < 3; ++c)
                    n[c] = static_cast<float>(static_cast<std::int8_t>(stream.u8_at(s.normal->data + i * 4 + c))) / 127.0f;
                const float len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
                if (len > 0.0f)
                    for (float& v : n) v /= len;
            }
            mesh.normals.insert(mesh.normals.end(), {n[0], n[1], n[2]});
            if (i < 2) continue;
            const std::uint8_t* a = pos + (i - 2) * stride;
            const std::uint8_t* b = pos + (i - 1) * stride;
            const std::uint8_t* c = pos + i * stride;
            if (same_position(a, b) || same_position(b, c) || same_position(a, c)) continue;
            if (i % 2 == 0)
                mesh.indices.insert(mesh.indices.end(), {base + i - 2, base + i - 1, base + i});
            else
                mesh.indices.insert(mesh.indices.end(), {base + i - 2, base + i, base + i - 1});
        }
    }
    return true;
}

}  // namespace pel
