/*
 * Appends the records and tables of a REL module to one growing buffer and links them by byte
 * offset from the module start. reserve supplies zeroed space, which the add_ methods then fill in
 * place. What a record points to is placed before the pointer is written, and the order of calls
 * decides the layout.
 */
#include "authoring/rel_writer.h"

namespace pel::authoring {

// The zeroed first 256 bytes keep real offsets above 0, leaving 0 free to mean absent, as for a
// missing declaration or tier.
RelWriter::RelWriter() { w_.bytes.assign(256, 0); }

std::uint32_t RelWriter::reserve(std::size_t n, std::size_t align) {
    // Alignment comes first, so the returned offset is where the zeros begin, not the old end.
    w_.align(align);
    const std::uint32_t at = cursor();
    w_.zeros(n);
    return at;
}

std::uint32_t RelWriter::add_text(std::string_view text) {
    // The extra reserved byte stays zero and ends the text.
    const std::uint32_t at = reserve(text.size() + 1);
    for (std::size_t i = 0; i < text.size(); ++i) w_.bytes[at + i] = static_cast<std::uint8_t>(text[i]);
    return at;
}

std::uint32_t RelWriter::add_class(const RelClassSpec& def) {
    const std::uint32_t name = add_text(def.name);
    const std::uint32_t declaration = def.declaration.empty() ? 0 : add_text(def.declaration);
    const std::uint32_t data = reserve(16);  // header word 1 points back here
    const std::uint32_t h = reserve(kClassHeaderSize);
    // A copy, because the level blocks overwrite words 13 and 14 with their offsets; without a
    // block the spec's own value stays.
    std::array<std::uint32_t, 8> extra = def.extra_words;
    if (def.level_block_1) {
        extra[5] = reserve(44);
        for (std::size_t i = 0; i < 11; ++i) w_.put_f32(extra[5] + 4 * i, (*def.level_block_1)[i]);
    }
    if (def.level_block_2) {
        extra[6] = reserve(44);
        for (std::size_t i = 0; i < 11; ++i) w_.put_f32(extra[6] + 4 * i, (*def.level_block_2)[i]);
    }
    // Words 2 to 4 of the header are not written and stay zero.
    w_.put_u32(h, name);
    w_.put_u32(h + 4, data);
    w_.put_u32(h + 20, declaration);
    w_.put_u32(h + 24, def.instance_size);
    w_.put_u32(h + 28, def.header_word7);
    for (std::size_t i = 0; i < 8; ++i) w_.put_u32(h + 32 + 4 * i, extra[i]);
    return h;
}

std::uint32_t RelWriter::add_weapon_defs(const std::vector<WeaponDef>& defs) {
    std::vector<std::uint32_t> names;
    // Starts as zeros, so a tier the definition lacks is stored as offset 0; tiers past
    // kMaxWeaponTiers are dropped.
    std::vector<std::array<std::uint32_t, kMaxWeaponTiers>> tiers(defs.size());
    for (std::size_t d = 0; d < defs.size(); ++d) {
        names.push_back(add_text(defs[d].name));
        for (std::size_t t = 0; t < defs[d].tiers.size() && t < kMaxWeaponTiers; ++t) {
            const WeaponTier& tier = defs[d].tiers[t];
            const std::uint32_t row = reserve(kWeaponTierSize);
            w_.put_u32(row, tier.model_class);
            w_.put_u32(row + 4, tier.word4);
            w_.put_u32(row + 16, tier.word16);
            w_.put_u32(row + 20, tier.word20);
            w_.put_u32(row + 24, tier.hud_icon);
            w_.put_u32(row + 28, tier.price);
            w_.put_u32(row + 32, tier.next_tier_experience);
            w_.put_u32(row + 52, tier.word52);
            w_.put_u32(row + 56, tier.ammo_capacity);
            w_.put_f32(row + 60, tier.value60);
            tiers[d][t] = row;
        }
    }
    // Reserved after the names and tier rows, so that the definitions form one unbroken table with
    // a stride of kWeaponDefSize.
    const std::uint32_t table = reserve(kWeaponDefSize * defs.size());
    for (std::size_t d = 0; d < defs.size(); ++d) {
        const std::size_t at = table + kWeaponDefSize * d;
        w_.put_u32(at, names[d]);
        w_.put_u32(at + 4, defs[d].kind);
        for (std::size_t t = 0; t < kMaxWeaponTiers; ++t) w_.put_u32(at + 16 + 4 * t, tiers[d][t]);
        w_.put_u32(at + 72, defs[d].first_level);
    }
    return table;
}

std::uint32_t RelWriter::add_weapon_stats(const std::vector<WeaponStatRow>& rows) {
    const std::uint32_t at = reserve(16 * rows.size());
    for (std::size_t r = 0; r < rows.size(); ++r) {
        w_.put_u32(at + 16 * r, rows[r].kind);
        w_.put_f32(at + 16 * r + 4, rows[r].value);
        w_.put_u32(at + 16 * r + 8, rows[r].param1);
        w_.put_u32(at + 16 * r + 12, rows[r].param2);
    }
    return at;
}

std::uint32_t RelWriter::add_weapon_levels(const std::array<std::uint32_t, kWeaponLevelCount>& a,
                                           const std::array<std::uint32_t, kWeaponLevelCount>& b, std::size_t pairs) {
    const std::uint32_t at = reserve(8 * pairs);
    // Pairs past kWeaponLevelCount keep their reserved space but stay zero; pair 3 puts a[3] at
    // +24 and b[3] at +28.
    for (std::size_t p = 0; p < pairs && p < kWeaponLevelCount; ++p) {
        w_.put_u32(at + 8 * p, a[p]);
        w_.put_u32(at + 8 * p + 4, b[p]);
    }
    return at;
}

void RelWriter::add_weapon_tables(const WeaponTables& tables) {
    // The returned offsets are dropped here; a caller that needs one must call the separate
    // methods.
    add_weapon_defs(tables.defs);
    add_weapon_stats(tables.stats);
    add_weapon_levels(tables.level_experience, tables.level_values_b);
}

std::uint32_t RelWriter::add_armor_block(const ArmorTable& t) {
    // The reader needs the block's 1,584 bytes from the first pickup row on.
    const std::uint32_t start = reserve(136 + 1584);
    // The field offsets below count from p, the first pickup row, which lies 136 bytes into the
    // reserved block.
    const std::uint32_t p = start + 136;
    for (std::size_t n = 0; n < kArmorPieceCount; ++n) {
        w_.put_u32(p + kArmorPieceTypesAt + 4 * n, t.piece_types[n]);
        w_.put_f32(p + kArmorDefenceAt + 4 * n, t.defence[n]);
    }
    for (std::size_t s = 0; s < kArmorSlotCount; ++s) w_.put_u32(p + kArmorSlotClassesAt + 4 * s, t.slot_classes[s]);
    for (std::size_t r = 0; r < kArmorPickupCount; ++r) {
        const std::size_t at = p + 20 * r;
        w_.put_u32(at, t.pickups[r].type_word);
        w_.put_u32(at + 4, t.pickups[r].slot);
        w_.put_u32(at + 8, t.pickups[r].second_slot);
        w_.put_u32(at + 12, t.pickups[r].piece);
        w_.put_u32(at + 16, t.pickups[r].value);
    }
    for (std::size_t s = 0; s < kArmorSetCount; ++s) {
        // Text rows are 12 bytes apart, but this loop fills only the first two words of each.
        w_.put_u32(p + kArmorSetTextsAt + 12 * s, t.sets[s].name_text);
        w_.put_u32(p + kArmorSetTextsAt + 12 * s + 4, t.sets[s].description_text);
        // Four piece words and the bonus make 20 bytes, so set 2 starts 40 bytes into this table.
        const std::size_t at = p + kArmorSetPiecesAt + 20 * s;
        for (std::size_t k = 0; k < 4; ++k) w_.put_u32(at + 4 * k, t.sets[s].pieces[k]);
        w_.put_f32(at + 16, t.sets[s].bonus);
    }
    return p;
}

std::uint32_t RelWriter::add_enemy_levels(const EnemyLevelTable& t) {
    // Rows lie one after another: cell (r, c) is float number kEnemyLevelColumns * r + c.
    const std::uint32_t at = reserve(kEnemyLevelRows * kEnemyLevelColumns * 4);
    for (std::size_t r = 0; r < kEnemyLevelRows; ++r)
        for (std::size_t c = 0; c < kEnemyLevelColumns; ++c)
            w_.put_f32(at + 4 * (kEnemyLevelColumns * r + c), t.rows[r][c]);
    return at;
}

}  // namespace pel::authoring
