#pragma once
// A level's sounds: the Scream banks, the bindings of sound ids and the music.
#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <unordered_map>

#include "formats/archive_payload.h"
#include "formats/audio_sample.h"
#include "formats/iso_image.h"
#include "formats/sound_bank.h"

namespace pel {

inline constexpr std::uint32_t kSoundSignatureMagic = 0xAABBCCDD;
inline constexpr std::uint32_t kSoundRecordSize = 52;
inline constexpr std::uint32_t kMaxVagsEntries = 100000;
inline constexpr std::uint64_t kMaxStreamBytes = 64ull << 20;

struct SoundBinding {
    std::uint32_t bank = 0;   // key into AudioLibrary::banks
    std::uint32_t sound = 0;  // index into that bank's sounds
    float volume = 1.0f;
    bool loop = false;
    std::string name;  // the sound record's asset name
};

struct AudioLibrary {
    std::unordered_map<std::uint32_t, SoundBank> banks;
    std::unordered_map<std::uint32_t, SoundBinding> bindings;
    std::shared_ptr<qvx::AudioSample> music;  // null when none
    std::string music_name;

    AudioLibrary() = default;
    AudioLibrary(const AudioLibrary&) = default;
    AudioLibrary& operator=(const AudioLibrary&) = default;
    AudioLibrary(AudioLibrary&& other) noexcept { *this = std::move(other); }
    // Moves everything and leaves the source empty.
    AudioLibrary& operator=(AudioLibrary&& other) noexcept {
        if (this != &other) {
            banks = std::move(other.banks);
            bindings = std::move(other.bindings);
            music = std::move(other.music);
            music_name = std::move(other.music_name);
            other.banks.clear();
            other.bindings.clear();
            other.music.reset();
            other.music_name.clear();
        }
        return *this;
    }
};

// Banks from the BWD archives, bindings from the WADs and the level's music.
// With a source, every archive's payload comes from it; the banks are parsed with the switches.
bool load_retail_audio(const IsoImage& iso, const std::string& level_wad_path, AudioLibrary& out,
                       std::string* error = nullptr, const ArchiveSource* archives = nullptr,
                       const platform::DebugSwitches& debug = {});

inline constexpr const char* kVagsPath = "/VAGS.WAD";

// The stereo music `name` from "/VAGS.WAD" ("_L.VAG" and "_R.VAG" channels).
bool load_vags_music(const IsoImage& iso, const std::string& name, qvx::AudioSample& out,
                     std::string* error = nullptr);

// Stores the exception's message; returns false.
bool report_exception(std::string* error, const std::exception& e);

}  // namespace pel
