#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "authoring/demo_disc.h"
#include "authoring/demo_level.h"
#include "authoring/iso_writer.h"
#include "demo_image.h"
#include "levels/game_disc.h"

// The demo disc written once to a temporary image.
const std::string& bench_demo_image() {
    static const std::string path = [] {
        const auto disc = pel::authoring::build_demo_disc();
        const auto bytes = pel::authoring::write_iso(disc.files, pel::authoring::kDemoVolumeId);
        const std::string p = (std::filesystem::temp_directory_path() / "pel_bench_demo.iso").string();
        std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                 static_cast<std::streamsize>(bytes.size()));
        return p;
    }();
    return path;
}

namespace {

const std::string& demo_image() { return bench_demo_image(); }

void BM_LoadDemoLevel(benchmark::State& state) {
    pel::GameDisc disc;
    if (!disc.open(demo_image())) {
        state.SkipWithError("demo image does not open");
        return;
    }
    std::string error;
    for (auto _ : state) {
        if (!disc.load_level(pel::authoring::kDemoLevelPath, &error)) state.SkipWithError(error.c_str());
        benchmark::DoNotOptimize(disc.level.content.models.data());
    }
}
BENCHMARK(BM_LoadDemoLevel)->Unit(benchmark::kMicrosecond);

// The plain read of the same archive's bytes, for comparison.
void BM_ReadDemoLevelArchive(benchmark::State& state) {
    pel::IsoImage image;
    if (!image.open(demo_image())) {
        state.SkipWithError("demo image does not open");
        return;
    }
    const pel::IsoEntry* entry = image.find(pel::authoring::kDemoLevelPath);
    for (auto _ : state) {
        auto bytes = image.read_entry(*entry);
        benchmark::DoNotOptimize(bytes.data());
    }
}
BENCHMARK(BM_ReadDemoLevelArchive)->Unit(benchmark::kMicrosecond);

}  // namespace
