/*
 * Times the search for class records in a module image of 2 MiB. The image is written once by the
 * module writer, with filler between the records, and the timed loop then scans it again and again
 * into one vector. The number of records found is reported beside the throughput.
 */
#include <benchmark/benchmark.h>

#include <string>

#include "authoring/rel_writer.h"
#include "formats/class_records.h"

namespace {

// A 2 MB module: 390 class records among pseudo-random words, like code and data.
std::vector<std::uint8_t> make_module() {
    pel::authoring::RelWriter w;
    for (int i = 0; i < 390; ++i) {
        pel::authoring::RelClassSpec s;
        s.name = "Class" + std::to_string(i);
        s.declaration = "u32 boltAmnt; f32 detectArea; MobyLink target; VEC3 offset[2]; Toggle open;";
        s.instance_size = 44;
        s.level_block_1 = std::array<float, 11>{0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f};
        w.add_class(s);
        // A different start per record, so that the filler blocks are not copies of one another.
        std::uint32_t x = 12345u + static_cast<std::uint32_t>(i);
        // Reserves 4800 bytes and fills them word by word from the returned offset. The filler
        // comes to 390 * 4800 = 1,872,000 bytes, which leaves 225,152 of the 2,097,152 for the
        // records and the padding.
        const std::uint32_t filler = w.reserve(4800);
        for (std::uint32_t k = 0; k < 4800; k += 4) {
            x = x * 1664525u + 1013904223u;
            w.put_u32(filler + k, x);
        }
    }
    w.pad_to(2u << 20);
    return w.take();
}

void BM_ScanClassRecords(benchmark::State& state) {
    const std::vector<std::uint8_t> module = make_module();
    std::vector<pel::ClassRecord> records;
    for (auto _ : state) {
        pel::scan_class_records({module.data(), module.size()}, records);
        benchmark::DoNotOptimize(records.data());
    }
    state.counters["records"] = static_cast<double>(records.size());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * module.size()));
}
BENCHMARK(BM_ScanClassRecords)->Unit(benchmark::kMillisecond);

}  // namespace
