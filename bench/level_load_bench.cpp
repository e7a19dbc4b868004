#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>

#include "authoring/demo_disc.h"
#include "authoring/demo_level.h"
#include "authoring/iso_writer.h"
#include "demo_image.h"
#include "formats/wad.h"
#include "levels/game_disc.h"

namespace {

std::string write_temp_image(const std::vector<pel::authoring::IsoFile>& files, const std::string& name) {
    const auto bytes = pel::authoring::write_iso(files, pel::authoring::kDemoVolumeId);
    const std::string p = (std::filesystem::temp_directory_path() / name).string();
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                             static_cast<std::streamsize>(bytes.size()));
    return p;
}

// The assets of a level payload, section by section, read back along their chains.
pel::authoring::LevelSections read_sections(const std::vector<std::uint8_t>& payload, const pel::WadHeader& header) {
    pel::authoring::LevelSections sections;
    const pel::ByteSpan span{payload.data(), payload.size()};
    for (std::size_t s = 0; s < sections.size(); ++s) {
        for (std::uint32_t data = header.words[s]; data >= 192 && data <= payload.size();) {
            const std::uint64_t head = data - 192;
            pel::authoring::LevelAsset asset;
            asset.id = span.u32_at(head);
            const char* name = reinterpret_cast<const char*>(payload.data() + head + 4);
            asset.name.assign(name, strnlen(name, 96));
            const std::uint32_t size = span.u32_at(head + 104);
            asset.data.assign(payload.begin() + data, payload.begin() + data + size);
            sections[s].push_back(std::move(asset));
            data = span.u32_at(head + 112);
        }
    }
    return sections;
}

// The demo disc with its first level grown to at least `megabytes` of payload by
// copies (under new ids) of the level's models and textures; written once per size.
const std::string& sized_demo_image(double megabytes, std::uint64_t& payload_size) {
    struct Image {
        std::string path;
        std::uint64_t payload_size = 0;
    };
    static std::map<double, Image> images;
    Image& image = images[megabytes];
    if (image.path.empty()) {
        auto disc = pel::authoring::build_demo_disc();
        for (auto& file : disc.files) {
            if (file.path != pel::authoring::kDemoLevelPath) continue;
            pel::WadHeader header;
            std::vector<std::uint8_t> payload;
            pel::read_wad_payload({file.data.data(), file.data.size()}, header, payload);
            auto sections = read_sections(payload, header);
            const auto originals = sections[0];
            std::uint64_t size = payload.size();
            std::uint64_t copy_size = 0;
            for (const auto& a : originals) copy_size += a.data.size() + 192 + 16;
            for (std::uint32_t copy = 1; size + copy_size / 2 < megabytes * 1e6; ++copy, size += copy_size)
                for (auto a : originals) {
                    a.id = (a.id & 0x00FFFFFFu) | ((0x80u + copy) << 24);
                    sections[0].push_back(std::move(a));
                }
            file.data = pel::authoring::write_level_wad(sections, header.name);
            pel::read_wad_payload({file.data.data(), file.data.size()}, header, payload);
            image.payload_size = payload.size();
        }
        image.path = write_temp_image(disc.files, "pel_bench_demo_" + std::to_string(static_cast<int>(megabytes * 10)) + ".iso");
    }
    payload_size = image.payload_size;
    return image.path;
}

}  // namespace

// The demo disc written once to a temporary image.
const std::string& bench_demo_image() {
    static const std::string path = write_temp_image(pel::authoring::build_demo_disc().files, "pel_bench_demo.iso");
    return path;
}

namespace {

const std::string& demo_image() { return bench_demo_image(); }

// Loads the demo level of the image again and again; the disc stays open. Two
// loads first, untimed, as a running game has made before its next: the first
// takes fresh pages from the system for the payload and the contents, the second
// for contents made while the first level's are still held. Without them the
// figure mixes first and later loads in proportions that change with the size
// (a 46 MB load runs once per repetition, a 6 MB one dozens of times).
void time_loads(benchmark::State& state, const std::string& image_path, pel::GameDisc& disc) {
    if (!disc.open(image_path)) {
        state.SkipWithError("the image does not open");
        return;
    }
    std::string error;
    for (int warm = 0; warm < 2; ++warm)
        if (!disc.load_level(pel::authoring::kDemoLevelPath, &error)) return state.SkipWithError(error.c_str());
    for (auto _ : state) {
        if (!disc.load_level(pel::authoring::kDemoLevelPath, &error)) state.SkipWithError(error.c_str());
        benchmark::DoNotOptimize(disc.level.content.models.data());
    }
}

void BM_LoadDemoLevel(benchmark::State& state) {
    pel::GameDisc disc;
    time_loads(state, demo_image(), disc);
}
BENCHMARK(BM_LoadDemoLevel)->Unit(benchmark::kMicrosecond);

// The same load with the level grown to about range(0) / 10 MB of payload.
void BM_LoadSizedLevel(benchmark::State& state) {
    std::uint64_t payload_size = 0;
    const std::string& path = sized_demo_image(static_cast<double>(state.range(0)) / 10.0, payload_size);
    pel::GameDisc disc;
    time_loads(state, path, disc);
    state.counters["payload_MB"] = static_cast<double>(payload_size) / 1e6;
    state.counters["models"] = static_cast<double>(disc.level.content.models.size());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * payload_size));
}
BENCHMARK(BM_LoadSizedLevel)->Arg(7)->Arg(57)->Arg(114)->Arg(230)->Arg(460)->Arg(640)->Unit(benchmark::kMillisecond);

// The first load after the image is opened, on a disc record of its own each time.
void BM_FirstLoadSizedLevel(benchmark::State& state) {
    std::uint64_t payload_size = 0;
    const std::string& path = sized_demo_image(static_cast<double>(state.range(0)) / 10.0, payload_size);
    std::string error;
    for (auto _ : state) {
        state.PauseTiming();
        auto disc = std::make_unique<pel::GameDisc>();
        if (!disc->open(path)) return state.SkipWithError("the image does not open");
        state.ResumeTiming();
        if (!disc->load_level(pel::authoring::kDemoLevelPath, &error)) return state.SkipWithError(error.c_str());
        benchmark::DoNotOptimize(disc->level.content.models.data());
        state.PauseTiming();
        disc.reset();
        state.ResumeTiming();
    }
    state.counters["payload_MB"] = static_cast<double>(payload_size) / 1e6;
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * payload_size));
}
BENCHMARK(BM_FirstLoadSizedLevel)->Arg(7)->Arg(57)->Arg(114)->Arg(230)->Arg(460)->Arg(640)->Unit(benchmark::kMillisecond);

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
