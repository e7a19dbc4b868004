/*
 * Builds a level's sound library from the disc: banks from the BWD archives, then bindings of
 * sound ids from the WADs, then the music that the level names. Both archive loaders go from the
 * shared archives to the level's own, so a later entry with the same id replaces an earlier one.
 * An archive that is absent or unreadable is passed over, while bad contents throw through fail.
 * load_retail_audio turns the exceptions into a message and an empty library.
 */
#include "formats/audio_library.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "formats/decode_error.h"
#include "formats/media_chain.h"
#include "formats/name_hash.h"
#include "formats/text_number.h"
#include "formats/vag.h"
#include "formats/wad.h"

namespace pel {

namespace {

[[noreturn]] void fail(const std::string& message) { throw std::runtime_error(message); }

// "01" for "/WAD/01.WAD".
std::string level_stem(const std::string& path) {
    // A dot counts only after the last slash: "/a.b/C" gives "C", not an empty or reversed range.
    const std::size_t slash = path.rfind('/');
    const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
    std::size_t dot = path.rfind('.');
    if (dot == std::string::npos || dot < start) dot = path.size();
    return path.substr(start, dot - start);
}

// The payload is a view of either `owned` or memory that the source keeps, and data() hands out
// views of the same bytes. They must not be used after the bytes' owner is gone.
struct Archive {
    std::vector<std::uint8_t> owned;  // the payload when no source gave it
    ByteSpan payload;
    std::vector<MediaAsset> assets;

