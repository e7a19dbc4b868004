// Sound events and the Scream program interpreter.
#include <cmath>
#include <numbers>

#include "audio/audio.h"

namespace pel {

namespace {

// Turns a tick's sound events into voices for the mixer, all under mix_mutex. events resolves a
// sound id to its binding and bank, has the whole program judged, and then play_program sets a
// fresh grain budget and interpret walks the grains. Tones append voices, and child grains recurse
// with the delay and gain reached so far. The judging must come first, because interpret passes
// over a type it does not know instead of refusing it. A release event drops the id's voices and
// runs just the part of the program after its key-on-end grain.
constexpr std::uint32_t kGrainNop0 = 0;
constexpr std::uint32_t kGrainNop4 = 4;
constexpr std::uint32_t kGrainNop20 = 20;
constexpr std::uint32_t kGrainLoopStart = 21;
constexpr std::uint32_t kGrainLoopEnd = 22;
constexpr std::uint32_t kGrainEnd = 24;
constexpr std::uint32_t kGrainRandomBlock = 25;
constexpr std::uint32_t kGrainRandomDelay = 26;
constexpr std::uint32_t kGrainRandomPitch = 27;
constexpr std::uint32_t kGrainFixedPitch = 28;
constexpr std::uint32_t kGrainSetRegister = 30;
constexpr std::uint32_t kGrainRandomRegister = 31;
constexpr std::uint32_t kGrainIncRegister = 32;
constexpr std::uint32_t kGrainDecRegister = 33;
constexpr std::uint32_t kGrainTestSkip = 34;
constexpr std::uint32_t kGrainLabel = 35;
constexpr std::uint32_t kGrainJump = 36;
constexpr std::uint32_t kGrainNop38 = 38;
constexpr std::uint32_t kGrainAddRegister = 40;
constexpr std::uint32_t kGrainNop41 = 41;
constexpr std::uint32_t kGrainKeyOnEnd = 43;

constexpr std::uint32_t kMaxLoopEnds = 16;
constexpr std::uint32_t kMaxJumps = 8;

// The top byte of op is the type and the lower three are operands: 0x19020403 is type 25 with byte
// 0 = 3, byte 1 = 4 and byte 2 = 2.
inline std::uint32_t grain_type(const SoundGrain& g) { return g.op >> 24; }
inline std::uint32_t byte_of(const SoundGrain& g, int n) { return (g.op >> (8 * n)) & 0xFF; }
// Reads the byte as two's complement, -128 to 127, so 0xFF is -1.
inline std::int32_t signed_byte_of(const SoundGrain& g, int n) {
    return static_cast<std::int8_t>(static_cast<std::uint8_t>(byte_of(g, n)));
}

// Child grains are absent here because playable_checked handles them before asking.
bool accepted_type(std::uint32_t type) {
    switch (type) {
        case kGrainNop0: case kGrainTone: case kGrainNop4: case kGrainNop20: case kGrainLoopStart:
        case kGrainLoopEnd: case kGrainEnd: case kGrainRandomBlock: case kGrainRandomDelay:
        case kGrainRandomPitch: case kGrainFixedPitch: case kGrainSetRegister: case kGrainRandomRegister:
        case kGrainIncRegister: case kGrainDecRegister: case kGrainTestSkip: case kGrainLabel: case kGrainJump:
        case kGrainNop38: case kGrainAddRegister: case kGrainNop41: case kGrainKeyOnEnd:
            return true;
        default:
            return false;
    }
}

// Grain types that the countdown of a random block does not count.
bool outside_block_count(std::uint32_t type) {
    switch (type) {
        case kGrainLoopStart: case kGrainLoopEnd: case kGrainRandomBlock: case kGrainSetRegister:
        case kGrainRandomRegister: case kGrainIncRegister: case kGrainDecRegister: case kGrainTestSkip:
        case kGrainJump: case kGrainAddRegister:
            return true;
        default:
            return false;
    }
}

void remove_voices_of(std::vector<AudioVoice>& voices, std::uint32_t id) {
    std::erase_if(voices, [id](const AudioVoice& v) { return v.event_id == id; });
}

}  // namespace

// Xorshift: a nonzero state never reaches zero, while a zero state would stay zero, so rng must be
// seeded with a nonzero value. The caller holds mix_mutex.
std::uint32_t Audio::next_random() {
    rng ^= rng << 13;
    rng ^= rng >> 17;
    rng ^= rng << 5;
    return rng;
}

void Audio::events(std::span<const AudioEvent> list) {
    std::lock_guard lock(mix_mutex);
    for (const AudioEvent& e : list) {
        const bool release = e.release != 0;
        // Done before any lookup, so a release silences its voices even when the id has no binding
        // or no release part.
        if (release) remove_voices_of(voices, e.sound_id);
        const auto binding_it = library.bindings.find(e.sound_id);
        if (binding_it == library.bindings.end()) {
            if (!release) ++not_in_the_banks[e.sound_id];
            continue;
        }
        const SoundBinding& binding = binding_it->second;
        const auto bank_it = library.banks.find(binding.bank);
        if (bank_it == library.banks.end() || binding.sound >= bank_it->second.sounds.size()) continue;
        const SoundBank& bank = bank_it->second;
        if (!program_playable(bank, binding.sound, 0)) {
            if (!release) ++program_not_played[e.sound_id];
            continue;
        }
        const std::vector<SoundGrain>& grains = bank.sounds[binding.sound].grains;
        // Ends up one past the last key-on-end grain, with 0 meaning there is none. A key-on-end
        // at index 3 of 6 grains makes the release run grains 4 and 5.
        std::size_t release_start = 0;
        for (std::size_t a = 0; a < grains.size(); ++a)
            if (grain_type(grains[a]) == kGrainKeyOnEnd) release_start = a + 1;
        if (release && release_start == 0) continue;
        if (!release) {
            ++played;
            ++heard[e.sound_id];
        }
        // A looping sound triggered again replaces its earlier voices; otherwise copies that never
        // end would pile up.
        if (binding.loop) remove_voices_of(voices, e.sound_id);
        play_program(bank, binding, e, binding.sound, release ? release_start : 0, 0, 1.0f, 0);
        if (over_budget) ++over_grain_budget[e.sound_id];
        ++mapped_events;
    }
}

bool Audio::program_playable(const SoundBank& bank, std::uint32_t index, std::uint32_t depth) {
    // Results hold for one check: a new stamp forgets the earlier ones.
    const std::size_t entries = bank.sounds.size() * (kMaxSoundDepth + 1);
    // The table only grows, so banks of different sizes can share it; the new generation keeps one
    // bank's results from being taken for another's.
    if (playable_stamp.size() < entries) {
        playable_stamp.resize(entries, 0);
        playable_value.resize(entries, 0);
    }
    // After wrapping to 0 the generation would match entries that were never stamped, so the
    // stamps are cleared and counting restarts at 1.
    if (++playable_generation == 0) {
        std::fill(playable_stamp.begin(), playable_stamp.end(), 0);
        playable_generation = 1;
    }
    return playable_checked(bank, index, depth);
}

// Each (program, depth) is judged once per check, so programs whose children
// share grandchildren cost their size, not the number of paths through them.
bool Audio::playable_checked(const SoundBank& bank, std::uint32_t index, std::uint32_t depth) {
    // The depth limit also ends cycles: a program that nests itself reaches depth 5, is refused
    // there, and the refusal passes up to make the whole event unplayable.
    if (depth > kMaxSoundDepth || index >= bank.sounds.size()) return false;
    // Five depths per program, so program 7 at depth 2 uses slot 37. Depth is part of the key
    // because a program that fits at depth 1 may nest too deep at depth 3.
    const std::size_t slot = static_cast<std::size_t>(index) * (kMaxSoundDepth + 1) + depth;
    const bool memo = slot < playable_stamp.size();
    if (memo && playable_stamp[slot] == playable_generation) return playable_value[slot] != 0;
    bool ok = true;
    // Covers the entire list, grains after an end grain included, so a single refused grain
    // rejects the program.
    for (const SoundGrain& g : bank.sounds[index].grains) {
        const std::uint32_t type = grain_type(g);
        if (type == kGrainChild) {
            if (g.nested_sound < 0 ||
                !playable_checked(bank, static_cast<std::uint32_t>(g.nested_sound), depth + 1)) {
                ok = false;
                break;
            }
        } else if (!accepted_type(type)) {
            ok = false;
            break;
        }
    }
    if (memo) {
        playable_stamp[slot] = playable_generation;
        playable_value[slot] = ok ? 1 : 0;
    }
    return ok;
}

void Audio::play_program(const SoundBank& bank, const SoundBinding& binding, const AudioEvent& event,
                         std::uint32_t index, std::size_t start, std::int64_t delay, float gain,
                         std::uint32_t depth) {
    // Nested calls must not refill the budget, which the whole event shares.
    if (depth != 0) {
        interpret(bank, binding, event, index, start, delay, gain, depth);
        return;
    }
    grains_left = kEventGrainBudget;
    over_budget = false;
    interpret(bank, binding, event, index, start, delay, gain, 0);
    // The oldest voices beyond the cap go, as if each new voice had removed one.
    if (voices.size() > kMaxVoices) voices.erase(voices.begin(), voices.end() - kMaxVoices);
}

void Audio::interpret(const SoundBank& bank, const SoundBinding& binding, const AudioEvent& event,
                      std::uint32_t index, std::size_t start, std::int64_t delay, float gain, std::uint32_t depth) {
    if (index >= bank.sounds.size()) return;
    const SoundProgram& program = bank.sounds[index];
    const std::vector<SoundGrain>& grains = program.grains;
    const std::size_t count = grains.size();
    if (start >= count) return;

    // Registers, pitch and counters belong to this one pass; a nested program starts with its own
    // zeros and cannot change its parent's.
    std::int32_t reg[4] = {0, 0, 0, 0};
    float pitch = 0.0f;
    std::size_t loop_start = 0;
    std::uint32_t loop_ends = 0;
    std::uint32_t jumps = 0;
    std::size_t block_countdown = 0;
    std::size_t block_skip = 0;

    for (std::size_t a = start; a < count; ++a) {
        // A nested program may have run out, so the flag is tested again here to unwind every
        // level.
        if (over_budget) return;
        if (grains_left == 0) {
            over_budget = true;
            return;
        }
        // Each visit costs one, so grains repeated by loops and jumps are charged again.
        --grains_left;
        const SoundGrain& g = grains[a];
        const std::uint32_t type = grain_type(g);
        if (type == kGrainEnd || type == kGrainKeyOnEnd) return;
        // Added before the grain acts, so a tone waits for its own delay: 12 units are 2400
        // frames, or 50 ms. The sum runs on through the program.
        delay += static_cast<std::int64_t>(g.delay) * kGrainDelayFrames;
        // Byte 0 names a register by its low two bits, so 5 selects reg[1]. With the top bit set,
        // register writes are skipped and a test reads the event's parameter instead.
        const bool register_off = (byte_of(g, 0) & 0x80) != 0;
        std::int32_t& r = reg[byte_of(g, 0) % 4];

        switch (type) {
            case kGrainTone: {
                if (!g.sample || g.sample->samples.empty()) break;
                const float range = pitch < 0.0f ? g.pitch_range_down : g.pitch_range_up;
                // Pitch is a fraction of the range in semitones: 0.5 of a range of 12 gives 2^0.5,
                // about 1.414 times the speed.
                const double ratio = std::exp2(static_cast<double>(range) * pitch / 12.0);
                // Trimmed in batches here and to the cap when the event ends.
                if (voices.size() >= kVoiceSlack) voices.erase(voices.begin(), voices.end() - (kMaxVoices - 1));
                AudioVoice v;
                v.sample = g.sample;
                // A 24000 Hz sample at ratio 1 steps 0.5 frames per output frame.
                v.step = static_cast<double>(g.sample->rate) / kMixRate * ratio;
                v.gain = g.volume * program.volume * binding.volume * gain;
                // Equal power: pan 0 gives both sides about 0.707, and 90 degrees gives left 0 and
                // right 1. The squares of the two gains add up to 1.
                const double s = std::sin(static_cast<double>(g.pan) * std::numbers::pi / 180.0);
                v.left = static_cast<float>(std::sqrt((1.0 - s) / 2.0));
                v.right = static_cast<float>(std::sqrt((1.0 + s) / 2.0));
                v.event_id = event.sound_id;
                v.start_delay = delay;
                v.loop = binding.loop;
                voices.push_back(std::move(v));
                break;
            }
            case kGrainChild:
                // The delay is passed by value, so time spent inside the child does not hold back
                // the parent's later grains.
                if (g.nested_sound >= 0 && depth < kMaxSoundDepth)
                    interpret(bank, binding, event, static_cast<std::uint32_t>(g.nested_sound), 0, delay,
                              gain * g.nested_volume, depth + 1);
                break;
            case kGrainLoopStart:
                loop_start = a;
                break;
            case kGrainLoopEnd:
                // The body runs at most 16 times; the count covers every loop end met in this
                // pass, not one loop.
                if (++loop_ends == kMaxLoopEnds) return;
                // The loop's increment then moves on to the grain after the loop start.
                a = loop_start;
                break;
            case kGrainRandomBlock: {
                const std::size_t n = byte_of(g, 0);
                const std::size_t s = byte_of(g, 1);
                // The grain is followed by n alternatives of s grains each, and all of them must
                // lie inside the program.
                if (n == 0 || s == 0 || a + n * s >= count) return;
                const std::size_t k = next_random() % n;
                a += k * s;
                // For n = 3, s = 2 at grain 10 and k = 1, grains 13 and 14 run; the countdown then
                // ends and block_skip = 2 moves past 15 and 16, so grain 17 is next.
                block_countdown = s;
                block_skip = (n - k - 1) * s;
                break;
            }
            case kGrainRandomDelay: {
                const std::uint32_t m = g.op & 0xFFFFFF;
                // Draws 0 to m - 1 units: m = 10 adds at most 1800 frames. A zero m is tested
                // first because the remainder would divide by zero.
                if (m != 0) delay += static_cast<std::int64_t>(next_random() % m) * kGrainDelayFrames;
                break;
            }
            case kGrainRandomPitch: {
                const float c = static_cast<float>(signed_byte_of(g, 0));
                // u runs from -1 to just below 1, so c = 50 gives a pitch between -0.5 and 0.5. It
                // replaces the earlier pitch and holds for the tones that follow.
                const float u = (static_cast<float>(next_random() % 65536) - 32768.0f) / 32768.0f;
                pitch = u * c / 100.0f;
                break;
            }
            case kGrainFixedPitch:
                pitch = static_cast<float>(signed_byte_of(g, 0)) / 127.0f;
                break;
            case kGrainSetRegister:
                if (!register_off) r = signed_byte_of(g, 1);
                break;
            case kGrainRandomRegister:
                if (!register_off) {
                    const std::int32_t low = signed_byte_of(g, 1);
                    const std::int32_t high = signed_byte_of(g, 2);
                    // Both bounds are included: low 2 and high 5 give 2 + r % 4. When high is not
                    // above low, low is used and no random number is drawn.
                    r = high > low ? low + static_cast<std::int32_t>(next_random() %
                                                                      static_cast<std::uint32_t>(high - low + 1))
                                   : low;
                }
                break;
            case kGrainIncRegister:
                if (!register_off) r += 1;
                break;
            case kGrainDecRegister:
                if (!register_off) r -= 1;
                break;
            case kGrainAddRegister:
                if (!register_off) r += signed_byte_of(g, 1);
                break;
            case kGrainTestSkip: {
                const std::int32_t value = register_off ? event.parameter : r;
                const std::uint32_t mode = byte_of(g, 1);
                const std::int32_t k = signed_byte_of(g, 2);
                // Mode 0 tests less, 1 equal, and any other value greater. With value 3, mode 0
                // and k = 5 the next grain runs; with value 6 it is skipped.
                const bool run_next = mode == 0 ? value < k : mode == 1 ? value == k : value > k;
                if (!run_next) ++a;
                break;
            }
            case kGrainJump: {
                // Eight jumps are followed and the ninth ends the program, which stops a backward
                // jump from cycling on.
                if (++jumps > kMaxJumps) return;
                const std::uint32_t label = g.op & 0xFFFFFF;
                // count stands for not found. The search does not stop at the first match, so the
                // last label with the number wins.
                std::size_t target = count;
                for (std::size_t b = 0; b < count; ++b)
                    if (grain_type(grains[b]) == kGrainLabel && (grains[b].op & 0xFFFFFF) == label) target = b;
                if (target == count) return;
                // Execution resumes after the label, whose own delay is therefore not added.
                a = target;
                break;
            }
            default:  // 0, 4, 20, 35, 38, 41: only the delay and the countdown
                break;
        }

        // Runs after the switch, so the last grain of the chosen alternative acts before the rest
        // are skipped. A random block is itself uncounted, so it does not use up the countdown it
        // has just set.
        if (!outside_block_count(type) && block_countdown != 0) {
            if (--block_countdown == 0) {
                a += block_skip;
                block_skip = 0;
            }
        }
    }
}

}  // namespace pel
