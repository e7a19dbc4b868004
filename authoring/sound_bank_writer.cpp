/*
 * Builds a sound bank entry in two steps: add_bank_sample collects sample data and hands back
 * tones that point into it, then write_scream_bank lays out the tables. Sounds, grains and records
 * grow in three separate writers during a single pass, so their cross-references are plain running
 * offsets. The finished block is joined behind a 32-byte entry header and followed by the samples.
 */
#include "authoring/sound_bank_writer.h"

#include "authoring/byte_writer.h"

namespace pel::authoring {

// Only the offset and size are filled in; the other tone fields keep their defaults. The offset
// stays right as long as sample_data is only ever appended to.
ToneSpec add_bank_sample(BankSpec& bank, const std::vector<std::uint8_t>& adpcm) {
    ToneSpec tone;
    tone.data_offset = static_cast<std::uint32_t>(bank.sample_data.size());
    tone.data_size = static_cast<std::uint32_t>(adpcm.size());
    bank.sample_data.insert(bank.sample_data.end(), adpcm.begin(), adpcm.end());
    return tone;
}

WrittenBank write_scream_bank(const BankSpec& bank) {
    std::size_t grain_total = 0;
    for (const auto& s : bank.sounds) grain_total += s.grains.size();

    // Block layout: 56-byte header, sound table, grain table, records.
    const std::uint32_t sound_table = 56;
    const std::uint32_t grain_table = sound_table + 12 * static_cast<std::uint32_t>(bank.sounds.size());
    const std::uint32_t records = grain_table + 8 * static_cast<std::uint32_t>(grain_total);

    // Each offset counts from its own table's start: sounds point into grains, grains into
    // records, and tones into the sample data.
    ByteWriter table, grains, recs;
    std::uint32_t grain_index = 0;
    for (const auto& s : bank.sounds) {
        table.u8(static_cast<std::uint8_t>(s.volume));
        table.zeros(3);
        // One byte holds the count, so a sound can have at most 255 grains.
        table.u8(static_cast<std::uint8_t>(s.grains.size()));
        table.zeros(3);
        // A byte offset, not an index: after a first sound with 3 grains, the second sound starts
        // at 24.
        table.u32(8 * grain_index);
        for (const auto& g : s.grains) {
            std::uint32_t operand = g.operand;
            // Types 1 and 5 swap their operand for the offset of a new 32-byte record; other types
            // keep the operand given and add no record. A tone grain that uses the third record
            // has operand 64 and is written as 0x01000040.
            if (g.type == 1) {
                operand = static_cast<std::uint32_t>(recs.size());
                const ToneSpec& t = g.tone;
                recs.u8(0);
                recs.u8(static_cast<std::uint8_t>(t.volume));
                recs.u8(static_cast<std::uint8_t>(t.note));
                recs.u8(static_cast<std::uint8_t>(t.fine));
                recs.i16(t.pan);
                recs.zeros(2);
                recs.u8(static_cast<std::uint8_t>(t.pitch_range_down));
                recs.u8(static_cast<std::uint8_t>(t.pitch_range_up));
                recs.zeros(6);
                recs.u32(t.data_offset);
                recs.u32(t.data_size);
                recs.zeros(8);  // 32-byte records
            } else if (g.type == 5) {
                operand = static_cast<std::uint32_t>(recs.size());
                recs.u8(g.child_volume);
                recs.zeros(11);
                recs.i32(g.child_sound);
                recs.zeros(16);
            }
            grains.u32(g.type << 24 | (operand & 0xFFFFFF));
            grains.u32(g.delay);
            ++grain_index;
        }
    }

    ByteWriter block;
    block.raw("SBlk", 4);
    block.u32(3);
    block.zeros(14);
    block.u16(static_cast<std::uint16_t>(bank.sounds.size()));
    block.u16(static_cast<std::uint16_t>(grain_total));
    block.zeros(2);
    block.u32(sound_table);
    block.u32(grain_table);
    block.zeros(16);
    block.u32(records);
    block.raw(table.bytes);
    block.raw(grains.bytes);
    block.raw(recs.bytes);
    // Padding counts towards the block size, which also fixes where the samples start. One sound
    // with one tone grain takes 56 + 12 + 8 + 32 = 108 bytes, padded to 112, so samples begin at
    // entry offset 144.
    block.align(16);

    WrittenBank out;
    out.block = 32;
    out.sound_table = out.block + sound_table;
    out.grain_table = out.block + grain_table;
    out.records = out.block + records;
    out.samples = out.block + static_cast<std::uint32_t>(block.size());
    ByteWriter entry;
    entry.u32(3);
    entry.u32(2);
    entry.u32(out.block);
    entry.u32(static_cast<std::uint32_t>(block.size()));
    entry.u32(out.samples);
    entry.u32(static_cast<std::uint32_t>(bank.sample_data.size()));
    entry.pad_to(out.block);
    entry.raw(block.bytes);
    entry.raw(bank.sample_data);
    out.bytes = std::move(entry.bytes);
    return out;
}

}  // namespace pel::authoring
