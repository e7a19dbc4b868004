/*
 * Times two pieces of level loading and drawing: finding class names in a large level payload by
 * their hashes, and building the water surface. The first builds its payload and class list ahead
 * of the timed loop, so the time covers the search; the second advances a clock between builds.
 */
#include <benchmark/benchmark.h>

#include <random>
#include <string>

#include "formats/bog.h"
#include "formats/name_hash.h"
#include "formats/water.h"

namespace {

// A payload of 8 MiB mixing binary bytes with source paths and script names.
std::vector<std::uint8_t> level_like_payload() {
    // The fixed seed gives the same payload on each run, so that times can be compared.
    std::mt19937 rng(7);
    std::vector<std::uint8_t> out;
    out.reserve(8u << 20);
    // The size is tested before a block is added, so the result ends slightly above 8 MiB; callers
    // take payload.size().
    while (out.size() < (8u << 20)) {
        for (int i = 0; i < 200; ++i) out.push_back(static_cast<std::uint8_t>(rng()));
        const std::string text = "C:\\levels\\lvl05\\props\\crate_big_" + std::to_string(rng() % 100) + ".mb.gde";
        out.insert(out.end(), text.begin(), text.end());
    }
    return out;
}

void BM_NameBogClasses(benchmark::State& state) {
    const std::vector<std::uint8_t> payload = level_like_payload();
    std::vector<pel::LevelClass> classes(400);
    for (std::size_t i = 0; i < classes.size(); ++i) classes[i].class_id = pel::hash_name("class" + std::to_string(i));
    // This name also stands in the payload's paths, unlike "class1" to "class399".
    classes[0].class_id = pel::hash_name("crate_big");
    for (auto _ : state) {
        pel::name_bog_classes({payload.data(), payload.size()}, classes);
        benchmark::DoNotOptimize(classes[0].name.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * payload.size()));
}
BENCHMARK(BM_NameBogClasses)->Unit(benchmark::kMillisecond);

void BM_BuildWaterTiles(benchmark::State& state) {
    pel::WaterParams w;
    w.ocean_index = 0;
    w.amplitude = 2;
    w.speed = 1;
    float t = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(pel::build_water_tiles(w, 104.9f, 0, -33, t));
        t += 1.0f / 60;
    }
}
BENCHMARK(BM_BuildWaterTiles);

}  // namespace
