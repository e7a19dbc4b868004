/*
 * Loads trigger areas from 140-byte records and tests points against them. Each area stores a
 * matrix, its inverse and a shape; the test needs only the last two. The caller's list is replaced
 * once every record has passed.
 */
#include "formats/bog_triggers.h"

#include <cmath>

#include "formats/bog_section.h"
#include "formats/decode_error.h"

namespace pel {
namespace {

constexpr std::uint64_t kRecordSize = 140;
constexpr std::uint64_t kMaxTriggers = 30000;

}  // namespace

// Moves the point into the area's local space, where each shape has unit size. If inverse[0] is
// 0.5, inverse[12] is -5 and the other x terms are 0, x = 11 becomes 0.5, within a box, and x = 13
// becomes 1.5, outside.
bool LevelArea::contains(float x, float y, float z) const {
    float local[3];
    for (int i = 0; i < 3; ++i) {
        local[i] = x * inverse[i] + y * inverse[4 + i] + z * inverse[8 + i] + inverse[12 + i];
        if (!std::isfinite(local[i])) return false;
    }
    const float lx = local[0], ly = local[1], lz = local[2];
    switch (shape) {
        case kAreaBox: return std::fabs(lx) <= 1.0f && std::fabs(ly) <= 1.0f && std::fabs(lz) <= 1.0f;
        case kAreaSphere: return lx * lx + ly * ly + lz * lz <= 1.0f;
        // The axis runs along local y, from -1 to 1.
        case kAreaCylinder: return std::fabs(ly) <= 1.0f && lx * lx + lz * lz <= 1.0f;
        default: return false;
    }
}

bool read_bog_triggers(ByteSpan bog, std::vector<LevelArea>& areas, std::string* error) {
    // The count word at offset 64 ends at byte 68.
    if (bog.size < 68 || bog.u32_at(4) != kBogHeaderWord)
        return decode_fail(error, "Unsupported BOG trigger directory");
    const std::uint64_t table = bog.u32_at(60);
    const std::uint64_t count = bog.u32_at(64);
    if (count > kMaxTriggers || !bog.has_range(table, count, kRecordSize))
        return decode_fail(error, "BOG triggers exceed section");

    std::vector<LevelArea> out(count);
    for (std::uint64_t i = 0; i < count; ++i) {
        const std::uint64_t at = table + i * kRecordSize;
        LevelArea& area = out[i];
        area.id = static_cast<std::uint32_t>(at);
        area.tag = bog.u32_at(at);
        for (std::uint64_t k = 0; k < 16; ++k) {
            area.matrix[k] = bog.f32_at(at + 4 + 4 * k);
            // The inverse is read from the record, not computed from the matrix.
            area.inverse[k] = bog.f32_at(at + 68 + 4 * k);
            if (!std::isfinite(area.matrix[k]) || !std::isfinite(area.inverse[k]))
                return decode_fail(error, "Non-finite BOG trigger");
        }
        area.shape = bog.u8_at(at + 136);
        if (area.shape > kAreaCylinder) return decode_fail(error, "Unknown BOG trigger shape");
    }
    areas = std::move(out);
    return decode_ok(error);
}

}  // namespace pel
