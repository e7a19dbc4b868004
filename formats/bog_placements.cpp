/*
 * Reads the light tables and both placement tables of a BOG section, then hands the placements to
 * the models they name. Both tables go through one reader, which takes its offsets from a
 * TableFormat and gathers results in a shared Collected. Models, lights and counters are touched
 * only after all three reads succeed, so the commit at the end must stay last.
 */
#include "formats/bog_placements.h"

#include <cmath>

#include "formats/bog_section.h"

namespace pel {
namespace {

constexpr std::uint64_t kMaxDirectional = 10000;
constexpr std::uint64_t kMaxPointLights = 100000;
constexpr std::uint64_t kTableRowSize = 24;
constexpr std::uint64_t kLightEntrySize = 8;

// Tables A and B share one structure and differ only in these offsets. Both kinds of record start
// with a 64-byte transform and end with their light entries, which follow the fixed part.
struct TableFormat {
    std::uint64_t header;      // offset of the table's four header words
    std::uint64_t fixed;       // fixed part of a record
    std::uint64_t ambient_at;  // u32 ambient colour within a record
    std::uint64_t count_at;    // light count byte within a record
};
constexpr TableFormat kTableA{84, 100, 92, 98};
constexpr TableFormat kTableB{100, 84, 68, 81};

// Holds an index into the models, so the models can stay unchanged until all tables have been
// read.
struct Placement {
    std::size_t model;
    Mat4 transform;
    InstanceLights lights;
};

struct Collected {
    std::vector<Placement> placements;
    std::uint32_t unmatched = 0;
};

// Returns models.size() when no model has the id; of several with the same id, the first is taken.
std::size_t find_model(const std::vector<GdeModel>& models, std::uint32_t id) {
    for (std::size_t i = 0; i < models.size(); ++i)
        if (models[i].id == id) return i;
    return models.size();
}

bool read_lights(ByteSpan body, LevelLights& out) {
    const std::uint64_t dir_at = body.u32_at(28), dir_count = body.u32_at(32);
    const std::uint64_t point_at = body.u32_at(20), point_count = body.u32_at(24);
    // Each directional light takes 20 bytes and each point light 24. Both tables are checked whole
    // before the lists are sized.
    if (dir_count > kMaxDirectional || point_count > kMaxPointLights || !body.has_range(dir_at, dir_count, 20) ||
        !body.has_range(point_at, point_count, 24))
        return false;
    for (std::uint64_t i = 0; i < 4; ++i) out.ambient[i] = body.u8_at(16 + i);
    out.directional.resize(dir_count);
    for (std::uint64_t i = 0; i < dir_count; ++i) {
        const std::uint64_t at = dir_at + 20 * i;
        DirectionalLight& l = out.directional[i];
        l = {body.f32_at(at), body.f32_at(at + 4), body.f32_at(at + 8), body.u32_at(at + 16)};
        if (!std::isfinite(l.x) || !std::isfinite(l.y) || !std::isfinite(l.z)) return false;
    }
    out.points.resize(point_count);
    for (std::uint64_t i = 0; i < point_count; ++i) {
        const std::uint64_t at = point_at + 24 * i;
        PointLight& l = out.points[i];
        l = {body.f32_at(at), body.f32_at(at + 4), body.f32_at(at + 8), body.u32_at(at + 16), body.f32_at(at + 20)};
        // A NaN radius would pass the test for negative values, hence the separate finite test.
        if (!std::isfinite(l.x) || !std::isfinite(l.y) || !std::isfinite(l.z) || !std::isfinite(l.radius) ||
            l.radius < 0)
            return false;
    }
    out.present = 1;
    return true;
}

// Accepts only a finite matrix whose fourth column is exactly 0, 0, 0, 1. The comparison has no
// tolerance.
bool affine_transform(ByteSpan body, std::uint64_t at, Mat4& m) {
    for (std::uint64_t k = 0; k < 16; ++k) {
        m[k] = body.f32_at(at + 4 * k);
        if (!std::isfinite(m[k])) return false;
    }
    return m[3] == 0 && m[7] == 0 && m[11] == 0 && m[15] == 1;
}

// Records vary in length, so they can only be walked in order. The position runs on across rows,
// and each record's light count tells where the next one starts.
bool read_table(ByteSpan body, const TableFormat& f, const std::vector<GdeModel>& models, Collected& out) {
    const std::uint64_t rows = body.u32_at(f.header);
    const std::uint64_t row_count = body.u32_at(f.header + 4);
    const std::uint64_t total = body.u32_at(f.header + 12);
    if (!body.has_range(rows, row_count, kTableRowSize)) return false;
    std::uint64_t position = body.u32_at(f.header + 8);
    std::uint64_t read = 0;
    for (std::uint64_t r = 0; r < row_count; ++r) {
        const std::uint64_t row = rows + r * kTableRowSize;
        const std::uint64_t count = body.u32_at(row + 20);
        if (count == 0) continue;
        // A non-empty row must start where the previous records ended, which rules out gaps and
        // overlaps. As read never exceeds total, the subtraction cannot wrap: with 10 in total and
        // 7 read, a row may hold at most 3.
        if (body.u32_at(row + 16) != position || count > total - read) return false;
        const std::size_t model = find_model(models, body.u32_at(row + 4));
        for (std::uint64_t p = 0; p < count; ++p) {
            // The fixed part has to be in range before its light count byte can be read, and that
            // count then bounds the entries.
            if (!body.has_range(position, f.fixed)) return false;
            const std::uint64_t light_count = body.u8_at(position + f.count_at);
            if (!body.has_range(position + f.fixed, light_count, kLightEntrySize)) return false;
            Mat4 transform;
            if (!affine_transform(body, position, transform)) return false;
            // A placement without a model is still checked and stepped over, since the next
            // position depends on its length.
            if (model == models.size()) {
                ++out.unmatched;
            } else {
                Placement& placed = out.placements.emplace_back();
                placed.model = model;
                placed.transform = transform;
                placed.lights.record_offset = static_cast<std::uint32_t>(position);
                for (std::uint64_t i = 0; i < 4; ++i) placed.lights.ambient[i] = body.u8_at(position + f.ambient_at + i);
                placed.lights.lights.resize(light_count);
                for (std::uint64_t i = 0; i < light_count; ++i) {
                    const std::uint64_t e = position + f.fixed + kLightEntrySize * i;
                    InstanceLight& l = placed.lights.lights[i];
                    for (int k = 0; k < 3; ++k) {
                        // Direction bytes are signed, from -128 to 127, while colour bytes are
                        // unsigned.
                        l.direction[k] = static_cast<std::int8_t>(body.u8_at(e + k));
                        l.color[k] = body.u8_at(e + 4 + k);
                    }
                    l.extra = body.u8_at(e + 7);
                }
            }
            // A table A record with 3 lights takes 100 + 3 * 8 = 124 bytes.
            position += f.fixed + kLightEntrySize * light_count;
            ++read;
        }
    }
    // Rows that add up to fewer records than the header states make the table invalid.
    return read == total;
}

}  // namespace

bool read_bog_placements(ByteSpan bog, std::vector<GdeModel>& models, LevelLights& lights,
                         std::uint32_t& placed_instances, std::uint32_t& unmatched_placements) {
    if (bog.size < kBogHeaderSize || !has_bog_tag(bog)) return false;
    const ByteSpan body = bog_body(bog, kBogHeaderSize);
    if (body.data == nullptr) return false;
    LevelLights new_lights;
    Collected collected;
    if (!read_lights(body, new_lights) || !read_table(body, kTableA, models, collected) ||
        !read_table(body, kTableB, models, collected))
        return false;

    // Instances are appended while lights are replaced, so a second call on the same models adds
    // the placements again. A model's two lists share indices only if they were equally long
    // before.
    for (Placement& p : collected.placements) {
        models[p.model].instances.push_back(p.transform);
        models[p.model].instance_lights.push_back(std::move(p.lights));
    }
    placed_instances = static_cast<std::uint32_t>(collected.placements.size());
    unmatched_placements = collected.unmatched;
    lights = std::move(new_lights);
    return true;
}

const InstanceLights* find_instance_lights(const GdeModel& model, std::size_t instance) {
    return instance < model.instance_lights.size() && instance < model.instances.size()
               ? &model.instance_lights[instance]
               : nullptr;
}

}  // namespace pel
