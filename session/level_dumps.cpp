/*
 * Prints parts of a loaded level as text, chosen by environment variables, for inspection from a
 * console. Each variable's value holds the arguments of its dump, and a level dump whose numbers
 * do not parse prints nothing. The level dumps only read the level and the world, so they need
 * both loaded. The sound dump is stricter, throwing on a malformed number, and holds the mixer's
 * lock while it reads the library.
 */
#include "session/level_dumps.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <stdexcept>

#include "audio/audio.h"
#include "formats/disc_text.h"
#include "levels/level_data.h"
#include "platform/environment.h"
#include "world/world.h"

namespace pel {

namespace {

std::optional<std::string> env(const char* name) { return platform::environment_variable(name); }

// Indexes the vertices unchecked, so face_in_range must have accepted the face first.
std::array<float, 3> centroid_thirds(const ColModel& col, const ColFace& f) {
    std::array<float, 3> c{0, 0, 0};
    for (int axis = 0; axis < 3; ++axis)
        for (int v = 0; v < 3; ++v) c[axis] += col.vertices[f.indices[v]][axis] / 3.0f;
    return c;
}

bool face_in_range(const ColModel& col, const ColFace& f) {
    for (int v = 0; v < 3; ++v)
        if (f.indices[v] >= col.vertices.size()) return false;
    return true;
}

void dump_faces(const ColModel& col, const std::string& value) {
    float x, y, z, r;
    if (std::sscanf(value.c_str(), "%f,%f,%f,%f", &x, &y, &z, &r) != 4) return;
    static const char* kinds[] = {"floor", "x-wall", "z-wall"};
    std::map<std::uint64_t, std::uint32_t> census;
    for (std::size_t i = 0; i < col.faces.size(); ++i) {
        const ColFace& f = col.faces[i];
        if (!face_in_range(col, f)) continue;
        const auto c = centroid_thirds(col, f);
        // A box test with half-width r on each axis. Written as a negated <=, it also skips a face
        // whose centre is NaN, as such comparisons are false.
        if (!(std::fabs(c[0] - x) <= r && std::fabs(c[1] - y) <= r && std::fabs(c[2] - z) <= r)) continue;
        // The y component is tested first and x takes whatever is left: (0.6, 0, 0.8) is a z-wall,
        // while (0.6, 0.6, 0.5) passes neither test and counts as an x-wall.
        const std::uint32_t kind = std::fabs(f.plane[1]) > 0.7f ? 0 : std::fabs(f.plane[2]) > 0.7f ? 2 : 1;
        // Single faces are listed for small boxes only, and only walls; the census below counts
        // floors as well.
        if (r <= 3.0f && kind != 0) {
            std::printf("  face %zu normal %.2f %.2f %.2f:", i, f.plane[0], f.plane[1], f.plane[2]);
            for (int v = 0; v < 3; ++v) {
                const auto& p = col.vertices[f.indices[v]];
                std::printf(" (%.2f %.2f %.2f)", p[0], p[1], p[2]);
            }
            std::printf("\n");
        }
        // Packs the kind into bits 0 and 1, the surface into bits 2 to 33 and the flags above, so
        // the map prints by flags, then surface, then kind. Surface 5 with kind 2 gives the low
        // bits 5 * 4 + 2 = 22, and 22 >> 2 is 5 again.
        const std::uint64_t key = ((std::uint64_t{f.flags} << 32 | f.surface) << 2) | kind;
        ++census[key];
    }
    for (const auto& [key, count] : census)
        std::printf("Faces: flags %04x surface %08x %s x%u\n", static_cast<unsigned>(key >> 34),
                    static_cast<unsigned>((key >> 2) & 0xFFFFFFFFu), kinds[key & 3], count);
}

void dump_curves(const LevelContent& content, const std::string& value) {
    unsigned stride = 0;
    int used = 0;
    // %n stores how many characters the stride took and is not counted in the result, hence 1. A
    // zero stride is refused because the point loop would never advance.
    if (std::sscanf(value.c_str(), "%u%n", &stride, &used) != 1 || stride == 0) return;
    std::size_t at = static_cast<std::size_t>(used);
    while (at < value.size() && value[at] == ',') {
        const char* start = value.c_str() + at + 1;
        char* end = nullptr;
        const unsigned long id = std::strtoul(start, &end, 16);
        // The scan goes on where the number ended. Without digits end equals start, so the id is
        // 0, yet the comma was already passed and the loop still moves forward.
        at = static_cast<std::size_t>(end - value.c_str());
        const LevelPath* found = nullptr;
        for (const LevelPath& p : content.paths)
            if (p.id == id) found = &p;
        const std::size_t count = found ? found->points.size() : 0;
        std::printf("Curve %lx: %zu points\n", id, count);
        // With 7 points and a stride of 3 this prints points 0, 3 and 6.
        for (std::size_t i = 0; found && i < count; i += stride)
            std::printf("  %zu: %.2f,%.2f,%.2f\n", i, found->points[i][0], found->points[i][1], found->points[i][2]);
    }
}

void dump_face_surface(const ColModel& col, const std::string& value) {
    float x, y, z, r;
    unsigned surface;
    if (std::sscanf(value.c_str(), "%f,%f,%f,%f,%x", &x, &y, &z, &r, &surface) != 5) return;
    for (const ColFace& f : col.faces) {
        if (f.surface != surface || !face_in_range(col, f)) continue;
        std::array<float, 3> c{};
        for (int axis = 0; axis < 3; ++axis)
            c[axis] = (col.vertices[f.indices[0]][axis] + col.vertices[f.indices[1]][axis] +
                       col.vertices[f.indices[2]][axis]) / 3.0f;
        const float dx = c[0] - x, dy = c[1] - y, dz = c[2] - z;
        // A sphere of radius r, unlike the box of dump_faces, compared in squares to save the
        // root.
        if (!(dx * dx + dy * dy + dz * dz <= r * r)) continue;
        std::printf("Tri");
        for (int v = 0; v < 3; ++v) {
            const auto& p = col.vertices[f.indices[v]];
            std::printf(" %.2f %.2f %.2f", p[0], p[1], p[2]);
        }
        std::printf("\n");
    }
}

void dump_surfaces(const LevelData& level) {
    std::printf("Surface types: %zu\n", level.surfaces.size());
    for (const StdEntry& e : level.surfaces)
        std::printf("  surface %08x flags %04x sound %08x\n", e.surface, e.flags, e.value);
}

void dump_ray(const World& world, const std::string& value) {
    float a[6];
    if (std::sscanf(value.c_str(), "%f,%f,%f,%f,%f,%f", &a[0], &a[1], &a[2], &a[3], &a[4], &a[5]) != 6) return;
    const RayHit hit = world.collision.ray_cast({a[0], a[1], a[2]}, {a[3], a[4], a[5]});
    std::printf("Ray: hit=%d at %.2f,%.2f,%.2f normal %.2f,%.2f,%.2f\n", hit.hit ? 1 : 0, hit.point[0], hit.point[1],
                hit.point[2], hit.normal[0], hit.normal[1], hit.normal[2]);
}

void dump_ground_map(const World& world, const std::string& value) {
    float x0, z0, x1, z1, step, top, bottom;
    if (std::sscanf(value.c_str(), "%f,%f,%f,%f,%f,%f,%f", &x0, &z0, &x1, &z1, &step, &top, &bottom) != 7) return;
    if (!(step > 0.0f)) return;
    // Counted before the first line is printed, so an oversized request costs no ray casts and
    // leaves no partial map.
    if (ground_map_casts(x0, z0, x1, z1, step) > kMaxGroundMapCasts) {
        std::fprintf(stderr, "PEL_GROUND_MAP ignored: more than %llu ray casts\n",
                     static_cast<unsigned long long>(kMaxGroundMapCasts));
        return;
    }
    std::printf("Ground map x %.1f..%.1f step %.2f, first floor below y %.1f\n      ", x0, x1, step, top);
    for (float x = x0; x <= x1 + 0.001f; x += step) std::printf("%6.1f", x);
    // The loops must keep the same form as loop_count, or the limit would be checked against a
    // different number. The 0.001 keeps the far edge in the map when repeated additions overshoot
    // it slightly.
    for (float z = z0; z <= z1 + 0.001f; z += step) {
        std::printf("\n%6.1f", z);
        for (float x = x0; x <= x1 + 0.001f; x += step) {
            // The ray runs downwards from top, so the height printed is the first surface below
            // it, not the lowest.
            const RayHit hit = world.collision.ray_cast({x, top, z}, {x, bottom, z});
            if (hit.hit) std::printf("%6.1f", hit.point[1]);
            else std::printf("     .");
        }
    }
    std::printf("\n");
}

// Iterations of `for (v = a; v <= b + 0.001f; v += step)` in floats; stops counting past the limit.
std::uint64_t loop_count(float a, float b, float step) {
    // Repeats the real float additions instead of dividing, so rounding affects the count exactly
    // as it affects the loop.
    std::uint64_t n = 0;
    for (float v = a; v <= b + 0.001f; v += step) {
        if (++n > kMaxGroundMapCasts) return n;
        // At 16777216 a step of 1 is lost to rounding and v stays put, so the loop is reported as
        // past the limit.
        if (v + step == v) return kMaxGroundMapCasts + 1;  // a step too small to advance never ends
    }
    return n;
}

}  // namespace

std::uint64_t ground_map_casts(float x0, float z0, float x1, float z1, float step) {
    // The negated comparison turns away NaN as well as zero and negative steps.
    if (!(step > 0.0f)) return 0;
    const std::uint64_t columns = loop_count(x0, x1, step);
    const std::uint64_t rows = loop_count(z0, z1, step);
    // A count past the limit is only where loop_count stopped, not a true total, so it is not
    // multiplied. Otherwise x 0 to 10 and z 0 to 5 with step 2.5 give 5 * 3 = 15 casts.
    if (columns > kMaxGroundMapCasts || rows > kMaxGroundMapCasts) return kMaxGroundMapCasts + 1;
    return columns * rows;
}

void run_level_dumps(const LevelData& level, const World& world) {
    if (auto v = env("PEL_FACES")) dump_faces(level.world_col, *v);
    if (auto v = env("PEL_CURVE")) dump_curves(level.content, *v);
    if (auto v = env("PEL_FACE_DUMP")) dump_face_surface(level.world_col, *v);
    // Takes no arguments, so it is enough that the variable is set.
    if (env("PEL_SURFACES")) dump_surfaces(level);
    if (auto v = env("PEL_RAY")) dump_ray(world, *v);
    if (auto v = env("PEL_GROUND_MAP")) dump_ground_map(world, *v);
}

void run_sound_program_dump(Audio& audio) {
    const auto value = env("PEL_SOUND_PROGRAM");
    if (!value) return;
    std::istringstream pieces(*value);
    std::string piece;
    while (std::getline(pieces, piece, ',')) {
        std::uint32_t id = 0;
        try {
            const unsigned long v = std::stoul(piece, nullptr, 16);
            // Needed where unsigned long has 64 bits; with 32 bits stoul itself throws
            // out_of_range, and both cases end in the same message below.
            if (v > 0xFFFFFFFFul) throw std::out_of_range("stoul");
            id = static_cast<std::uint32_t>(v);
        } catch (const std::invalid_argument&) {
            throw std::runtime_error("invalid stoul argument");
        } catch (const std::out_of_range&) {
            throw std::runtime_error("stoul argument out of range");
        }
        // Taken after parsing and held until the line is printed, because the iterators and the
        // grain list point into the shared library.
        std::lock_guard<std::mutex> lock(audio.mix_mutex);
        const auto binding = audio.library.bindings.find(id);
        if (binding == audio.library.bindings.end()) continue;
        const auto bank = audio.library.banks.find(binding->second.bank);
        // The sound index comes from the binding, so it is checked against the bank's size before
        // use; an id that leads nowhere is skipped without a line.
        if (bank == audio.library.banks.end() || binding->second.sound >= bank->second.sounds.size()) continue;
        std::printf("Program %08x (%s, loop %d):", id, disc_text(binding->second.name).c_str(), binding->second.loop ? 1 : 0);
        // The op is split into its value above bit 23 and its low 24 bits: 0x05000010 prints as
        // 5/000010.
        for (const SoundGrain& g : bank->second.sounds[binding->second.sound].grains)
            std::printf(" %u/%06x+%d", g.op >> 24, g.op & 0xFFFFFFu, static_cast<std::int32_t>(g.delay));
        std::printf("\n");
    }
}

}  // namespace pel
