/*
 * Synthesises the demo's effects and music as 16-bit samples and adds them to the disc as banks,
 * VAG streams and binding assets. chirp and noise make the effects, bank_of encodes them into a
 * bank, and music_channel makes one stream for each side. The banks hold the audio, while the
 * assets from sound_binding_assets tie sound ids to a bank id. Samples and bindings are listed
 * separately and pair up by position, so a change to one list needs the same change in the other.
 */
#include "authoring/demo_audio.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "authoring/demo_level.h"
#include "authoring/ps_adpcm_encoder.h"
#include "authoring/sound_bank_writer.h"
#include "authoring/sound_records_writer.h"
#include "authoring/vag_writer.h"
#include "authoring/vags_wad_writer.h"

namespace pel::authoring {

namespace {

// The music code also uses 44100 as a literal for its loop start and stream rate, so a new rate
// has to be set there too.
constexpr double kRate = 44100.0;

// Clamping first makes a too loud value flatten instead of wrapping round. Full scale is 32000, so
// 0.6 becomes 19200.
std::int16_t to_pcm(double v) { return static_cast<std::int16_t>(std::lround(std::clamp(v, -1.0, 1.0) * 32000.0)); }

// A tone gliding from f0 to f1 Hz with a decaying envelope.
std::vector<std::int16_t> chirp(double seconds, double f0, double f1, double decay) {
    const auto n = static_cast<std::size_t>(seconds * kRate);
    std::vector<std::int16_t> pcm(n);
    double phase = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / kRate;
        // The phase adds up the momentary frequency sample by sample. Taking the sine of frequency
        // times t directly would overshoot: a glide from 200 to 600 Hz would end at 1000 Hz.
        phase += 2.0 * std::numbers::pi * (f0 + (f1 - f0) * t / seconds) / kRate;
        pcm[i] = to_pcm(0.6 * std::sin(phase) * std::exp(-decay * t));
    }
    return pcm;
}

// Filtered noise with a decaying envelope.
std::vector<std::int16_t> noise(double seconds, double smoothing, double decay) {
    const auto n = static_cast<std::size_t>(seconds * kRate);
    std::vector<std::int16_t> pcm(n);
    // A fixed start gives the same sequence on each call, so shorter noises are built on the
    // beginning of longer ones. It must not be zero, or the shifts and xors below would yield only
    // zeros.
    std::uint32_t x = 0x12345678;
    double y = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        const double white = static_cast<double>(x) / 2147483648.0 - 1.0;
        // A one-pole low-pass: y moves by the given share of the way to the new value, so 0.08
        // sounds dull and 1 would leave the noise unfiltered.
        y += (white - y) * smoothing;
        pcm[i] = to_pcm(0.8 * y * std::exp(-decay * static_cast<double>(i) / kRate));
    }
    return pcm;
}

// One sound per sample: a tone grain, then an end grain.
std::vector<std::uint8_t> bank_of(const std::vector<std::vector<std::int16_t>>& samples, bool looped = false) {
    BankSpec def;
    PsAdpcmEncodeOptions options;
    // Applies to each sample of the bank, so looping and one-shot sounds cannot share one call.
    options.loop = looped;
    for (const auto& pcm : samples) {
        GrainSpec tone;
        tone.tone = add_bank_sample(def, encode_ps_adpcm(pcm, options));
        GrainSpec end;
        end.type = 24;
        // Sounds are added in the order of the samples, so sound k of the bank plays samples[k].
        def.sounds.push_back({127, {tone, end}});
    }
    return write_scream_bank(def).bytes;
}

// Eight seconds of an arpeggio over a bass line; the right channel is a fifth above.
std::vector<std::uint8_t> music_channel(bool right) {
    const double notes[8] = {220.0, 261.63, 329.63, 392.0, 329.63, 261.63, 246.94, 293.66};
    const auto n = static_cast<std::size_t>(8.0 * kRate);
    std::vector<std::int16_t> pcm(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / kRate;
        // Four steps a second make 32 in all, and a bar of eight lasts 2 seconds. At t = 2.6 the
        // step is 10, the note notes[2] and local 0.4, so the decay restarts with each note.
        const auto step = static_cast<std::size_t>(t * 4.0);
        const double f = notes[step % 8] * (right ? 1.5 : 1.0);
        const double local = t * 4.0 - static_cast<double>(step);
        // The bass changes by the bar: 55 Hz in steps 0 to 7, 82.5 Hz in steps 8 to 15, then back.
        // It is the same in both channels.
        const double bass = 0.25 * std::sin(2.0 * std::numbers::pi * 55.0 * (step / 8 % 2 ? 1.5 : 1.0) * t);
        // The peaks add up to at most 0.35 + 0.25 = 0.6, so the clamp in to_pcm does not cut in.
        pcm[i] = to_pcm(0.35 * std::sin(2.0 * std::numbers::pi * f * t) * std::exp(-3.0 * local) + bass);
    }
    PsAdpcmEncodeOptions options;
    options.loop = true;
    // 88200 samples are 3150 whole ADPCM blocks of 28, so the loop starts on a block boundary.
    options.loop_start = 2 * 44100;  // loops back to the second bar
    return write_vag(encode_ps_adpcm(pcm, options), 44100, right ? "01A_R" : "01A_L");
}

}  // namespace

