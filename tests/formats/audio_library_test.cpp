/*
 * Builds small disc images, writes each to a temporary file and runs the audio loader on it,
 * checking what loads and the exact error text. Helpers make banks, BOG sections, music channels
 * and archives with overlapping assets; build_retail joins such pieces into a complete disc. Disc
 * collects files by path until open() writes the image, and adding a path again replaces its data,
 * which is how failure cases damage one archive of a working disc. The expected values depend on
 * the ids, signatures and table order in build_retail, so a change there reaches several tests.
 */
#include "formats/audio_library.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>

#include "authoring/byte_writer.h"
#include "authoring/demo_audio.h"
#include "authoring/iso_writer.h"
#include "authoring/level_wad_writer.h"
#include "authoring/ps_adpcm_encoder.h"
#include "authoring/sound_bank_writer.h"
#include "authoring/sound_records_writer.h"
#include "authoring/vag_writer.h"
#include "authoring/vags_wad_writer.h"
#include "authoring/wad_writer.h"
#include "formats/name_hash.h"

namespace pel {
namespace {

using authoring::LevelAsset;
using Bytes = std::vector<std::uint8_t>;

// In build_retail A is bound by the global WAD, C by the level WAD and B by both, so one load
// shows merging as well as replacement.
constexpr std::uint32_t kSigA = 0x11111111, kSigB = 0x22222222, kSigC = 0x33333333;

// A bank of `sounds` sounds, each one tone over one shared piece of data.
Bytes bank_entry(std::size_t sounds) {
    authoring::BankSpec def;
    // 28 samples fill exactly one PS-ADPCM block. The data is added once and shared by the grains,
    // so banks of different sizes differ in their sounds and not in their samples.
    const auto data = authoring::add_bank_sample(def, authoring::encode_ps_adpcm(std::vector<std::int16_t>(28, 100)));
    for (std::size_t i = 0; i < sounds; ++i) {
        authoring::GrainSpec g;
        g.tone = data;
        def.sounds.push_back({127, {g}});
    }
    return authoring::write_scream_bank(def).bytes;
}

// A BOG section with a "Crate" class and a "LevelMusic" class of one instance each.
Bytes level_music_bog(std::uint8_t letter, std::int32_t number, const char* music_class = "LevelMusic") {
    // The offsets are fixed in advance: header to 128, two 68-byte class rows to 264, two 96-byte
    // instances to 456, then two 32-byte property blocks, 520 bytes in all. The pointers hold only
    // while the blocks are appended in this order and at these sizes.
    authoring::ByteWriter w;
    w.raw("BOG ", 4);
    w.pad_to(128);
    const std::uint32_t directory = 128, instances = directory + 2 * 68;
    w.put_u32(44, directory);
    w.put_u32(48, 2);
    const char* classes[2] = {"Crate", music_class};
    for (int i = 0; i < 2; ++i) {
        const std::size_t row = w.size();
        w.zeros(68);
        w.put_u32(row + 12, instances + 96 * i);
        w.put_u32(row + 36, hash_name(classes[i]));
        w.put_u32(row + 48, 1);
    }
    const std::uint32_t props = instances + 2 * 96;
    for (int i = 0; i < 2; ++i) {
        const std::size_t inst = w.size();
        w.zeros(96);
        w.put_u32(inst + 84, props + 32 * i);
    }
    for (int i = 0; i < 2; ++i) {
        const std::size_t p = w.size();
        w.zeros(32);
        // The Crate block gets 7 and 55 as decoys: a reader that took the wrong class's properties
        // would arrive at another music name.
        w.bytes[p] = i == 1 ? letter : 7;
        w.put_u32(p + 16, static_cast<std::uint32_t>(i == 1 ? number : 55));
    }
    return std::move(w.bytes);
}

// One channel of music: `frames` samples with a loop start at `loop_start`.
Bytes music_vag(std::size_t frames, std::uint32_t rate, std::int16_t level, std::uint64_t loop_start = 0) {
    std::vector<std::int16_t> pcm(frames);
    for (std::size_t i = 0; i < frames; ++i) pcm[i] = static_cast<std::int16_t>(level + static_cast<int>(i % 7));
    authoring::PsAdpcmEncodeOptions o;
    // A loop_start of 0 doubles as "no loop", so a loop from the very first sample can't be
    // requested here. The 280 used by music_files is 10 whole blocks of 28 samples.
    o.loop = loop_start > 0;
    o.loop_start = loop_start;
    return authoring::write_vag(authoring::encode_ps_adpcm(pcm, o), rate);
}

std::vector<authoring::VagsFile> music_files(const std::string& name, std::size_t frames = 1008) {
    // Only the left channel carries a loop, yet the stereo result is expected to loop at 280. The
    // opposite levels make swapped channels visible, and 1008 frames are 36 full blocks.
    return {{name + "_L.VAG", music_vag(frames, 44100, 1000, 280)}, {name + "_R.VAG", music_vag(frames, 44100, -1000)}};
}

// An archive whose first asset's size is stretched over every asset after it.
Bytes overlapping_wad(const std::vector<LevelAsset>& assets) {
    authoring::LevelSections sections;
    sections[0] = assets;
    authoring::LevelPayload p = authoring::write_level_payload(sections);
    const std::uint32_t first = p.offsets[0][0];
    authoring::ByteWriter w{std::move(p.bytes)};
    const auto size = static_cast<std::uint32_t>(w.size() - first);
    // The size word lies 104 bytes into the 192 that precede the asset's data. Later assets stay
    // where they are, so their bytes now belong to the first asset's range as well.
    w.put_u32(first - 192 + 104, size);
    // The count at byte 4 has to follow the new size: 8 bytes of header, then 4 for each
    // signature, so a size of 408 would give 100.
    if (w.bytes[first] == 0xDD) w.put_u32(first + 4, (size - 8) / 4);  // a signature table reads it all
    return authoring::write_wad(p.words, w.bytes, "overlap");
}

// Owns the temporary image behind iso. Files are only collected until open() runs, so later
// additions don't reach the image.
struct Disc {
    std::vector<authoring::IsoFile> files;
    IsoImage iso;
    std::filesystem::path path;

