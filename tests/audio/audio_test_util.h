/*
 * Builds sound libraries in memory, so a test needs no asset files. A sample goes into a voice
 * grain, grains form a program, and library_of puts the programs in one bank and binds an id to
 * each. The events made at the end then start or release a sound by that id.
 */
#pragma once
// Small libraries of sound programs for the audio engine tests.
#include <cstdint>
#include <memory>
#include <vector>

#include "audio/audio.h"

namespace pel::test {

inline std::shared_ptr<qvx::AudioSample> mono(std::vector<std::int16_t> pcm, std::uint32_t rate = 48000) {
    auto s = std::make_shared<qvx::AudioSample>();
    s->rate = rate;
    s->samples = std::move(pcm);
    return s;
}

inline std::shared_ptr<qvx::AudioSample> constant(std::size_t frames, std::int16_t value, std::uint32_t rate = 48000) {
    return mono(std::vector<std::int16_t>(frames, value), rate);
}

inline SoundGrain grain(std::uint32_t type, std::uint32_t operand = 0, std::uint32_t delay = 0) {
    SoundGrain g;
    // The type takes the top byte, and the mask keeps a large operand from spilling into it: type
    // 2 with operand 0x1000005 gives 0x02000005.
    g.op = type << 24 | (operand & 0xFFFFFF);
    g.delay = delay;
    return g;
}

// Packs the bytes lowest first, so 1, 2, 3 gives 0x030201, which fits the 24 bits that grain
// keeps.
inline std::uint32_t operand(std::uint8_t b0, std::uint8_t b1 = 0, std::uint8_t b2 = 0) {
    return b0 | std::uint32_t{b1} << 8 | std::uint32_t{b2} << 16;
}

inline SoundGrain voice(std::shared_ptr<qvx::AudioSample> sample, std::uint32_t delay = 0, float volume = 1.0f,
                        float pan = 0.0f) {
    SoundGrain g = grain(kGrainTone, 0, delay);
    g.sample = std::move(sample);
    g.volume = volume;
    g.pan = pan;
    return g;
}

inline SoundGrain child(std::int32_t index, float volume = 1.0f, std::uint32_t delay = 0) {
    SoundGrain g = grain(kGrainChild, 0, delay);
    g.nested_sound = index;
    g.nested_volume = volume;
    return g;
}

inline constexpr std::uint32_t kTestBank = 7;

// One bank of the given programs, sound id 0x100 + k bound to program k.
inline AudioLibrary library_of(std::vector<std::vector<SoundGrain>> programs, bool loop = false,
                               float binding_volume = 1.0f) {
    AudioLibrary lib;
    SoundBank& bank = lib.banks[kTestBank];
    // The bank's own id is one less than its key in the map, 6 under key 7; the bindings below use
    // the key.
    bank.id = kTestBank - 1;
    for (std::size_t k = 0; k < programs.size(); ++k) {
        bank.sounds.push_back(SoundProgram{1.0f, std::move(programs[k])});
        lib.bindings[0x100 + static_cast<std::uint32_t>(k)] =
            SoundBinding{kTestBank, static_cast<std::uint32_t>(k), binding_volume, loop, ""};
    }
    return lib;
}

// The second field tells the two events apart: 0 starts, 1 releases.
inline AudioEvent key_on(std::uint32_t id, std::int32_t parameter = 0) { return AudioEvent{id, 0, parameter}; }
inline AudioEvent release_of(std::uint32_t id) { return AudioEvent{id, 1, 0}; }

}  // namespace pel::test
