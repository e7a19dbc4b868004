/*
 * Feeds small hand-made sound programs to the engine and checks which voices come out, in what
 * order and with what delay, gain and pitch. A program is a list of grains, and the helper library
 * gives program k the event id 0x100 + k. Delays are counted in ticks of 200 output frames. Random
 * choices are checked by running a copy of the engine's generator next to it, so the number and
 * order of draws matter as well as the results. The later tests cover releases, missing bindings
 * and the limits on voices and on work per event.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "audio/audio.h"
#include "tests/audio/audio_test_util.h"

namespace {

using namespace pel;
using namespace pel::test;

// Changes the caller's state in place and returns it. A test must call it once for each draw the
// engine makes, in the same order, or all later expectations go wrong.
std::uint32_t xorshift(std::uint32_t& x) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return x;
}

// Distinct samples so that voices can be told apart.
const std::shared_ptr<qvx::AudioSample> P = constant(100, 100);
// Voices are told apart by the sample pointer and not by its contents, so these objects have to be
// shared and never copied.
const std::shared_ptr<qvx::AudioSample> Q = constant(100, 200);
const std::shared_ptr<qvx::AudioSample> R = constant(100, 300);

// Wraps an engine around a ready library without loading a disc. Events go through the normal
// entry point, and the two lists show the voices in the order in which they were added.
struct Engine {
    Audio audio;
    explicit Engine(AudioLibrary lib) { audio.library = std::move(lib); }
    Engine& send(std::vector<AudioEvent> list) {
        audio.events(list);
        return *this;
    }
    std::vector<std::int64_t> delays() const {
        std::vector<std::int64_t> out;
        for (const AudioVoice& v : audio.voices) out.push_back(v.start_delay);
        return out;
    }
    std::vector<const qvx::AudioSample*> samples() const {
        std::vector<const qvx::AudioSample*> out;
        for (const AudioVoice& v : audio.voices) out.push_back(v.sample.get());
        return out;
    }
};

using Samples = std::vector<const qvx::AudioSample*>;

TEST(SoundProgram, AVoiceTakesItsPitchPanAndVolumes) {
    // A rate of 24000 against the output's 48000 gives a base step of 0.5. The angle of 90 degrees
    // puts the voice fully on the right.
    SoundGrain g = voice(constant(10, 1, 24000), 0, 0.5f, 90.0f);
    g.pitch_range_up = 12.0f;
    g.pitch_range_down = 12.0f;
    // Grain 28 fixes the pitch from a signed byte: 127 is +1 and 0x81, which is -127, is -1. With
    // ranges of 12 semitones this doubles the step to 1.0 or halves it to 0.25.
    AudioLibrary lib = library_of({{g}, {grain(28, operand(127)), g}, {grain(28, operand(0x81)), g}}, false, 0.8f);
    lib.banks[kTestBank].sounds[0].volume = 0.5f;
    Engine e(std::move(lib));
    e.send({key_on(0x100), key_on(0x101), key_on(0x102)});
    ASSERT_EQ(e.audio.voices.size(), 3u);
    const AudioVoice& v = e.audio.voices[0];
    EXPECT_DOUBLE_EQ(v.step, 0.5);
    // Three factors multiply here: the grain's own 0.5, the program's 0.5 and the 0.8 given to the
    // library helper.
    EXPECT_FLOAT_EQ(v.gain, 0.5f * 0.5f * 0.8f);
    EXPECT_NEAR(v.left, 0.0f, 1e-6);
    EXPECT_FLOAT_EQ(v.right, 1.0f);
    EXPECT_EQ(v.event_id, 0x100u);
    EXPECT_FALSE(v.loop);
    EXPECT_DOUBLE_EQ(e.audio.voices[1].step, 1.0);   // fixed pitch +1: an octave up
    EXPECT_DOUBLE_EQ(e.audio.voices[2].step, 0.25);  // fixed pitch -1: an octave down
    EXPECT_FLOAT_EQ(e.audio.voices[1].left, std::sqrt(0.0f));
    // A centred voice splits the power equally.
    Engine c(library_of({{voice(P)}}));
    c.send({key_on(0x100)});
    EXPECT_FLOAT_EQ(c.audio.voices[0].left, std::sqrt(0.5f));
    EXPECT_FLOAT_EQ(c.audio.voices[0].right, std::sqrt(0.5f));
}

TEST(SoundProgram, DelaysOfEveryGrainPassedAddUp) {
    // The five leading grains add one tick each and grain 30 adds two. The first voice adds its
    // own three and starts at tick 10. The label adds one more, so the second voice starts at tick
    // 11.
    Engine e(library_of({{grain(0, 0, 1), grain(4, 0, 1), grain(20, 0, 1), grain(38, 0, 1), grain(41, 0, 1),
                          grain(30, operand(0, 1), 2), voice(P, 3), grain(35, 5, 1), voice(Q)}}));
    e.send({key_on(0x100)});
    EXPECT_EQ(e.delays(), (std::vector<std::int64_t>{10 * 200, 11 * 200}));
}

TEST(SoundProgram, LoopsRepeatTheirBodyInTimeAndEndAtTheSixteenthLoopEnd) {
    // Grains 21 and 22 enclose the loop body. The voice's delay of one tick adds up over the
    // passes, so the copies start at ticks 1 to 16 instead of all at once.
    Engine e(library_of({{grain(21), voice(P, 1), grain(22)}, {grain(0), voice(Q), grain(22)}}));
    e.send({key_on(0x100)});
    std::vector<std::int64_t> expected;
    for (int k = 1; k <= 16; ++k) expected.push_back(200 * k);
    EXPECT_EQ(e.delays(), expected);
    // Before any loop start a loop end goes back to grain 1.
    e.audio.voices.clear();
    e.send({key_on(0x101)});
    EXPECT_EQ(e.audio.voices.size(), 16u);
}

TEST(SoundProgram, RandomBlockPlaysOneBlockThenJumpsOverTheRest) {
    // The operand gives the number of blocks and the grains in each. Two blocks of one grain make
    // P and Q the alternatives, and R follows whichever was chosen. The second program asks for
    // three blocks but has just two grains left.
    Engine e(library_of({{grain(25, operand(2, 1)), voice(P), voice(Q), voice(R)},
                         {grain(25, operand(3, 1)), voice(P), voice(Q)},
                         {grain(25, operand(0, 1)), voice(P)}}));
    // The engine's generator starts from this same state, so both sides stay in step from the
    // first draw.
    std::uint32_t x = 0x12345678;
    for (int round = 0; round < 6; ++round) {
        e.audio.voices.clear();
        e.send({key_on(0x100)});
        const bool first = xorshift(x) % 2 == 0;
        EXPECT_EQ(e.samples(), (Samples{first ? P.get() : Q.get(), R.get()})) << round;
    }
    e.audio.voices.clear();
    e.send({key_on(0x101), key_on(0x102)});  // blocks past the end, no blocks: the program ends
    EXPECT_TRUE(e.audio.voices.empty());
    // An equal state proves that the check on the blocks comes before the draw. A wasted draw
    // would change the random choices of later sounds.
    EXPECT_EQ(e.audio.rng, x);  // neither drew a number
}

TEST(SoundProgram, RandomDelayAndPitchDrawFromTheEngineGenerator) {
    // Unequal ranges show whether the sign of the draw selects the right one.
    SoundGrain g = voice(P);
    g.pitch_range_up = 12.0f;
    g.pitch_range_down = 5.0f;
    Engine e(library_of({{grain(26, 5), grain(27, operand(100)), g}}));
    std::uint32_t x = 0x12345678;
    for (int round = 0; round < 4; ++round) {
        e.audio.voices.clear();
        e.send({key_on(0x100)});
        // The delay grain runs first and so takes the first draw, giving 0 to 4 ticks. Swapping
        // these two lines would break the match.
        const std::int64_t delay = (xorshift(x) % 5) * 200;
        // The low 16 bits become a number from -1 to just under 1. A draw of 49152 gives 0.5,
        // which is 6 semitones up, a step of about 1.414. A draw of 16384 gives -0.5, which is 2.5
        // semitones down because the lower range is 5.
        const float h = (static_cast<float>(xorshift(x) % 65536) - 32768.0f) / 32768.0f * 100.0f / 100.0f;
        ASSERT_EQ(e.audio.voices.size(), 1u);
        EXPECT_EQ(e.audio.voices[0].start_delay, delay);
        EXPECT_NEAR(e.audio.voices[0].step, std::exp2((h < 0 ? 5.0 : 12.0) * h / 12.0), 1e-6);
    }
}

TEST(SoundProgram, RegistersAndTestsChooseTheGrainsThatRun) {
    // Mode 0 asks for less than k, mode 1 for equal and mode 2 for greater. A test that fails
    // skips just the one grain after it.
    const auto test = [](std::uint8_t reg, std::uint8_t mode, std::int8_t k) {
        return grain(34, operand(reg, mode, static_cast<std::uint8_t>(k)));
    };
    Engine e(library_of({
        // reg1 = 3, +1, -1, -2 -> 1: "= 1" runs P, "< 1" skips Q, R always.
        {grain(30, operand(1, 3)), grain(32, operand(1)), grain(33, operand(1)),
         grain(40, operand(1, static_cast<std::uint8_t>(-2))), test(1, 1, 1), voice(P), test(1, 0, 1), voice(Q),
         voice(R)},
        // Bit 7 of the register byte turns the register grains off.
        {grain(30, operand(0x81, 5)), grain(32, operand(0x81)), grain(40, operand(0x81, 4)), test(1, 1, 0), voice(P)},
        // A random register between 0 and 3 picks one of four voices; "> k" for mode 2.
        {grain(31, operand(0, 0, 3)), test(0, 1, 0), voice(P), test(0, 1, 1), voice(Q), test(0, 2, 1), voice(R)},
        // Low not below high: the register takes low.
        {grain(31, operand(2, 5, 5)), test(2, 1, 5), voice(P), grain(31, operand(2, 7, 1)), test(2, 1, 7), voice(Q)},
        // The event's parameter, for parameter 3 only.
        {test(0x80, 1, 3), voice(P), voice(R)},
    }));
    e.send({key_on(0x100)});
    EXPECT_EQ(e.samples(), (Samples{P.get(), R.get()}));
    e.audio.voices.clear();
    // The event before left register 1 at 1, while P plays here only if it is 0. So registers
    // begin again at zero, and the grains with bit 7 set wrote nothing.
    e.send({key_on(0x101)});
    EXPECT_EQ(e.samples(), (Samples{P.get()}));
    // Earlier programs may have moved the generator on, so the copy starts from its present state
    // and not from the seed.
    std::uint32_t x = e.audio.rng;
    for (int round = 0; round < 8; ++round) {
        e.audio.voices.clear();
        e.send({key_on(0x102)});
        // Both ends of the range 0 to 3 can come up, hence the modulus of 4. Values 2 and 3 both
        // pass the test for greater than 1 and give R.
        const std::uint32_t value = xorshift(x) % 4;
        const Samples expected = value == 0 ? Samples{P.get()} : value == 1 ? Samples{Q.get()} : Samples{R.get()};
        EXPECT_EQ(e.samples(), expected) << value;
    }
    e.audio.voices.clear();
    e.send({key_on(0x103)});
    EXPECT_EQ(e.samples(), (Samples{P.get(), Q.get()}));
    for (std::int32_t parameter : {2, 3, 4}) {
        e.audio.voices.clear();
        e.send({key_on(0x104, parameter)});
        // Parameter 3 passes the test and plays P and then R. The others skip P and leave R alone.
        EXPECT_EQ(e.samples().size(), parameter == 3 ? 2u : 1u) << parameter;
    }
}

TEST(SoundProgram, JumpsGoToTheLastLabelAndEndAtTheNinth) {
    // Grain 35 is a label and grain 36 jumps to it. Eight jumps are taken and the ninth ends the
    // program, so the body is heard nine times, at ticks 1 to 9.
    Engine e(library_of({{grain(35, 7), voice(P, 1), grain(36, 7)},
                         {voice(P), grain(36, 9), voice(Q)},
                         {grain(35, 3), voice(P), grain(35, 3), voice(Q), grain(21), grain(36, 3)}}));
    e.send({key_on(0x100)});
    std::vector<std::int64_t> expected;
    for (int k = 1; k <= 9; ++k) expected.push_back(200 * k);
    EXPECT_EQ(e.delays(), expected);
    e.audio.voices.clear();
    e.send({key_on(0x101)});  // no such label
    EXPECT_EQ(e.samples(), (Samples{P.get()}));
    e.audio.voices.clear();
    e.send({key_on(0x102)});  // P once, then Q for the first pass and eight jumps
    EXPECT_EQ(e.samples().size(), 10u);
    EXPECT_EQ(e.samples()[0], P.get());
}

TEST(SoundProgram, NestedSoundsCarryDelayAndGainFourLevelsDeep) {
    // The child grain adds one tick and halves the gain. Q adds its own tick and starts at 400
    // frames. R starts at 200, so the delay inside the child does not carry back to its parent.
    Engine e(library_of({{child(1, 0.5f, 1), voice(R)}, {voice(Q, 1)}}));
    e.send({key_on(0x100)});
    EXPECT_EQ(e.samples(), (Samples{Q.get(), R.get()}));
    EXPECT_EQ(e.delays(), (std::vector<std::int64_t>{400, 200}));
    EXPECT_FLOAT_EQ(e.audio.voices[0].gain, 0.5f);

    // Programs 0..4 chain through child grains; program k plays from its depth k.
    Engine deep(library_of({{child(1)}, {child(2)}, {child(3)}, {child(4)}, {voice(P)}, {child(0)}, {child(-1)}}));
    deep.send({key_on(0x100), key_on(0x101)});
    EXPECT_EQ(deep.audio.voices.size(), 2u);
    EXPECT_TRUE(deep.audio.program_playable(deep.audio.library.banks[kTestBank], 0, 0));
    // The last argument is the depth at which the program starts. From depth 0 the chain reaches
    // program 4 at depth 4, the deepest allowed, while from depth 1 it would need depth 5.
    EXPECT_FALSE(deep.audio.program_playable(deep.audio.library.banks[kTestBank], 0, 1));  // one level too deep
    deep.send({key_on(0x105), key_on(0x106)});  // a program that plays itself; a negative index
    EXPECT_EQ(deep.audio.voices.size(), 2u);
    const SoundStats stats = deep.audio.sound_stats();
    // Event 0x105 enters program 0 one level down, which makes that chain too deep. Index -1 names
    // no program. Both are refused before a voice starts.
    EXPECT_EQ(stats.program_not_played, (SoundCounts{{0x105, 1}, {0x106, 1}}));
    EXPECT_EQ(stats.played, 2u);
}

TEST(SoundProgram, UnknownGrainTypesMakeTheEventUnplayable) {
    // P stands before the unknown grain and still must not sound, since the whole program is
    // examined before it runs. The second program is refused because of the child it names.
    Engine e(library_of({{voice(P), grain(37)}, {child(0)}}));
    e.send({key_on(0x100), key_on(0x101), release_of(0x100)});
    EXPECT_TRUE(e.audio.voices.empty());
    const SoundStats stats = e.audio.sound_stats();
    EXPECT_EQ(stats.program_not_played, (SoundCounts{{0x100, 1}, {0x101, 1}}));  // the release counts nothing
    EXPECT_EQ(stats.played, 0u);
    EXPECT_EQ(e.audio.mapped_events, 0u);
}

TEST(SoundEvents, ReleasePartsFollowTheLastKeyOnEnd) {
    // Grain 43 ends the part that a key-on plays. A release starts after the last such grain, so
    // the second program goes from P to R and its middle Q is never heard.
    Engine e(library_of({{voice(P), grain(43), voice(Q)}, {voice(P), grain(43), voice(Q), grain(43), voice(R)},
                         {voice(P)}}));
    e.send({key_on(0x100)});
    EXPECT_EQ(e.samples(), (Samples{P.get()}));
    e.send({release_of(0x100)});  // stops P, plays Q
    EXPECT_EQ(e.samples(), (Samples{Q.get()}));
    e.send({key_on(0x101), release_of(0x101)});
    EXPECT_EQ(e.samples(), (Samples{Q.get(), R.get()}));
    e.send({key_on(0x102), release_of(0x102)});  // no release part: only stops
    EXPECT_EQ(e.samples(), (Samples{Q.get(), R.get()}));
    const SoundStats stats = e.audio.sound_stats();
    EXPECT_EQ(stats.played, 3u);
    EXPECT_EQ(stats.heard, (SoundCounts{{0x100, 1}, {0x101, 1}, {0x102, 1}}));
    // Three key-ons and two releases count. The release of 0x102 has no part to play, so it stops
    // the voice without being counted.
    EXPECT_EQ(e.audio.mapped_events, 5u);
}

TEST(SoundEvents, MissingBindingsAndBanks) {
    AudioLibrary lib = library_of({{voice(P)}});
    lib.bindings[0x200] = SoundBinding{99, 0, 1.0f, false, ""};          // no such bank
    lib.bindings[0x201] = SoundBinding{kTestBank, 5, 1.0f, false, ""};  // no such program
    Engine e(std::move(lib));
    e.send({key_on(0x100)});
    // This voice belongs to an event that has no binding. A release stops voices by event id, so
    // it works without one.
    AudioVoice stray;
    stray.sample = P;
    stray.event_id = 0x999;
    e.audio.voices.push_back(stray);
    e.send({key_on(0x999), release_of(0x999), key_on(0x200), key_on(0x201), key_on(0x999)});
    EXPECT_EQ(e.samples(), (Samples{P.get()}));  // the release stopped the stray voice
    const SoundStats stats = e.audio.sound_stats();
    // The two key-ons of 0x999 are counted and its release is not. Bindings that name an absent
    // bank or program are left out of this list and of the next one.
    EXPECT_EQ(stats.not_in_the_banks, (SoundCounts{{0x999, 2}}));
    EXPECT_TRUE(stats.program_not_played.empty());
    EXPECT_EQ(stats.played, 1u);
}

TEST(SoundEvents, ALoopingBindingRestartsAndTheVoiceListIsCapped) {
    Engine e(library_of({{voice(P), voice(Q)}}, true));
    e.send({key_on(0x100), key_on(0x100)});
    // Two key-ons would leave four voices if they piled up. A looping binding drops its earlier
    // voices first, so two remain.
    EXPECT_EQ(e.samples(), (Samples{P.get(), Q.get()}));
    EXPECT_TRUE(e.audio.voices[0].loop);

    // 16 passes of four voices: the 64 newest remain, oldest first.
    Engine cap(library_of({{grain(21), voice(P, 1), voice(Q), voice(R), voice(P), grain(22)}, {voice(R, 7)}}));
    cap.send({key_on(0x100), key_on(0x101)});
    // The loop makes 64 voices and the second event makes one more, so the oldest is dropped. Its
    // successor Q is now at the front.
    ASSERT_EQ(cap.audio.voices.size(), kMaxVoices);
    EXPECT_EQ(cap.audio.voices.back().start_delay, 1400);
    EXPECT_EQ(cap.audio.voices.front().sample.get(), Q.get());  // the first P went
}

TEST(SoundEvents, AnEventStopsAtItsGrainBudget) {
    // Each level loops 16 times over two children of the next: 32^4 paths.
    std::vector<std::vector<SoundGrain>> programs;
    // Following all the paths would start about a million voices. The budget cuts the event short,
    // but it still counts as played next to being counted as over budget.
    for (int k = 0; k < 4; ++k) programs.push_back({grain(21), child(k + 1), child(k + 1), grain(22)});
    programs.push_back({voice(P)});
    Engine e(library_of(programs));
    e.send({key_on(0x100), key_on(0x104)});
    const SoundStats stats = e.audio.sound_stats();
    EXPECT_EQ(stats.over_grain_budget, (SoundCounts{{0x100, 1}}));
    EXPECT_EQ(stats.played, 2u);
    EXPECT_EQ(e.audio.voices.size(), kMaxVoices);
    // The budget belongs to one event, so running out in the first does not silence the second.
    EXPECT_EQ(e.audio.voices.back().sample.get(), P.get());  // the next event played in full
}

TEST(SoundEvents, PlayabilityOfWideNestingIsCheckedOnce) {
    // 200 children per level, four levels: 1.6e9 paths to a voice.
    std::vector<std::vector<SoundGrain>> programs(5);
    // Visiting the paths one by one would take far too long for a test. The check has to reuse its
    // answer for a program it has already seen.
    for (int k = 0; k < 4; ++k) programs[k].assign(200, child(k + 1));
    programs[4] = {voice(P)};
    Engine e(library_of(programs));
    EXPECT_TRUE(e.audio.program_playable(e.audio.library.banks[kTestBank], 0, 0));
    // One unknown grain at the bottom must make the top program unplayable, so the reused answer
    // has to carry refusals as well.
    programs[4].push_back(grain(99));
    Engine bad(library_of(programs));
    EXPECT_FALSE(bad.audio.program_playable(bad.audio.library.banks[kTestBank], 0, 0));
}

}  // namespace