    void add(const std::string& p, Bytes data) {
        // A path is held once: a second add swaps the data and keeps the position. The failure
        // patches rely on this to replace what build_retail added.
        for (auto& f : files)
            if (f.path == p) {
                f.data = std::move(data);
                return;
            }
        files.push_back({p, std::move(data)});
    }
    const IsoImage& open() {
        path = std::filesystem::temp_directory_path() /
               ("pel_audio_" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()) + ".iso");
        const Bytes image = authoring::write_iso(files, "AUDIO_TEST");
        // The stream is a temporary that dies at the end of this statement, which flushes and
        // closes the file before iso.open reads it.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
        std::string err;
        // EXPECT and not ASSERT, because GoogleTest's ASSERT macros return without a value and
        // this function returns a reference.
        EXPECT_TRUE(iso.open(path.string(), &err)) << err;
        return iso;
    }
    ~Disc() {
        // Closing comes first because Windows, for one, normally refuses to delete a file that is
        // still open. The path is empty if open() was not called.
        iso.close();
        if (!path.empty()) std::filesystem::remove(path);
    }
};

// Global and SP banks, a level bank, bindings in the global and level WADs,
// level 07's music "07C" (number -1 from the stem, letter 2). No TR archives.
void build_retail(Disc& d) {
    // Beside the real bank sit entries that must not become one: another extension, an upper-case
    // .BNK and a .bnk without data. The first test expects two banks from the whole disc, so these
    // have to be skipped without an error.
    d.add("/GLOBAL.BWD", authoring::write_media_wad({{0x10, "global.bnk", bank_entry(1)},
                                                      {0x11, "notes.txt", Bytes(40, 1)},
                                                      {0x12, "upper.BNK", Bytes(40, 1)},
                                                      {0x13, "empty.bnk", {}}},
                                                     "global"));
    // Shares id 0x10 with the global bank but holds two sounds instead of one, so both name and
    // count show which bank remained.
    d.add("/SP.BWD", authoring::write_media_wad({{0x10, "sp.bnk", bank_entry(2)}}, "sp"));
    d.add("/SND/07.BWD", authoring::write_media_wad({{0x20, "level.bnk", bank_entry(3)}}, "level"));
    // Table order sets the sound index, so A is 0 and B is 1 in bank 0x10.
    auto global = authoring::sound_binding_assets(0x10, "global sounds",
                                                  {{kSigA, "jump", 1.5f, true}, {kSigB, "land", -0.2f, false}});
    // This signature is in no table. The first test expects three bindings in all, so the record
    // must neither add one nor fail on its index 9.
    global.push_back({0x44444444, "not bound", authoring::write_sound_record(9, 0.5f, true)});
    d.add("/GLOBAL.WAD", authoring::write_media_wad(global, "global"));
    // The table asset comes first and the records follow in order, which puts B's record at
    // position 1. The table still lists B as sound 0 and C as sound 1.
    auto level = authoring::sound_binding_assets(0x20, "level sounds", {{kSigB, "", 1.0f, false}, {kSigC, "hum", 0.25f, true}});
    level.erase(level.begin() + 1);  // B's binding here has no record
    level.push_back({0x99, "level.bog", level_music_bog(2, -1)});
    d.add("/WAD/07.WAD", authoring::write_media_wad(level, "level 7"));
    d.add("/VAGS.WAD", authoring::write_vags_wad(music_files("07C")));
}

TEST(AudioLibrary, LoadsBanksBindingsAndMusicWithLaterArchivesWinning) {
    Disc d;
    build_retail(d);
    AudioLibrary lib;
    // Both stale strings must be gone after a successful load: the name is replaced and the error
    // cleared.
    lib.music_name = "stale";
    std::string err = "stale";
    ASSERT_TRUE(load_retail_audio(d.open(), "/WAD/07.WAD", lib, &err)) << err;
    EXPECT_EQ(err, "");

    ASSERT_EQ(lib.banks.size(), 2u);
    EXPECT_EQ(lib.banks.at(0x10).name, "sp.bnk");  // SP.BWD replaces the global bank of the same id
    EXPECT_EQ(lib.banks.at(0x10).sounds.size(), 2u);
    EXPECT_EQ(lib.banks.at(0x20).id, 0x20u);
    EXPECT_EQ(lib.banks.at(0x20).sounds.size(), 3u);

    ASSERT_EQ(lib.bindings.size(), 3u);
    const SoundBinding& a = lib.bindings.at(kSigA);
    EXPECT_EQ(a.bank, 0x10u);
    EXPECT_EQ(a.sound, 0u);
    EXPECT_FLOAT_EQ(a.volume, 1.0f);  // 1.5 clamped
    EXPECT_TRUE(a.loop);
    EXPECT_EQ(a.name, "jump");
    const SoundBinding& b = lib.bindings.at(kSigB);  // rebound by the level WAD, without a record there
    EXPECT_EQ(b.bank, 0x20u);
    EXPECT_EQ(b.sound, 0u);
    // Without a record the binding falls back to full volume and an empty name. Nothing of the
    // global "land" binding may show through.
    EXPECT_FLOAT_EQ(b.volume, 1.0f);
    EXPECT_EQ(b.name, "");
    const SoundBinding& c = lib.bindings.at(kSigC);
    // C keeps index 1 although B's record was erased, because the index comes from the table and
    // not from the records present.
    EXPECT_EQ(c.sound, 1u);
    EXPECT_FLOAT_EQ(c.volume, 0.25f);
    EXPECT_TRUE(c.loop);

    EXPECT_EQ(lib.music_name, "07C");
    ASSERT_TRUE(lib.music);
    const qvx::AudioSample& m = *lib.music;
    EXPECT_EQ(m.rate, 44100u);
    EXPECT_EQ(m.channels, 2u);
    // Samples are interleaved, 1008 frames times two channels, while the loop points below count
    // frames.
    ASSERT_EQ(m.samples.size(), 2016u);
    EXPECT_EQ(m.loop_start, 280u);
    EXPECT_EQ(m.loop_end, 1008u);
    // 97 is no multiple of 7, so neighbouring probes meet the sawtooth at different heights. The
    // margin of 64 allows for ADPCM loss and is far below the 2000 between the channels.
    for (std::size_t i = 0; i < 1008; i += 97) {  // left first, frame by frame
        EXPECT_NEAR(m.samples[2 * i], 1000 + static_cast<int>(i % 7), 64) << i;
        EXPECT_NEAR(m.samples[2 * i + 1], -1000 + static_cast<int>(i % 7), 64) << i;
    }

    AudioLibrary moved;
    // A moved-from standard string is only promised to be valid, with unspecified content. The
    // check below asks for more: the source must be an empty library.
    moved = std::move(lib);
    EXPECT_EQ(moved.banks.size(), 2u);
    EXPECT_TRUE(lib.banks.empty() && lib.bindings.empty() && !lib.music && lib.music_name.empty());
}

TEST(AudioLibrary, MusicNames) {
    struct Case {
        const char* wad;
        std::int32_t number;
        std::uint8_t letter;
        const char* name;   // expected music name; empty: no music
        const char* error;  // null: loads
    };
    // A name is two digits and a letter: letter 2 gives C, 25 gives Z and 26 is refused. A number
    // of -1 takes the leading digits of the WAD's stem, so 3X becomes 03A. 100 and 123 don't fit
    // two digits and fail, and a stem that can't be converted reports the stoi failure.
    const std::vector<Case> cases = {
        {"/WAD/07.WAD", -1, 2, "07C", nullptr},
        {"/WAD/07.WAD", 1, 0, "01A", nullptr},
        {"/WAD/07.WAD", 99, 25, "99Z", nullptr},
        {"/WAD/3X.WAD", -1, 0, "03A", nullptr},  // leading digits of the stem
        {"/WAD/07.WAD", 100, 0, "", "Unsupported LevelMusic name (in /WAD/07.WAD)"},
        {"/WAD/07.WAD", 5, 26, "", "Unsupported LevelMusic name (in /WAD/07.WAD)"},
        {"/WAD/123.WAD", -1, 0, "", "Unsupported LevelMusic name (in /WAD/123.WAD)"},
        {"/WAD/XY.WAD", -1, 0, "", "invalid stoi argument (in /WAD/XY.WAD)"},
        {"/WAD/99999999999.WAD", -1, 0, "", "stoi argument out of range (in /WAD/99999999999.WAD)"},
    };
    for (const auto& c : cases) {
        Disc d;
        d.add(c.wad, authoring::write_media_wad({{1, "level.bog", level_music_bog(c.letter, c.number)}}, "level"));
        std::vector<authoring::VagsFile> vags;
        // All four names are on every disc, so mixing up two of them shows as a wrong music_name
        // and not as a missing channel. 56 frames are two blocks per channel, hence the 112
        // samples expected below.
        for (const char* n : {"07C", "01A", "99Z", "03A"})
            for (auto& f : music_files(n, 56)) vags.push_back(std::move(f));
        d.add("/VAGS.WAD", authoring::write_vags_wad(vags));
        AudioLibrary lib;
        std::string err;
        const bool ok = load_retail_audio(d.open(), c.wad, lib, &err);
        EXPECT_EQ(ok, c.error == nullptr) << c.wad << " " << c.number;
        if (c.error) {
            EXPECT_EQ(err, c.error) << c.wad << " " << c.number;
            EXPECT_TRUE(lib.music_name.empty());
        } else {
            EXPECT_EQ(lib.music_name, c.name);
            ASSERT_TRUE(lib.music);
            EXPECT_EQ(lib.music->samples.size(), 112u);
        }
    }

    // No LevelMusic placement: no music, and no need for "/VAGS.WAD".
    Disc d;
    // One changed letter gives another class hash, so nothing matches LevelMusic. The disc has no
    // "/VAGS.WAD", so trying to load music would make the call fail.
    d.add("/WAD/07.WAD", authoring::write_media_wad({{1, "level.bog", level_music_bog(0, 1, "LevelMusix")}}, "level"));
    AudioLibrary lib;
    std::string err;
    EXPECT_TRUE(load_retail_audio(d.open(), "/WAD/07.WAD", lib, &err)) << err;
    EXPECT_TRUE(lib.music_name.empty());
    EXPECT_FALSE(lib.music);
}

TEST(AudioLibrary, LoadFailures) {
    struct Case {
        const char* what;
        std::function<void(Disc&)> patch;
        const char* error;  // null: still loads
    };
    // Replaces the level WAD of build_retail and puts the asset under test last, after a valid
    // binding for C and a valid BOG.
    auto level_wad_with = [](Disc& d, LevelAsset extra) {
        auto level = authoring::sound_binding_assets(0x20, "level sounds", {{kSigC, "hum", 0.25f, true}});
        level.push_back({0x99, "level.bog", level_music_bog(2, -1)});
        level.push_back(std::move(extra));
        d.add("/WAD/07.WAD", authoring::write_media_wad(level, "level 7"));
    };
    // The table above lists C at index 0. A record with index 0 agrees with it and can fail only
    // by its volume, while index 1 contradicts it.
    auto record = [](std::uint32_t index, float volume) { return LevelAsset{kSigC, "hum", authoring::write_sound_record(index, volume, false)}; };
    const std::vector<Case> cases = {
        {"a bank that does not parse",
         [](Disc& d) { d.add("/SND/07.BWD", authoring::write_media_wad({{0x20, "level.bnk", bank_entry(1)}, {0x21, "bad.bnk", Bytes(32, 0)}}, "l")); },
         "/SND/07.BWD / bad.bnk: Unsupported Scream bank container"},
        {"a signature table past its asset",
         [&](Disc& d) {
             // Two signatures take 8 + 2 * 4 = 16 bytes. Raising the count at byte 4 to 3 asks for
             // 20.
             Bytes t = authoring::write_sound_signature_table({1, 2});
             t[4] = 3;
             level_wad_with(d, {0x50, "table", t});
         },
         "Sound signature table exceeds asset (in /WAD/07.WAD)"},
        {"a record of infinite volume",
         [&](Disc& d) { level_wad_with(d, record(0, std::numeric_limits<float>::infinity())); }, "Nonfinite audio value (in /WAD/07.WAD)"},
        {"a record of NaN volume",
         [&](Disc& d) { level_wad_with(d, record(0, std::nanf(""))); }, "Nonfinite audio value (in /WAD/07.WAD)"},
        {"a record of another index", [&](Disc& d) { level_wad_with(d, record(1, 0.5f)); }, "GDE sound index/signature mismatch (in /WAD/07.WAD)"},
        {"a class directory past the section",
         [&](Disc& d) {
             // Byte 48 is the low byte of the class count. 200 rows of 68 bytes starting at 128
             // would end at 13,728, far past the section's 520 bytes.
             Bytes bog = level_music_bog(0, 1);
             bog[48] = 200;
             level_wad_with(d, {0x98, "bad.bog", bog});
         },
         "Audio read exceeds asset (in /WAD/07.WAD)"},
        {"properties past the section",
         [&](Disc& d) {
             // The patched byte, at 445, is the second of the LevelMusic instance's property
             // pointer. It turns 488 (0x1E8) into 28,904 (0x70E8), outside the section.
             Bytes bog = level_music_bog(0, 1);
             bog[128 + 2 * 68 + 96 + 84 + 1] = 0x70;
             level_wad_with(d, {0x98, "bad.bog", bog});
         },
         "Audio read exceeds asset (in /WAD/07.WAD)"},
        {"bank assets that share bytes",
         [](Disc& d) { d.add("/SND/07.BWD", overlapping_wad({{0x20, "level.bnk", bank_entry(40)}, {0x21, "more.bnk", bank_entry(40)}})); },
         "Audio assets overlap in /SND/07.BWD"},
        {"signature tables that share bytes",
         [](Disc& d) {
             // overlapping_wad also stretches the first table's count, so that table still fits
             // its asset and the expected message is the one about overlap.
             std::vector<std::uint32_t> sigs(100);
             for (std::uint32_t i = 0; i < sigs.size(); ++i) sigs[i] = 0x1000 + i;
             d.add("/GLOBAL.WAD", overlapping_wad({{0x10, "table", authoring::write_sound_signature_table({kSigA})},
                                                   {0x11, "more", authoring::write_sound_signature_table(sigs)}}));
         },
         "Audio assets overlap in /GLOBAL.WAD"},
        {"music that does not load", [](Disc& d) { d.add("/VAGS.WAD", Bytes(3, 0)); }, "Audio read exceeds asset (in /VAGS.WAD)"},
        {"an archive that does not unpack is skipped", [](Disc& d) { d.add("/TR.WAD", Bytes(300, 0xEE)); d.add("/TR.BWD", Bytes(10, 1)); }, nullptr},
    };
    for (const auto& c : cases) {
        Disc d;
        // A new disc for each case keeps one patch from reaching the next. The patch must run
        // before open(), which writes the image.
        build_retail(d);
        c.patch(d);
        AudioLibrary lib;
        std::string err;
        const bool ok = load_retail_audio(d.open(), "/WAD/07.WAD", lib, &err);
        EXPECT_EQ(ok, c.error == nullptr) << c.what;
        if (c.error) {
            EXPECT_EQ(err, c.error) << c.what;
            // Failure is all or nothing: banks and bindings from the undamaged archives must not
            // be left in the library.
            EXPECT_TRUE(lib.banks.empty() && lib.bindings.empty() && !lib.music && lib.music_name.empty()) << c.what;
        } else {
            EXPECT_EQ(lib.banks.size(), 2u) << c.what;
        }
    }
}

TEST(AudioLibrary, StreamedMusicFailures) {
    // Overwrites one row of the directory, which is a count word followed by 12-byte rows of key,
    // size and offset.
    auto dir_row = [](Bytes& v, std::size_t row, std::uint32_t key, std::uint32_t size, std::uint32_t offset) {
        authoring::ByteWriter w;
        w.bytes = v;
        w.put_u32(4 + 12 * row, key);
        w.put_u32(8 + 12 * row, size);
        w.put_u32(12 + 12 * row, offset);
        v = w.bytes;
    };
    // Row 0 gets this key together with the bad size or offset, so it is the first match when the
    // left channel is looked up.
    const std::uint32_t left = hash_name("01A_L.VAG");
    struct Case {
        const char* what;
        std::function<Bytes()> vags;  // null: no "/VAGS.WAD"
        const char* error;
    };
    // Bytes A1 86 01 make a count of 100,001, and two rows need 28 bytes where that file has 20.
    // The channel past the file starts 63 bytes before the end and claims 64, so it runs out by
    // one. For the length mismatch 980 frames, 35 blocks, meet 1008.
    const std::vector<Case> cases = {
        {"no archive", nullptr, "Missing streamed audio archive: /VAGS.WAD"},
        {"empty", [] { return Bytes(); }, "Disc image file is empty: /VAGS.WAD"},
        {"3 bytes", [] { return Bytes(3, 0); }, "Audio read exceeds asset (in /VAGS.WAD)"},
        {"100,001 entries", [] { Bytes v(4 + 12 * 4, 0); v[0] = 0xA1; v[1] = 0x86; v[2] = 0x01; return v; }, "Invalid VAGS directory (in /VAGS.WAD)"},
        {"directory past the file", [] { Bytes v(20, 0); v[0] = 2; return v; }, "Invalid VAGS directory (in /VAGS.WAD)"},
        {"no right channel",
         [] { return authoring::write_vags_wad({music_files("01A")[0]}); }, "Missing music channel: 01A (in /VAGS.WAD)"},
        {"a channel above 64 MiB",
         [&] { Bytes v = authoring::write_vags_wad(music_files("01A")); dir_row(v, 0, left, (64u << 20) + 1, 64); return v; },
         "Stream exceeds archive (in /VAGS.WAD)"},
        {"a channel past the file",
         [&] { Bytes v = authoring::write_vags_wad(music_files("01A")); dir_row(v, 0, left, 64, static_cast<std::uint32_t>(v.size()) - 63); return v; },
         "Stream exceeds archive (in /VAGS.WAD)"},
        {"a channel that is no VAG",
         [] { auto f = music_files("01A"); f[0].data[0] = 'X'; return authoring::write_vags_wad(f); }, "Unsupported VAG magic (in /VAGS.WAD)"},
        {"rates differ",
         [] { auto f = music_files("01A"); f[1].data = music_vag(1008, 48000, 0); return authoring::write_vags_wad(f); },
         "Stereo music channel mismatch (in /VAGS.WAD)"},
        {"lengths differ",
         [] { auto f = music_files("01A"); f[1].data = music_vag(980, 44100, 0); return authoring::write_vags_wad(f); },
         "Stereo music channel mismatch (in /VAGS.WAD)"},
    };
    for (const auto& c : cases) {
        Disc d;
        d.add("/OTHER.BIN", Bytes(4, 0));
        if (c.vags) d.add("/VAGS.WAD", c.vags());
        qvx::AudioSample s;
        // Finding 1 instead of 5 after the failure shows that the output is reset to an empty
        // sample and not left as it was.
        s.channels = 5;
        std::string err;
        EXPECT_FALSE(load_vags_music(d.open(), "01A", s, &err)) << c.what;
        EXPECT_EQ(err, c.error) << c.what;
        EXPECT_EQ(s.channels, 1u) << c.what;
        EXPECT_TRUE(s.samples.empty()) << c.what;
    }

    // The first entry of a key is the one read.
    Disc d;
    auto files = music_files("01A");
    // If this later entry were used, its 22,050 Hz would clash with the right channel's 44,100 and
    // the load would fail.
    files.push_back({"01A_L.VAG", music_vag(1008, 22050, 0)});
    d.add("/VAGS.WAD", authoring::write_vags_wad(files));
    qvx::AudioSample s;
    ASSERT_TRUE(load_vags_music(d.open(), "01A", s));
    EXPECT_EQ(s.rate, 44100u);
}

// The demo disc's audio with level 1's WAD as a later issue assembles it.
TEST(AudioLibrary, DemoDiscAudioLoads) {
    authoring::DemoDisc demo;
    authoring::add_demo_audio(demo);
    auto level = authoring::demo_level_sound_assets();
    level.push_back({0x99, "level.bog", level_music_bog(authoring::kDemoMusicLetter, authoring::kDemoMusicNumber)});
    Disc d;
    // The list is copied first so that the add below replaces level 1's WAD if the demo disc
    // already has one.
    d.files = demo.files;
    d.add("/WAD/01.WAD", authoring::write_media_wad(level, "level 1"));
    AudioLibrary lib;
    std::string err;
    ASSERT_TRUE(load_retail_audio(d.open(), "/WAD/01.WAD", lib, &err)) << err;
    EXPECT_EQ(lib.banks.size(), 2u);
    const SoundBinding& jump = lib.bindings.at(authoring::kDemoJumpSound);
    // Follows the whole chain from signature to binding to bank and sound. at() throws on a
    // missing link, which fails the test.
    const SoundProgram& program = lib.banks.at(jump.bank).sounds.at(jump.sound);
    ASSERT_FALSE(program.grains.empty());
    ASSERT_TRUE(program.grains[0].sample);
    EXPECT_EQ(program.grains[0].sample->rate, 44100u);
    EXPECT_GT(program.grains[0].sample->samples.size(), 4000u);
    const SoundBinding& ambience = lib.bindings.at(authoring::kDemoAmbienceSound);
    EXPECT_TRUE(ambience.loop);
    EXPECT_GT(lib.banks.at(ambience.bank).sounds.at(ambience.sound).grains[0].sample->loop_end, 0u);
    EXPECT_EQ(lib.music_name, "01A");
    ASSERT_TRUE(lib.music);
    EXPECT_EQ(lib.music->channels, 2u);
    // 88,200 frames are two seconds at 44,100 Hz. The end equals half the interleaved samples, so
    // the loop runs to the last frame.
    EXPECT_EQ(lib.music->loop_start, 88200u);
    EXPECT_EQ(lib.music->loop_end, lib.music->samples.size() / 2);
}

// The whole demo disc as pel_mkdisc writes it: level 1's BOG names its music.
TEST(AudioLibrary, WholeDemoDiscAudioLoads) {
    const authoring::DemoDisc demo = authoring::build_demo_disc();
    Disc d;
    // No archive is replaced here, so the BOG that names the music is the one the disc builder
    // made.
    d.files = demo.files;
    AudioLibrary lib;
    std::string err;
    ASSERT_TRUE(load_retail_audio(d.open(), "/WAD/01.WAD", lib, &err)) << err;
    EXPECT_EQ(lib.music_name, "01A");
    EXPECT_TRUE(lib.bindings.count(authoring::kDemoJumpSound));
    ASSERT_TRUE(lib.music);
}

}  // namespace
}  // namespace pel
