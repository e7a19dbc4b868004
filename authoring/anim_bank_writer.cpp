/*
 * Serialises animation clips into one buffer: a 12-byte header, a table of 64-byte clip entries,
 * then per clip its event rows, track rows and keys. Tables are reserved as zeros first and
 * patched by offset once the data behind them has a position. The pack functions turn floats into
 * the fixed-point fields of a key, and write_anim_bank calls them while it appends the keys.
 */
#include "authoring/anim_bank_writer.h"

#include <algorithm>
#include <cmath>

#include "authoring/byte_writer.h"

namespace pel::authoring {
namespace {

// Clamping comes before rounding, so a value out of range sticks at lo or hi instead of wrapping
// in the unsigned cast.
std::uint32_t quantise(float v, float scale, float lo, float hi) {
    return static_cast<std::uint32_t>(std::lround(std::clamp(v * scale, lo, hi)));
}

}  // namespace

// Maps -1..1 to 0..1023; 0 gives 511.5, which rounds to 512. q[0] lands in the top 10 of the 40
// bits, and the bytes go out highest first.
void pack_rotation(const float q[4], std::uint8_t out[5]) {
    std::uint64_t bits = 0;
    for (int i = 0; i < 4; ++i) bits = (bits << 10) | quantise(q[i] + 1.0f, 1023.0f / 2.0f, 0.0f, 1023.0f);
    for (int i = 0; i < 5; ++i) out[i] = static_cast<std::uint8_t>(bits >> (32 - 8 * i));
}

// 64 steps per unit: 1.0 becomes 64, and values from about 15.98 up stay at 1023. s[0] takes bits
// 20 to 29.
std::uint32_t pack_scale(const float s[3]) {
    std::uint32_t word = 0;
    for (int i = 0; i < 3; ++i) word = (word << 10) | quantise(s[i], 64.0f, 0.0f, 1023.0f);
    return word;
}

// Steps of 1/256 second: 1.5 s becomes 384, and times past about 255.996 s stay at 65535.
std::uint16_t pack_key_time(float seconds) {
    return static_cast<std::uint16_t>(quantise(seconds, 256.0f, 0.0f, 65535.0f));
}

std::vector<std::uint8_t> write_anim_bank(const AnimBank& bank) {
    ByteWriter w;
    w.u32(12);
    w.u32(0);
    w.u8(static_cast<std::uint8_t>(bank.size()));
    w.zeros(3);
    const std::size_t table = w.size();
    w.zeros(64 * bank.size());

    for (std::size_t c = 0; c < bank.size(); ++c) {
        const AnimClip& clip = bank[c];
        const std::size_t entry = table + 64 * c;
        // A name of eight or more characters fills the field and leaves no terminator.
        for (std::size_t i = 0; i < 8; ++i) w.bytes[entry + i] = i < clip.name.size() ? clip.name[i] : 0;
        w.put_f32(entry + 40, clip.duration);
        w.bytes[entry + 47] = static_cast<std::uint8_t>(clip.tracks.size());
        w.bytes[entry + 53] = static_cast<std::uint8_t>(clip.events.size());

        w.align(4);
        w.put_u32(entry + 8, static_cast<std::uint32_t>(w.size()));
        for (const AnimEvent& e : clip.events) {
            w.fixed_string(e.name, 8);
            w.f32(e.time);
            w.zeros(8);
            w.u32(e.sound);
            w.zeros(8);
        }

        w.put_u32(entry + 12, static_cast<std::uint32_t>(w.size()));
        // Kept as an offset, since appending keys can reallocate the buffer under a pointer.
        const std::size_t rows = w.size();
        w.zeros(16 * clip.tracks.size());
        for (std::size_t t = 0; t < clip.tracks.size(); ++t) {
            const AnimTrack& track = clip.tracks[t];
            const std::size_t row = rows + 16 * t;
            w.put_u32(row, 0xAAAAAAAAu);
            w.bytes[row + 4] = track.bone;
            w.bytes[row + 5] = track.channels;
            w.put_u32(row + 8, static_cast<std::uint32_t>(track.keys.size()));
            w.put_u32(row + 12, static_cast<std::uint32_t>(w.size()));
            // Keys follow each other without gaps: with all three channels one takes 2 + 5 + 6 + 4
            // = 17 bytes, so only the end of a track is aligned.
            for (const AnimKey& key : track.keys) {
                w.u16(pack_key_time(key.time));
                if (track.channels & kChannelRotation) {
                    std::uint8_t packed[5];
                    pack_rotation(key.rotation, packed);
                    w.raw(packed, 5);
                }
                if (track.channels & kChannelTranslation) {
                    // Thousandths of a unit, held to the 16-bit range: 1.5 becomes 1500, and 40.0
                    // stays at 32767.
                    for (float v : key.translation)
                        w.i16(static_cast<std::int16_t>(std::lround(std::clamp(v * 1000.0f, -32768.0f, 32767.0f))));
                }
                if (track.channels & kChannelScale) w.u32(pack_scale(key.scale));
            }
            w.align(4);
        }
    }
    return std::move(w.bytes);
}

}  // namespace pel::authoring