    ByteSpan data(const MediaAsset& a) const { return payload.slice(a.offset, a.size); }
};

// Assets of one archive may name the same bytes; without a bound a small archive
// could be parsed over and over. Assets that do not overlap always fit their payload.
class ParseBudget {
public:
    // Starts with the payload's size. In a payload of 1000 bytes, an asset of 600 leaves 400, and
    // a second of 500 then throws. The path is held by reference and must outlive the budget.
    ParseBudget(const Archive& archive, const std::string& path) : left_(archive.payload.size), path_(path) {}
    void take(std::uint64_t bytes) {
        if (bytes > left_) fail("Audio assets overlap in " + path_);
        left_ -= bytes;
    }

private:
    std::uint64_t left_;
    const std::string& path_;
};

// Reads, unpacks and lists a WAD-form archive; false when absent or unreadable.
// With a source the payload comes from it and is not unpacked here.
bool open_archive(const IsoImage& iso, const std::string& path, const ArchiveSource* source, Archive& out,
                  std::string* error) {
    if (!iso.find(path)) return false;
    WadHeader header;
    if (source) {
        std::string message;
        const ArchivePayload* payload = (*source)(path, &message);
        // A budget refusal must not look like a missing archive: returning false would make the
        // callers skip it and load a level with sounds missing.
        if (!payload && is_budget_refusal(message)) fail(message);
        if (!payload) return false;
        header = payload->header;
        out.payload = payload->span();
    } else {
        const std::vector<std::uint8_t> file = iso.read_file(path);
        if (file.empty()) return false;
        if (!read_wad_payload(ByteSpan{file.data(), file.size()}, header, out.owned, error)) return false;
        out.payload = ByteSpan{out.owned.data(), out.owned.size()};
    }
    return read_media_chain(out.payload, header.sections(), out.assets, error);
}

// For offsets taken from the asset's own data, which may point anywhere; a read outside the asset
// throws.
std::uint32_t checked_u32(ByteSpan in, std::uint64_t at) {
    if (!in.has_range(at, 4)) fail("Audio read exceeds asset");
    return in.u32_at(at);
}

// The music name of the level's first LevelMusic class with instances; empty when none.
std::string level_music_name(ByteSpan bog, const std::string& stem) {
    const std::uint64_t directory = checked_u32(bog, 44);
    const std::uint64_t classes = checked_u32(bog, 48);
    // The first test keeps the subtraction from wrapping. The product is taken in 64 bits, where a
    // 32-bit count times 68 cannot overflow. Once it passes, the loop may read its rows unchecked.
    if (directory > bog.size || classes * 68 > bog.size - directory) fail("Audio read exceeds asset");
    const std::uint32_t level_music = hash_name("LevelMusic");
    for (std::uint64_t i = 0; i < classes; ++i) {
        const std::uint64_t row = directory + 68 * i;
        if (bog.u32_at(row + 36) != level_music || bog.u32_at(row + 48) == 0) continue;
        const std::uint64_t instance = bog.u32_at(row + 12);
        const std::uint64_t props = checked_u32(bog, instance + 84);
        if (!bog.has_range(props, 20)) fail("Audio read exceeds asset");
        const std::uint32_t letter = bog.u8_at(props);
        std::int64_t number = bog.i32_at(props + 16);
        // A negative number means the level's own: with stem "01" and letter 0 the name is "01A".
        // A number of 3 with letter 1 gives "03B".
        if (number < 0) number = text_stoi(stem);
        // These limits keep the name to two digits and a letter from A to Z, which with the
        // terminator fits the buffer.
        if (number < 0 || number > 99 || letter > 25) fail("Unsupported LevelMusic name");
        char name[8];
        std::snprintf(name, sizeof name, "%02d%c", static_cast<int>(number), static_cast<char>('A' + letter));
        return name;
    }
    return {};
}

void load_banks(const IsoImage& iso, const std::string& stem, const ArchiveSource* source, AudioLibrary& lib,
                std::string* error, const platform::DebugSwitches& debug) {
    const std::string paths[] = {"/GLOBAL.BWD", "/TR.BWD", "/SP.BWD", "/SND/" + stem + ".BWD"};
    for (const std::string& path : paths) {
        Archive archive;
        if (!open_archive(iso, path, source, archive, error)) continue;
        ParseBudget budget(archive, path);
        for (const MediaAsset& asset : archive.assets) {
            if (asset.size == 0 || !asset.name.ends_with(".bnk")) continue;
            budget.take(asset.size);
            SoundBank bank;
            bank.id = asset.id;
            bank.name = asset.name;
            std::string message;
            // Unlike an unreadable archive, a bank that does not parse fails the whole load, with
            // the archive and asset named in the message.
            if (!parse_scream_bank(archive.data(asset), bank, &message, debug))
                fail(path + " / " + asset.name + ": " + message);
            lib.banks[asset.id] = std::move(bank);
        }
    }
}

// Works through each archive twice. The first pass creates a binding for each id in the signature
// tables; the second fills in name, volume and loop from the sound records. A record may come
// before its table in the archive, so one pass could miss it.
void load_bindings(const IsoImage& iso, const std::string& level_path, const std::string& stem,
                   const ArchiveSource* source, AudioLibrary& lib, std::string* error) {
    const std::string paths[] = {"/GLOBAL.WAD", "/TR.WAD", "/SP.WAD", level_path};
    for (const std::string& path : paths) {
        Archive archive;
        if (!open_archive(iso, path, source, archive, error)) continue;
        ParseBudget budget(archive, path);
        for (const MediaAsset& asset : archive.assets) {
            const ByteSpan data = archive.data(asset);
            if (data.size >= 8 && data.u32_at(0) == kSoundSignatureMagic) {
                const std::uint64_t n = data.u32_at(4);
                // Dividing the space left, instead of multiplying n, keeps the test exact for any
                // count.
                if (n > (data.size - 8) / 4) fail("Sound signature table exceeds asset" + in_archive(path));
                budget.take(8 + 4 * n);
                for (std::uint64_t k = 0; k < n; ++k) {
                    SoundBinding binding;
                    // A signature table belongs to the bank whose id is one higher, and a word's
                    // position is the sound's index there. A table with id 41 and three words
                    // binds them to sounds 0, 1 and 2 of bank 42.
                    binding.bank = asset.id + 1;
                    binding.sound = static_cast<std::uint32_t>(k);
                    // A fresh binding replaces one from an earlier archive whole, including the
                    // name, volume and loop that its record had set.
                    lib.bindings[data.u32_at(8 + 4 * k)] = std::move(binding);
                }
            } else if (path == level_path && data.size >= 128 && std::memcmp(data.data, "BOG ", 4) == 0) {
                budget.take(data.size);
                std::string name;
                try {
                    name = level_music_name(data, stem);
                } catch (const std::exception& e) {
                    // Thrown again with the archive's name added, since level_music_name does not
                    // know which archive it reads.
                    fail(e.what() + in_archive(path));
                }
                if (!name.empty()) lib.music_name = std::move(name);
            }
        }
        for (const MediaAsset& asset : archive.assets) {
            if (asset.size != kSoundRecordSize) continue;
            // A record's asset id is the sound id it describes. Assets that merely have a record's
            // size are skipped unless their id is bound.
            auto it = lib.bindings.find(asset.id);
            if (it == lib.bindings.end()) continue;
            const ByteSpan record = archive.data(asset);
            SoundBinding& binding = it->second;
            binding.name = asset.name;
            const float volume = record.f32_at(24);
            if (!std::isfinite(volume)) fail("Nonfinite audio value" + in_archive(path));
            binding.volume = volume < 0.0f ? 0.0f : (volume > 1.0f ? 1.0f : volume);
            binding.loop = record.u32_at(20) != 0;
            // The record repeats the sound's index. A difference means that record and table do
            // not belong together, and the load fails.
            if (record.u32_at(48) != binding.sound) fail("GDE sound index/signature mismatch" + in_archive(path));
        }
    }
}

}  // namespace

// Returns false in every case, so that a catch block can report and return in one statement.
bool report_exception(std::string* error, const std::exception& e) {
    if (error) *error = e.what();
    return false;
}

bool load_retail_audio(const IsoImage& iso, const std::string& level_wad_path, AudioLibrary& out, std::string* error,
                       const ArchiveSource* archives, const platform::DebugSwitches& debug) {
    out = AudioLibrary{};
    try {
        const std::string stem = level_stem(level_wad_path);
        load_banks(iso, stem, archives, out, error, debug);
        load_bindings(iso, level_wad_path, stem, archives, out, error);
        // A level without a music name is no error: `music` stays null and the load succeeds. When
        // a name is given, failing to load it empties the whole library.
        if (!out.music_name.empty()) {
            out.music = std::make_shared<qvx::AudioSample>();
            if (!load_vags_music(iso, out.music_name, *out.music, error)) {
                out = AudioLibrary{};
                return false;
            }
        }
    } catch (const std::exception& e) {
        out = AudioLibrary{};
        return report_exception(error, e);
    }
    return decode_ok(error);
}

// Reads only the parts of the archive it needs: the entry count, the directory, then one stream
// per channel. A directory row is 12 bytes: name hash, size, offset. Failures return false with a
// message, and `out`, reset at the start, is filled only after both channels have been decoded and
// compared.
bool load_vags_music(const IsoImage& iso, const std::string& name, qvx::AudioSample& out, std::string* error) {
    out = qvx::AudioSample{};
    const IsoEntry* entry = iso.find(kVagsPath);
    if (!entry) {
        if (error) *error = std::string("Missing streamed audio archive: ") + kVagsPath;
        return false;
    }
    if (!iso.check_entry(*entry, error)) return false;
    const std::string in_vags = in_archive(kVagsPath);  // what follows a message about its contents
    const std::vector<std::uint8_t> head = iso.read_range(*entry, 0, 4);
    if (head.size() < 4) return decode_fail(error, "Audio read exceeds asset" + in_vags);
    const std::uint64_t count = ByteSpan{head.data(), head.size()}.u32_at(0);
    // The cap on the count also keeps 12 * count, at most 1,200,000, within the 32-bit length
    // passed to read_range.
    if (count > kMaxVagsEntries || 4 + 12 * count > entry->size)
        return decode_fail(error, "Invalid VAGS directory" + in_vags);
    const std::vector<std::uint8_t> dir_bytes = iso.read_range(*entry, 4, static_cast<std::uint32_t>(12 * count));
    if (dir_bytes.size() != 12 * count) return decode_fail(error, "Audio read exceeds asset" + in_vags);
    const ByteSpan dir{dir_bytes.data(), dir_bytes.size()};

    qvx::AudioSample channels[2];
    const char* suffixes[2] = {"_L.VAG", "_R.VAG"};
    for (int c = 0; c < 2; ++c) {
        // Names are stored only as hashes, so music "03B" is looked up by the hashes of
        // "03B_L.VAG" and "03B_R.VAG".
        const std::uint32_t key = hash_name(name + suffixes[c]);
        std::uint64_t k = 0;
        while (k < count && dir.u32_at(12 * k) != key) ++k;
        if (k == count) return decode_fail(error, "Missing music channel: " + name + in_vags);
        const std::uint64_t size = dir.u32_at(12 * k + 4), offset = dir.u32_at(12 * k + 8);
        // Size and offset are 32-bit words held in 64 bits, so their sum cannot wrap and the casts
        // below lose nothing.
        if (size > kMaxStreamBytes || offset + size > entry->size)
            return decode_fail(error, "Stream exceeds archive" + in_vags);
        const std::vector<std::uint8_t> vag =
            iso.read_range(*entry, static_cast<std::uint32_t>(offset), static_cast<std::uint32_t>(size));
        if (vag.size() != size) return decode_fail(error, "Audio read exceeds asset" + in_vags);
        if (!read_vag(ByteSpan{vag.data(), vag.size()}, channels[c], error)) {
            if (error) *error += in_vags;
            return false;
        }
    }
    const qvx::AudioSample& left = channels[0];
    const qvx::AudioSample& right = channels[1];
    // Interleaving reads both channels with one index, so their lengths must be equal, and one
    // rate has to serve both.
    if (left.rate != right.rate || left.samples.size() != right.samples.size())
        return decode_fail(error, "Stereo music channel mismatch" + in_vags);

    const std::size_t frames = left.samples.size();
    std::vector<std::int16_t> interleaved(2 * frames);
    for (std::size_t i = 0; i < frames; ++i) {
        interleaved[2 * i] = left.samples[i];
        interleaved[2 * i + 1] = right.samples[i];
    }
    out.rate = left.rate;
    out.channels = 2;
    out.samples = std::move(interleaved);
    // Loop points count frames, not single samples, so they carry over from the left channel
    // unchanged. A start at or past the end becomes 0, and the loop always runs to the last frame.
    out.loop_start = left.loop_start < frames ? left.loop_start : 0;
    out.loop_end = frames;
    return decode_ok(error);
}

}  // namespace pel
