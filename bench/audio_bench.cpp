// The audio engine: mixing a second of 64 looping voices over music, and the
// interpreter's cost for the demo level's busiest tick.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

#include "audio/audio.h"
#include "authoring/demo_audio.h"
#include "authoring/demo_disc.h"
#include "authoring/demo_level.h"
#include "authoring/demo_sound_programs.h"
#include "authoring/iso_writer.h"

namespace {

// Makes a sine wave of 16-bit samples that loops from a quarter of its length to the end: 4000
// frames loop from 1000 to 4000. The index is divided by the channel count as an integer, so the
// interleaved samples of one frame share the same value.
std::shared_ptr<qvx::AudioSample> tone(std::size_t frames, std::uint32_t channels, std::uint32_t rate, double hz) {
    auto s = std::make_shared<qvx::AudioSample>();
    s->rate = rate;
    s->channels = channels;
    std::vector<std::int16_t> pcm(frames * channels);
    for (std::size_t i = 0; i < pcm.size(); ++i)
        pcm[i] = static_cast<std::int16_t>(12000.0 * std::sin(static_cast<double>(i / channels) * hz / rate * 6.283));
    s->samples = std::move(pcm);
    s->loop_start = frames / 4;
    s->loop_end = frames;
    return s;
}

// Voices are placed in the mixer directly instead of being started by events, so the timing covers
// mixing alone.
void BM_MixOneSecond64Voices(benchmark::State& state) {
    pel::Audio audio;
    audio.library.music = tone(44100 * 4, 2, 44100, 220.0);
    for (int k = 0; k < 64; ++k) {
        pel::AudioVoice v;
        // Length, rate and pitch differ for each voice, so the loops wrap at different moments and
        // each voice has its own resampling step.
        v.sample = tone(4000 + 97 * k, 1, 22050 + 900 * k, 300.0 + 10 * k);
        // Source frames advanced per output frame; above 1 the sample is read faster than the
        // mixer's rate.
        v.step = static_cast<double>(v.sample->rate) / pel::kMixRate;
        v.gain = 0.02f;
        v.left = v.right = 0.7f;
        v.loop = true;
        audio.voices.push_back(v);
    }
    // Two values per frame, left and right.
    std::vector<std::int16_t> buffer(2 * pel::kOutputBufferFrames);
    for (auto _ : state) {
        // Whole buffers only, so an iteration mixes slightly more than a second when the rate is
        // not a multiple of the buffer length.
        for (std::uint32_t done = 0; done < pel::kMixRate; done += pel::kOutputBufferFrames) audio.mix(buffer);
        // Keeps the compiler from treating the mixed output as unused.
        benchmark::DoNotOptimize(buffer.data());
    }
    state.counters["voices"] = static_cast<double>(audio.voices.size());
}
BENCHMARK(BM_MixOneSecond64Voices)->Unit(benchmark::kMillisecond);

// The demo disc's library, written and loaded once.
pel::AudioLibrary& demo_library() {
    // A function-local static: the disc is built and loaded on the first call, and later calls
    // return the same library. If the image does not open, the library stays empty.
    static pel::AudioLibrary library = [] {
        const auto path = std::filesystem::temp_directory_path() / "pel_audio_bench_demo.iso";
        const std::vector<std::uint8_t> image =
            pel::authoring::write_iso(pel::authoring::build_demo_disc().files, pel::authoring::kDemoVolumeId);
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before the image is opened below.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(image.data()),
                                                    static_cast<std::streamsize>(image.size()));
        pel::IsoImage iso;
        pel::AudioLibrary lib;
        if (iso.open(path.string())) pel::load_retail_audio(iso, pel::authoring::kDemoLevelPath, lib);
        std::filesystem::remove(path);
        return lib;
    }();
    return library;
}

// Every sound of the demo level in one tick.
void BM_BusiestDemoTick(benchmark::State& state) {
    using namespace pel::authoring;
    pel::Audio audio;
    // Done before the timed loop, so building and loading the disc is not measured.
    audio.library = demo_library();
    const std::vector<pel::AudioEvent> tick = {
        {kDemoJumpSound, 0, 0},    {kDemoLandSound, 0, 0},     {kDemoSplashSound, 0, 0},
        {kDemoAmbienceSound, 0, 0}, {kDemoChimeSound, 0, 0},   {kDemoCounterSound, 0, 0},
        {kDemoPickSound, 0, 0},    {kDemoEchoSound, 0, 0},     {kDemoFanfareSound, 0, 0},
        {kDemoDoorSound, 0, 0},    {kDemoHumSound, 0, 0},      {kDemoSwitchSound, 0, 1},
        {kDemoDeepSound, 0, 0},    {kDemoDoorSound, 1, 0},     {0x12345, 0, 0},
    };
    std::size_t voices = 0;
    for (auto _ : state) {
        // Each iteration starts without voices, so the reported count belongs to a single tick and
        // does not build up.
        audio.voices.clear();
        audio.events(tick);
        voices = audio.voices.size();
    }
    state.counters["voices"] = static_cast<double>(voices);
}
BENCHMARK(BM_BusiestDemoTick)->Unit(benchmark::kMicrosecond);

// The worst single event: nesting that runs into the grain budget.
void BM_EventAtTheGrainBudget(benchmark::State& state) {
    pel::Audio audio;
    pel::SoundBank& bank = audio.library.banks[1];
    for (int k = 0; k < 4; ++k) {
        pel::SoundProgram p;
        p.grains.resize(4);
        p.grains[0].op = 21u << 24;
        p.grains[1].op = p.grains[2].op = 5u << 24;
        // Each program names the next one twice, so one pass from sound 0 doubles at each of four
        // levels and reaches the leaf 2 * 2 * 2 * 2 = 16 times.
        p.grains[1].nested_sound = p.grains[2].nested_sound = k + 1;
        p.grains[3].op = 22u << 24;
        bank.sounds.push_back(p);
    }
    pel::SoundProgram leaf;
    leaf.grains.resize(1);
    leaf.grains[0].op = 1u << 24;
    leaf.grains[0].sample = tone(100, 1, 48000, 440.0);
    // Has to be added after the four programs: the last of them refers to sound 4, and this push
    // gives the leaf that index.
    bank.sounds.push_back(leaf);
    audio.library.bindings[0x1] = pel::SoundBinding{1, 0, 1.0f, false, ""};
    const std::vector<pel::AudioEvent> tick = {{0x1, 0, 0}};
    for (auto _ : state) {
        audio.voices.clear();
        audio.events(tick);
    }
    // The count adds up over the whole run, so it is divided by the iterations; 1 means that every
    // event went over the budget once.
    state.counters["over_budget"] = static_cast<double>(audio.sound_stats().over_grain_budget[0x1]) /
                                    static_cast<double>(state.iterations());
}
BENCHMARK(BM_EventAtTheGrainBudget)->Unit(benchmark::kMicrosecond);

}  // namespace
