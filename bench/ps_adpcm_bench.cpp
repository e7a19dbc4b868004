// PS-ADPCM decoding throughput, alone and inside a Scream bank.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "authoring/ps_adpcm_encoder.h"
#include "authoring/sound_bank_writer.h"
#include "formats/ps_adpcm.h"
#include "formats/sound_bank.h"

namespace {

std::vector<std::uint8_t> test_adpcm(std::size_t samples) {
    std::vector<std::int16_t> pcm(samples);
    std::uint32_t x = 1;
    for (std::size_t i = 0; i < samples; ++i) {
        x = x * 1664525u + 1013904223u;
        pcm[i] = static_cast<std::int16_t>(20000.0 * std::sin(static_cast<double>(i) * 0.013) +
                                           static_cast<double>(static_cast<int>(x >> 21) - 1024));
    }
    return pel::authoring::encode_ps_adpcm(pcm);
}

void BM_DecodePsAdpcm(benchmark::State& state) {
    const std::vector<std::uint8_t> adpcm = test_adpcm(28 * 40000);  // about 25 s at 44.1 kHz
    std::size_t samples = 0;
    for (auto _ : state) {
        qvx::AudioSample out;
        pel::decode_ps_adpcm(pel::ByteSpan{adpcm.data(), adpcm.size()}, out);
        samples += out.samples.size();
        benchmark::DoNotOptimize(out.samples.data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(samples));
}
BENCHMARK(BM_DecodePsAdpcm)->Unit(benchmark::kMillisecond);

// A level-sized bank: 400 sounds of a 0.1 s tone each, two grains naming each piece.
void BM_ParseLevelBank(benchmark::State& state) {
    pel::authoring::BankSpec spec;
    for (int i = 0; i < 400; ++i) {
        const auto tone = pel::authoring::add_bank_sample(spec, test_adpcm(28 * 160));
        pel::authoring::GrainSpec a, b;
        a.tone = tone;
        b.tone = tone;
        b.tone.note = 72;
        spec.sounds.push_back({127, {a, b}});
    }
    const std::vector<std::uint8_t> bank = pel::authoring::write_scream_bank(spec).bytes;
    std::size_t samples = 0;
    for (auto _ : state) {
        pel::SoundBank out;
        pel::parse_scream_bank(pel::ByteSpan{bank.data(), bank.size()}, out);
        samples += 400 * 28 * 160;
        benchmark::DoNotOptimize(out.sounds.data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(samples));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bank.size()));
}
BENCHMARK(BM_ParseLevelBank)->Unit(benchmark::kMillisecond);

}  // namespace
