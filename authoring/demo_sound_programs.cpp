/*
 * Builds one sound bank from four synthesised samples and thirteen short programs, and puts it on
 * the demo disc with bindings for level 1. Small helpers each fill one grain; demo_program_bank
 * encodes the samples first, because the programs need the tones that come back, and then writes
 * the bank. A program's place in the list is its number, which child grains and the bindings rely
 * on, so the order must hold.
 */
#include "authoring/demo_sound_programs.h"

#include <cmath>
#include <numbers>

#include "authoring/demo_level.h"
#include "authoring/ps_adpcm_encoder.h"
#include "authoring/sound_bank_writer.h"
#include "authoring/sound_records_writer.h"

namespace pel::authoring {

namespace {

// A plucked tone of `hz` at 48 kHz.
std::vector<std::int16_t> pluck(double seconds, double hz, double decay) {
    const auto n = static_cast<std::size_t>(seconds * 48000.0);
    std::vector<std::int16_t> pcm(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / 48000.0;
        // The peak of 20000 stays inside the 16-bit range, so the cast cannot overflow while decay
        // is not negative; a decay of 0 holds the level constant.
        pcm[i] = static_cast<std::int16_t>(std::lround(20000.0 * std::sin(2.0 * std::numbers::pi * hz * t) *
                                                       std::exp(-decay * t)));
    }
    return pcm;
}

GrainSpec op(std::uint32_t type, std::uint32_t operand = 0, std::uint32_t delay = 0) {
    GrainSpec g;
    g.type = type;
    g.operand = operand;
    g.delay = delay;
    return g;
}

// Packs up to three byte arguments into an operand, the first lowest: bytes(0, 1, 3) gives
// 0x00030100.
std::uint32_t bytes(std::uint8_t b0, std::uint8_t b1 = 0, std::uint8_t b2 = 0) {
    return b0 | std::uint32_t{b1} << 8 | std::uint32_t{b2} << 16;
}

// Takes the sample's tone by value, so one sample can serve several programs with its own pan and
// delay in each.
GrainSpec tone(ToneSpec t, std::uint32_t delay = 0, std::int16_t pan = 0) {
    GrainSpec g;
    g.type = 1;
    g.tone = t;
    g.tone.note = -60;  // played at 48 kHz
    g.tone.pan = pan;
    g.tone.pitch_range_down = 12;
    g.tone.pitch_range_up = 12;
    g.delay = delay;
    return g;
}

// The sound is the target's index in the same bank.
GrainSpec child(std::int32_t sound, std::uint8_t volume = 127, std::uint32_t delay = 0) {
    GrainSpec g;
    g.type = 5;
    g.child_sound = sound;
    g.child_volume = volume;
    g.delay = delay;
    return g;
}

}  // namespace

std::vector<std::uint8_t> demo_program_bank() {
    BankSpec bank;
    const ToneSpec a = add_bank_sample(bank, encode_ps_adpcm(pluck(0.12, 880.0, 20.0)));
    const ToneSpec b = add_bank_sample(bank, encode_ps_adpcm(pluck(0.10, 1320.0, 25.0)));
    const ToneSpec c = add_bank_sample(bank, encode_ps_adpcm(pluck(0.30, 220.0, 8.0)));
    PsAdpcmEncodeOptions looped;
    looped.loop = true;
    // PS ADPCM packs 28 samples to a block, so this loop point falls on the start of block 10.
    looped.loop_start = 28 * 10;
    const ToneSpec hum = add_bank_sample(bank, encode_ps_adpcm(pluck(0.25, 96.0, 0.0), looped));

    const GrainSpec end = op(24);
    // The same test grain as the counter's, with 0x80 where that one names register 0; the last
    // byte is the value compared.
    const auto param_test = [](std::int8_t k) { return op(34, bytes(0x80, 1, static_cast<std::uint8_t>(k))); };
    // Programs 9 to 12 are reached only through 8, in a chain of children. A new program belongs
    // at the end, or the child numbers shift.
    bank.sounds = {
        // 0 chime
        {127, {op(28, bytes(64)), tone(a, 0, -45), op(27, bytes(50)), tone(b, 20, 45), op(26, 40), tone(a),
               op(0, 0, 1), op(4), op(20), op(38), op(41), end}},
        // 1 counter: three passes of a loop, until the register reads 3
        {100, {op(30, bytes(0, 0)), op(21), tone(a, 30), op(32, bytes(0)), op(34, bytes(0, 1, 3)), end, op(22)}},
        // 2 pick: one of three tones
        {127, {op(31, bytes(1, 0, 2)), op(40, bytes(1, 1)), op(33, bytes(1)), op(25, bytes(3, 1)), tone(a), tone(b),
               tone(c), end}},
        // 3 echo: the first pass and eight jumps
        {90, {op(35, 1), tone(b, 25), op(36, 1)}},
        // 4 fanfare: the chime at half volume, then the echo
        {127, {child(0, 64), child(3, 100, 50), end}},
        // 5 door: opens on the event, closes on its release
        {127, {tone(a), op(43), tone(c)}},
        // 6 hum: a looping sample
        {80, {tone(hum)}},
        // 7 switch: the parameter picks the tone
        {127, {param_test(1), tone(a), param_test(2), tone(b), end}},
        // 8 .. 12 deep: four nested levels down to a tone
        {127, {child(9)}},
        {127, {child(10)}},
        {127, {child(11)}},
        {127, {child(12)}},
        {127, {tone(c)}},
    };
    return write_scream_bank(bank).bytes;
}

void add_demo_sound_programs(DemoDisc& disc) {
    disc.add("/SP.BWD", write_media_wad({{kDemoProgramBankId, "programs.bnk", demo_program_bank()}}, "SP.BWD"));
    const std::vector<BoundSound> sounds = {
        {kDemoChimeSound, "chime", 1.0f, false},     {kDemoCounterSound, "counter", 0.8f, false},
        {kDemoPickSound, "pick", 1.0f, false},       {kDemoEchoSound, "echo", 0.7f, false},
        {kDemoFanfareSound, "fanfare", 1.0f, false}, {kDemoDoorSound, "door", 1.0f, false},
        {kDemoHumSound, "hum", 0.5f, true},          {kDemoSwitchSound, "switch", 1.0f, false},
        {kDemoDeepSound, "deep", 1.0f, false},
    };
    for (LevelAsset& asset : sound_binding_assets(kDemoProgramBankId, "program sounds", sounds))
        disc.add_asset(kDemoLevelPath, 5, std::move(asset));
}

}  // namespace pel::authoring
