/*
 * Decodes a packed animation asset into clips of keyed bone tracks and timed events.
 * decode_anim_bank walks the clip table and checks each clip's event and track tables against the
 * asset before it sizes a vector or reads a row; unpack_key then expands the keys of each track.
 * Table offsets count from the start of the asset. The clips grow in a local bank that is moved to
 * the caller after the last check, so a failure leaves the caller's bank empty.
 */
#include "formats/anim_bank.h"

#include <cmath>

#include "formats/decode_error.h"
#include "formats/fixed_string.h"
#include "formats/pose_math.h"

namespace pel {
namespace {

constexpr std::uint32_t kHeaderWord = 12;
constexpr std::uint64_t kClipStride = 64;
constexpr std::uint64_t kEventStride = 32;
constexpr std::uint64_t kTrackStride = 16;
constexpr std::uint32_t kTrackMagic = 0xAAAAAAAAu;
constexpr std::uint32_t kMaxKeysPerTrack = 65536;
constexpr float kMaxSeconds = 3600.0f;

bool valid_seconds(float t) { return std::isfinite(t) && t >= 0.0f && t <= kMaxSeconds; }

// A table of count rows from offset: the offset may sit at the very end only
// when the table is empty.
bool table_fits(ByteSpan in, std::uint64_t offset, std::uint64_t count, std::uint64_t stride) {
    return offset <= in.size && in.has_range(offset, count, stride);
}

// Joins five bytes, the first one highest, into 40 bits and cuts them into four 10-bit fields from
// the top. A field of 0 gives -1, 1023 gives 1 and 512 about 0.001. No field gives exactly zero,
// so the quaternion has a length to divide by when it is normalized.
void unpack_rotation(const std::uint8_t* p, float q[4]) {
    std::uint64_t bits = 0;
    for (int i = 0; i < 5; ++i) bits = (bits << 8) | p[i];
    for (int i = 0; i < 4; ++i) {
        auto field = static_cast<std::uint32_t>((bits >> (30 - 10 * i)) & 0x3FF);
        q[i] = static_cast<float>(field) * 2.0f / 1023.0f - 1.0f;
    }
    normalize_quat(q);
}

// The stored channels follow the time in the order rotation, translation, scale, and `at` steps
// over each one present. A channel that is not stored keeps AnimKey's default. The sizes must
// agree with anim_key_size, which the caller uses for the range check and for the step between
// keys.
void unpack_key(ByteSpan in, std::uint64_t at, std::uint8_t channels, AnimKey& key) {
    // Time counts in steps of 1/256: 384 gives 1.5, and the largest value is just under 256.
    key.time = static_cast<float>(in.u16_at(at)) / 256.0f;
    at += 2;
    if (channels & kChannelRotation) {
        unpack_rotation(in.data + at, key.rotation);
        at += 5;
    }
    if (channels & kChannelTranslation) {
        for (int i = 0; i < 3; ++i) key.translation[i] = static_cast<float>(in.i16_at(at + 2 * i)) * 0.001f;
        at += 6;
    }
    if (channels & kChannelScale) {
        std::uint32_t word = in.u32_at(at);
        // Ten bits per axis, the first axis in bits 20 to 29, in steps of 1/64: 64 gives 1.0. The
        // top two bits are ignored.
        for (int i = 0; i < 3; ++i) key.scale[i] = static_cast<float>((word >> (20 - 10 * i)) & 0x3FF) / 64.0f;
    }
}

}  // namespace

// Rotation alone makes 7 bytes and all three channels 17, so keys are not aligned in the asset.
std::uint32_t anim_key_size(std::uint8_t channels) {
    return 2 + ((channels & kChannelRotation) ? 5 : 0) + ((channels & kChannelTranslation) ? 6 : 0) +
           ((channels & kChannelScale) ? 4 : 0);
}

bool decode_anim_bank(ByteSpan in, AnimBank& out, std::string* error) {
    out.clear();
    if (in.size < 12 || in.u32_at(0) != kHeaderWord) return decode_fail(error, "Unsupported animation header");
    const std::uint64_t clip_count = in.u8_at(8);
    if (clip_count == 0 || !in.has_range(12, clip_count, kClipStride))
        return decode_fail(error, "Invalid animation clip table");

    // Tracks may share key data, so the keys decoded in total are bounded by
    // the asset's size: one key per byte at most.
    const std::uint64_t key_budget = in.size;
    std::uint64_t keys_decoded = 0;

    AnimBank clips(clip_count);
    for (std::uint64_t c = 0; c < clip_count; ++c) {
        const std::uint64_t entry = 12 + c * kClipStride;
        AnimClip& clip = clips[c];
        clip.name = read_fixed_string(in, entry, 8);
        clip.duration = in.f32_at(entry + 40);
        if (!valid_seconds(clip.duration)) return decode_fail(error, "Invalid animation duration");

        const std::uint64_t event_table = in.u32_at(entry + 8);
        const std::uint64_t event_count = in.u8_at(entry + 53);
        if (!table_fits(in, event_table, event_count, kEventStride))
            return decode_fail(error, "Animation events exceed asset");
        clip.events.resize(event_count);
        for (std::uint64_t e = 0; e < event_count; ++e) {
            const std::uint64_t row = event_table + e * kEventStride;
            AnimEvent& event = clip.events[e];
            event.name = read_fixed_string(in, row, 8);
            event.time = in.f32_at(row + 8);
            if (!valid_seconds(event.time)) return decode_fail(error, "Invalid animation event time");
            event.sound = in.u32_at(row + 20);
        }

        const std::uint64_t track_table = in.u32_at(entry + 12);
        const std::uint64_t track_count = in.u8_at(entry + 47);
        if (!table_fits(in, track_table, track_count, kTrackStride))
            return decode_fail(error, "Animation tracks exceed asset");
        clip.tracks.resize(track_count);
        for (std::uint64_t t = 0; t < track_count; ++t) {
            const std::uint64_t row = track_table + t * kTrackStride;
            AnimTrack& track = clip.tracks[t];
            track.bone = in.u8_at(row + 4);
            track.channels = in.u8_at(row + 5);
            if (in.u32_at(row) != kTrackMagic || track.channels == 0 || track.channels > 7)
                return decode_fail(error, "Unsupported animation track");
            const std::uint64_t key_count = in.u32_at(row + 8);
            const std::uint64_t key_data = in.u32_at(row + 12);
            const std::uint64_t key_size = anim_key_size(track.channels);
            // keys_decoded never passes key_budget, so the subtraction cannot wrap. With a budget
            // of 1000 and 900 keys decoded, a track of 101 keys is refused before its vector is
            // sized.
            if (key_count == 0 || key_count > kMaxKeysPerTrack || !in.has_range(key_data, key_count, key_size) ||
                key_count > key_budget - keys_decoded)
                return decode_fail(error, "Animation keys exceed asset");
            keys_decoded += key_count;
            track.keys.resize(key_count);
            for (std::uint64_t k = 0; k < key_count; ++k) {
                AnimKey& key = track.keys[k];
                unpack_key(in, key_data + k * key_size, track.channels, key);
                if (k > 0 && key.time < track.keys[k - 1].time) return decode_fail(error, "Unordered animation keys");
            }
        }
    }
    out = std::move(clips);
    return decode_ok(error);
}

}  // namespace pel
