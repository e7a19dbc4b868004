/*
 * Reads the curve directory of a BOG section, where each row points to a name and to an array of
 * 16-byte points. A point holds three floats and an offset to one data word, which is resolved
 * while reading. Everything is built in a local list that replaces the caller's only after the
 * last curve has passed.
 */
#include "formats/bog_curves.h"

#include <cmath>

#include "formats/bog_section.h"
#include "formats/decode_error.h"

namespace pel {
namespace {

// The count word at offset 80 ends at byte 84.
constexpr std::uint64_t kMinLength = 84;
constexpr std::uint64_t kRowSize = 24;
constexpr std::uint64_t kPointSize = 16;
constexpr std::uint64_t kMaxCurves = 30000;
constexpr std::uint64_t kMaxPoints = 16384;
constexpr std::uint64_t kMaxNameLength = 128;
// Curves may share their point arrays on the disc; all their copies together stay below this.
constexpr std::uint64_t kMaxTotalPoints = 1u << 20;

}  // namespace

bool read_bog_curves(ByteSpan bog, std::vector<LevelPath>& paths, std::string* error) {
    if (bog.size < kMinLength || bog.u32_at(4) != kBogHeaderWord)
        return decode_fail(error, "Invalid BOG curve header");
    const ByteSpan body = bog_body(bog, kMinLength);
    if (body.data == nullptr) return decode_fail(error, "Invalid BOG curve header");
    const std::uint64_t dir = body.u32_at(76);
    const std::uint64_t count = body.u32_at(80);
    if (count > kMaxCurves || !body.has_range(dir, count, kRowSize))
        return decode_fail(error, "BOG curve directory exceeds section");

    std::vector<LevelPath> out(count);
    std::uint64_t total_points = 0;
    for (std::uint64_t c = 0; c < count; ++c) {
        const std::uint64_t row = dir + c * kRowSize;
        const std::uint64_t name_at = body.u32_at(row);
        const std::uint64_t points_at = body.u32_at(row + 4);
        const std::uint64_t n = body.u16_at(row + 20);
        // Counted before the arrays are sized, so the limit on the total stops a curve before
        // memory is taken for it.
        total_points += n;
        // The sums are 64-bit over 32-bit and 16-bit inputs, so they cannot wrap. A curve without
        // points must still have both offsets within the body.
        if (n > kMaxPoints || points_at + kPointSize * n > body.size || name_at >= body.size ||
            total_points > kMaxTotalPoints)
            return decode_fail(error, "BOG curve points/name exceed section");

        LevelPath& path = out[c];
        path.id = static_cast<std::uint32_t>(row);
        path.word = body.u32_at(row + 12);
        path.word2 = body.u16_at(row + 22);
        // The name ends at a zero byte, at kMaxNameLength or at the end of the body, so it needs
        // no terminator.
        for (std::uint64_t i = name_at; i < body.size && i - name_at < kMaxNameLength && body.data[i] != 0; ++i)
            path.name.push_back(static_cast<char>(body.data[i]));

        path.points.resize(n);
        path.point_data_offsets.resize(n);
        path.point_data.resize(n);
        for (std::uint64_t i = 0; i < n; ++i) {
            const std::uint64_t at = points_at + i * kPointSize;
            for (std::uint64_t k = 0; k < 3; ++k) {
                path.points[i][k] = body.f32_at(at + 4 * k);
                if (!std::isfinite(path.points[i][k])) return decode_fail(error, "Non-finite BOG curve point");
            }
            // Offset 0 stands for no data and is stored as such; any other must leave room for a
            // whole word.
            const std::uint32_t data_at = body.u32_at(at + 12);
            if (data_at != 0 && !body.has_range(data_at, 4))
                return decode_fail(error, "BOG curve point data exceeds section");
            path.point_data_offsets[i] = data_at;
            path.point_data[i] = data_at != 0 ? body.u32_at(data_at) : 0;
        }
    }
    paths = std::move(out);
    return decode_ok(error);
}

}  // namespace pel
