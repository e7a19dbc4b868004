// Decoding a level's pictures and models against unpacking the same level with wozip.
#include <benchmark/benchmark.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "authoring/demo_level.h"
#include "authoring/gde_writer.h"
#include "authoring/gim_writer.h"
#include "authoring/level_wad_writer.h"
#include "formats/gde.h"
#include "formats/gim.h"
#include "formats/wad.h"

namespace {

using namespace pel::authoring;

// Both forms of one level, written from the same sections: the payload that decode() walks and the
// packed archive that unpack() expands. Holding them together keeps the two timings on the same
// content.
struct Level {
    LevelPayload payload;
    std::vector<std::uint8_t> wad;
};

Level pack(const LevelSections& sections) {
    return {write_level_payload(sections), write_level_wad(sections, "C:\\bench\\level.wad")};
}

// A level of the disc's proportions: 40 textures of 128 x 128 (4- and 8-bit indexed,
// swizzled, and RGBA8888) and 24 rigid props of 64 strips of 32 vertices.
Level synthetic_level() {
    LevelSections sections;
    std::uint32_t seed = 0x1234567;
    // A linear congruential generator with a fixed seed, so each run builds the same bytes. The
    // seed is captured by reference and textures and props draw from one sequence: adding or
    // removing a noise() call changes all the data after it. The top byte is used because the low
    // bits of such a generator repeat with short periods.
    auto noise = [&seed] { seed = seed * 1664525u + 1013904223u; return static_cast<std::uint8_t>(seed >> 24); };
    for (int t = 0; t < 40; ++t) {
        const std::uint16_t n = 128;
        const int kind = t % 3;
        GimSpec s;
        if (kind == 2) {
            std::vector<std::uint8_t> rgba;
            // Red steps every 16 pixels and green every 64, while blue takes one of four noisy
            // levels: pixel 200 gets red 192 and green 24.
            for (int i = 0; i < n * n; ++i)
                rgba.insert(rgba.end(), {static_cast<std::uint8_t>(i & 0xF0), static_cast<std::uint8_t>((i >> 3) & 0xF8),
                                         static_cast<std::uint8_t>(noise() & 0xC0), 128});
            s.image = {kGim8888, n, n, false, 16, gim_pack_rgba(kGim8888, n, n, rgba)};
        } else {
            const std::uint16_t format = kind == 0 ? kGimIndex4 : kGimIndex8;
            std::vector<std::uint8_t> indices;
            // Runs of nine pixels share a base index, and the noise flips its low two bits. The
            // mask keeps the index inside the palette built below: pixel 9000 has base 1000, which
            // with zero noise becomes 8 for 16 entries and 232 for 256.
            for (int i = 0; i < n * n; ++i) indices.push_back(static_cast<std::uint8_t>(((i / 9) ^ (noise() & 3)) & (kind ? 255 : 15)));
            s.image = {format, n, n, true, 16, gim_pack_indices(format, n, n, indices)};
            std::vector<std::uint8_t> pal;
            const int entries = kind == 0 ? 16 : 256;
            for (int i = 0; i < entries; ++i) pal.insert(pal.end(), {static_cast<std::uint8_t>(i), noise(), 90, 128});
            s.palette = GimLayer{kGim8888, static_cast<std::uint16_t>(entries), 1, false, 16, gim_pack_rgba(kGim8888, static_cast<std::uint16_t>(entries), 1, pal)};
        }
        sections[0].push_back({0x100u + t, "C:\\bench\\tex" + std::to_string(t) + ".gim", write_gim(s).bytes});
    }
    for (int m = 0; m < 24; ++m) {
        std::vector<GdeStrip> strips;
        for (int k = 0; k < 64; ++k) {
            GdeStrip s;
            for (int i = 0; i < 32; ++i) {
                GdeVertex v;
                // Strips start 64 units apart and are 120 wide, so neighbours overlap; the largest
                // x, 63 * 64 + 120 = 4152, fits the 16-bit field.
                v.x = static_cast<std::int16_t>(k * 64 + (i / 2) * 8);
                v.y = static_cast<std::int16_t>((i % 2) * 8 + (noise() & 3));
                v.z = static_cast<std::int16_t>(m * 16);
                v.u = static_cast<std::int16_t>(i * 32);
                v.v = static_cast<std::int16_t>((i % 2) * 1024);
                s.vertices.push_back(v);
            }
            strips.push_back(s);
        }
        GdeSpec def;
        def.type = 0x10000004;
        def.materials.push_back({"prop", 1, true, 0, 0});
        // Prop m uses texture m, which exists as long as there are no more props than textures (24
        // against 40).
        def.texture_ids.push_back(0x100 + m);
        def.lods.push_back({3276800.0f, {{0, 0, vif_strips(strips)}}});
        sections[0].push_back({0x1000u + m, "C:\\bench\\prop" + std::to_string(m) + ".mb.gde", write_gde(def).bytes});
    }
    return pack(sections);
}

const Level& demo_level() {
    // Built on the first call and then shared. The benchmarks call this for an argument, before
    // their timed loop starts, so authoring and packing are not measured.
    static const Level level = pack(demo_level_sections());
    return level;
}

const Level& big_level() {
    static const Level level = synthetic_level();
    return level;
}

// Decodes every picture and static, rigid or shrub model of the payload; returns the
// pixel and vertex count.
std::uint64_t decode_assets(const LevelPayload& level) {
    const pel::ByteSpan p{level.bytes.data(), level.bytes.size()};
    std::uint64_t work = 0;
    pel::GimImage img;
    pel::GdeModel model;
    for (const auto& section : level.offsets) {
        for (std::uint32_t at : section) {
            // The asset's size lies 88 bytes before its data, at byte 104 of the 192-byte record
            // ahead of it. An offset below 88 would wrap around, so the offsets must point at data
            // that has such a record.
            const pel::ByteSpan asset = p.slice(at, p.u32_at(at - 88));
            // The size test comes first so that the comparison does not read past the end of a
            // shorter asset.
            if (asset.size >= 11 && std::memcmp(asset.data, "MIG.00.1PSP", 11) == 0) {
                // A picture that fails to decode adds nothing to the count and is not tried as a
                // model.
                if (pel::decode_gim(asset, img)) work += img.rgba.size() / 4;
            } else if (pel::decode_gde_asset(asset, model)) {
                for (const pel::GdeMesh& m : model.meshes) work += m.vertex_count();
            }
        }
    }
    return work;
}

void unpack(benchmark::State& state, const Level& level) {
    pel::WadHeader header;
    std::vector<std::uint8_t> payload;
    for (auto _ : state) {
        // Clearing keeps the vector's capacity, so later iterations can reuse the memory of the
        // first.
        payload.clear();
        if (!pel::read_wad_payload({level.wad.data(), level.wad.size()}, header, payload)) state.SkipWithError("wad");
        benchmark::DoNotOptimize(payload.data());
    }
    // The rate counts payload bytes, not archive bytes, as decode() does; the two throughputs can
    // therefore be compared directly.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * level.payload.bytes.size()));
}

void decode(benchmark::State& state, const Level& level) {
    std::uint64_t work = 0;
    for (auto _ : state) {
        // Assigned, not added up: the counter reports the pixels and vertices of one pass,
        // whatever the number of iterations.
        work = decode_assets(level.payload);
        benchmark::DoNotOptimize(work);
    }
    state.counters["pixels+vertices"] = static_cast<double>(work);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * level.payload.bytes.size()));
}

void BM_DemoLevelWozip(benchmark::State& s) { unpack(s, demo_level()); }
void BM_DemoLevelPicturesAndModels(benchmark::State& s) { decode(s, demo_level()); }
void BM_LargeLevelWozip(benchmark::State& s) { unpack(s, big_level()); }
void BM_LargeLevelPicturesAndModels(benchmark::State& s) { decode(s, big_level()); }

}  // namespace

BENCHMARK(BM_DemoLevelWozip);
BENCHMARK(BM_DemoLevelPicturesAndModels);
BENCHMARK(BM_LargeLevelWozip)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LargeLevelPicturesAndModels)->Unit(benchmark::kMicrosecond);