void add_demo_audio(DemoDisc& disc) {
    // The order here, jump, double jump, land and splash, matches the hero bindings in
    // demo_level_sound_assets.
    disc.add("/GLOBAL.BWD", write_media_wad({{kDemoGlobalBankId, "hero.bnk",
                                              bank_of({chirp(0.22, 300, 700, 9), chirp(0.2, 500, 1000, 11),
                                                       noise(0.15, 0.08, 25), noise(0.5, 0.5, 6)})}},
                                            "GLOBAL.BWD"));
    // 110 Hz for one second without decay is 110 whole cycles, so the end of the loop meets its
    // start without a step.
    disc.add("/SND/01.BWD",
             write_media_wad({{kDemoLevelBankId, "level01.bnk", bank_of({chirp(1.0, 110, 110, 0)}, true)}}, "01.BWD"));
    disc.add("/VAGS.WAD", write_vags_wad({{"01A_L.VAG", music_channel(false)}, {"01A_R.VAG", music_channel(true)}}));
    // The loop keeps the returned vector alive until it ends, so names and data can be moved out
    // of its elements.
    for (LevelAsset& asset : demo_level_sound_assets())
        disc.add_asset(kDemoLevelPath, 5, {asset.id, std::move(asset.name), std::move(asset.data)});
}

void add_demo_further_level_sounds(DemoDisc& disc) {
    struct LevelSounds {
        int level;
        std::vector<BoundSound> sounds;
        std::vector<std::vector<std::int16_t>> samples;  // one per sound, in order
    };
    // Sprout and pickup appear under both level 2 and level 5 with the same parameters, because
    // each level has a bank of its own. Change both places to keep them sounding alike.
    const LevelSounds levels[] = {
        {2,
         {{kDemoStepInSound, "step in", 0.8f, false}, {kDemoStepOutSound, "step out", 0.8f, false},
          {kDemoSproutSound, "sprout", 0.8f, false}, {kDemoPickupSound, "pickup", 0.7f, false}},
         {chirp(0.3, 200, 600, 6), chirp(0.3, 600, 200, 6), noise(0.4, 0.3, 5), chirp(0.15, 900, 1400, 12)}},
        {3,
         {{kDemoConveyorSound, "conveyor", 0.7f, false}, {kDemoBombBlastSound, "bomb blast", 0.8f, false},
          {kDemoShaftCrashSound, "shaft crash", 0.9f, false}},
         {noise(0.6, 0.05, 4), noise(0.5, 0.3, 7), noise(0.9, 0.4, 4)}},
        {4, {{kDemoGorbuJumpSound, "gorbu jump", 0.9f, false}}, {chirp(0.25, 400, 900, 8)}},
        {5,
         {{kDemoSproutSound, "sprout", 0.8f, false}, {kDemoPickupSound, "pickup", 0.7f, false}},
         {noise(0.4, 0.3, 5), chirp(0.15, 900, 1400, 12)}},
    };
    for (const LevelSounds& l : levels) {
        // The fixed leading zero suits one-digit levels only. Level 2 gives "02", hence
        // "/SND/02.BWD", "/WAD/02.WAD" and bank id 0x5402.
        const std::string n = "0" + std::to_string(l.level);
        const std::uint32_t bank = kDemoFurtherLevelBankBase + static_cast<std::uint32_t>(l.level);
        disc.add("/SND/" + n + ".BWD", write_media_wad({{bank, "level" + n + ".bnk", bank_of(l.samples)}}, n + ".BWD"));
        for (LevelAsset& asset : sound_binding_assets(bank, "level sounds", l.sounds))
            disc.add_asset("/WAD/" + n + ".WAD", 5, std::move(asset));
    }
}

std::vector<LevelAsset> demo_level_sound_assets() {
    std::vector<LevelAsset> assets = sound_binding_assets(kDemoGlobalBankId, "hero sounds",
                                                              {{kDemoJumpSound, "jump", 0.9f, false},
                                                               {kDemoDoubleJumpSound, "double jump", 0.9f, false},
                                                               {kDemoLandSound, "land", 0.7f, false},
                                                               {kDemoSplashSound, "splash", 0.8f, false}});
    // The ambience needs a call of its own because it is bound to the level's bank and not to the
    // hero's.
    std::vector<LevelAsset> level =
        sound_binding_assets(kDemoLevelBankId, "level sounds", {{kDemoAmbienceSound, "ambience", 0.4f, true}});
    assets.insert(assets.end(), level.begin(), level.end());
    return assets;
}

}  // namespace pel::authoring
