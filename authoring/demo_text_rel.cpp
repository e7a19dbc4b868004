/*
 * Builds the level-1 module and two text files and adds them to the demo disc. The table functions
 * compute weapon, armour and enemy rows from simple formulas, plus shared signature and anchor
 * constants; demo_level01_rel feeds them to one RelWriter after the classes, then writes loose
 * fields at fixed offsets and pads to the final size. Tables and texts are tied by number: weapon
 * d has the same index in the names, the texts and the definitions.
 */
#include "authoring/demo_text_rel.h"

#include "authoring/loc_data_writer.h"
#include "authoring/rel_writer.h"
#include "formats/name_hash.h"

namespace pel::authoring {

namespace {

// The position is the weapon number d and must match kWeaponTexts. The model class is the hash of
// the name plus "_model", so renaming an entry changes the class its tiers refer to.
constexpr const char* kWeaponNames[kWeaponCount] = {
    "blaster",   "scattergun", "flarelobber", "arcwhip",   "frostcaster", "mineplanter", "drillshot", "bouncer",
    "lavagun",   "spindisc",   "pulsebeam",   "hoverbomb", "sludgepump",  "rivetgun",    "hookshot",  "gadget",
    "tesla_orb", "gloop",      "sniper",      "swarmer",   "quaker",      "magnet",      "nova"};

// What the screens call them, and what the pause menu says of them.
constexpr std::pair<const char*, const char*> kWeaponTexts[kWeaponCount] = {
    {"Blaster", "A steady pistol of plasma bolts."},
    {"Scattergun", "A wide spray of pellets for close quarters."},
    {"Flare Lobber", "Lobs burning flares over cover."},
    {"Arc Whip", "A lash of lightning that arcs between foes."},
    {"Frost Caster", "Freezes what it hits for a moment."},
    {"Mine Planter", "Leaves mines that wait for passers-by."},
    {"Drill Shot", "A drill that bores through armor."},
    {"Bouncer", "Bombs that bounce before they burst."},
    {"Lava Gun", "A stream of molten rock."},
    {"Spin Disc", "A blade that flies out and comes back."},
    {"Pulse Beam", "A long beam for distant targets."},
    {"Hover Bomb", "A bomb you steer to its target."},
    {"Sludge Pump", "Slows foes with sticky sludge."},
    {"Rivet Gun", "Rapid rivets, a short reload."},
    {"Hookshot", "Pulls you to the hook points of a level."},
    {"Gadget", "A tool for the way ahead."},
    {"Tesla Orb", "An orb of charge that shocks those near it."},
    {"Gloop", "Glues foes to the spot."},
    {"Sniper", "One shot, far away."},
    {"Swarmer", "A swarm of small seeking darts."},
    {"Quaker", "Shakes the ground around you."},
    {"Magnet", "Draws bolts and metal to you."},
    {"Nova", "A burst of light that clears the room."}};

// Offsets are absolute positions in the module. The highest, 2215236, plus its four bytes still
// ends below kDemoLevel01RelSize, which is 2215936.
void put_fields(RelWriter& w) {
    // Vendor ammunition price and the retail HUD's weapon values.
    w.put_u32(2035748, kDemoVendorAmmoPrice);
    w.put_u32(2035752, kDemoHudAmmo);
    w.put_u32(2035760, kDemoHudWeaponIcon);

    // Weapon-effect table: revision words, texture ids, muzzle, colours, sizes, particle templates.
    w.put_u32(595584, 0x2CC200CB);
    w.put_u32(2215084, 0x148A88);
    w.put_u32(2215128, 0x14D660);
    constexpr std::uint32_t words = 2163224;
    // Word indexes from the base, paired by position with kDemoEffectTextureIds: the first id, the
    // glow, goes to 2163224 + 4 * 31 = 2163348.
    constexpr int texture_words[6] = {31, 12, 83, 30, 60, 15};
    for (int i = 0; i < 6; ++i) w.put_u32(words + 4 * texture_words[i], kDemoEffectTextureIds[i]);
    w.put_f32(2214672, 0.0f);
    w.put_f32(2214676, 0.05f);
    w.put_f32(2214680, 0.3f);
    w.put_u32(2215184, 0x00FFA040);
    w.put_f32(2215192, 0.4f);
    w.put_u32(2215196, 0xA0FFD060);
    w.put_f32(2215212, 0.06f);
    w.put_u32(2215220, 0xFFFFFFFF);
    // The largest size and the colour lie outside the template's own block, so they carry their
    // own offsets; the other fields sit at fixed distances from base, and the two bases are 40
    // bytes apart.
    struct Template { std::uint32_t base, size_max_at, colour_at; float size_min, size_max, life_min, life_max,
                      speed_min, speed_max, gravity; std::uint32_t colour; };
    const Template templates[2] = {
        {2126440, 2215224, 2215228, 0.05f, 0.15f, 8.0f, 16.0f, 0.05f, 0.2f, 0.01f, 0x80FFC040},
        {2126480, 2215232, 2215236, 0.03f, 0.08f, 6.0f, 12.0f, 0.03f, 0.12f, 0.008f, 0x80FFE080},
    };
    for (const Template& t : templates) {
        w.put_f32(t.base, t.size_min);
        w.put_f32(t.size_max_at, t.size_max);
        w.put_f32(t.base + 8, t.life_min);
        w.put_f32(t.base + 12, t.life_max);
        w.put_f32(t.base + 16, t.speed_min);
        w.put_f32(t.base + 20, t.speed_max);
        w.put_f32(t.base + 32, t.gravity);
        w.put_u32(t.colour_at, t.colour);
    }
}

}  // namespace

WeaponTables demo_weapon_tables() {
    WeaponTables t;
    for (std::size_t d = 0; d < kWeaponCount; ++d) {
        WeaponDef def;
        def.name = kWeaponNames[d];
        // Weapons 0 to 13 have three tiers and a first level; the rest have one tier and first
        // level 0. With d / 3 + 1, weapons 0 to 2 get level 1 and weapon 13 gets level 5.
        def.kind = d < 14 ? 2 : 1;
        def.first_level = d < 14 ? static_cast<std::uint32_t>(d / 3 + 1) : 0;
        const std::size_t tiers = d < 14 ? 3 : 1;
        for (std::size_t k = 0; k < tiers; ++k) {
            WeaponTier tier;
            tier.model_class = hash_name(def.name + "_model");
            tier.word4 = kDemoWeaponNameTexts + static_cast<std::uint32_t>(d);
            tier.word16 = kDemoWeaponDescriptionTexts + static_cast<std::uint32_t>(d);
            // Three icon numbers are set aside per weapon, even for one with a single tier, so
            // none repeat: weapon 13 ends at 42 and weapon 14 takes 43.
            tier.hud_icon = static_cast<std::uint32_t>(1 + d * 3 + k);
            tier.price = d == 0 ? 0 : static_cast<std::uint32_t>(500 * d * (k + 1));
            tier.next_tier_experience = k + 1 < tiers ? static_cast<std::uint32_t>(1000 * (k + 1)) : 0;
            tier.ammo_capacity = static_cast<std::uint32_t>(20 + 10 * (d % 5));
            tier.value60 = 1.0f;
            def.tiers.push_back(tier);
        }
        t.defs.push_back(def);
    }
    for (const WeaponStatRow& r : kWeaponStatSignature) t.stats.push_back(r);
    // Starts at 3 because the signature rows are taken to fill 0 to 2; with another number of
    // them, a row's position would no longer equal i.
    for (std::uint32_t i = 3; i < 72; ++i) t.stats.push_back({i % 5, 5.0f + 2.5f * static_cast<float>(i), i % 8, i % 3});
    // The damage rows of the fired weapons, four tiers from each base row.
    for (std::uint32_t i = 72; i < kMaxWeaponStats; ++i)
        t.stats.push_back({i % 5, 1.0f + 0.5f * static_cast<float>(i % 4), i % 8, i % 3});
    for (std::size_t p = 0; p < kWeaponLevelCount; ++p) {
        // The first three entries come from the signature, and the formulas go on from there:
        // entry 3 gets 12000 and 47500.
        t.level_experience[p] = p < 3 ? kWeaponLevelSignature[p][0] : static_cast<std::uint32_t>(9000 + 3000 * (p - 2));
        t.level_values_b[p] = p < 3 ? kWeaponLevelSignature[p][1] : static_cast<std::uint32_t>(35500 + 12000 * (p - 2));
    }
    return t;
}

ArmorTable demo_armor_table() {
    constexpr std::uint8_t kSlot[4] = {0, 1, 2, 4};
    constexpr std::uint8_t kSecond[4] = {6, 6, 3, 5};
    ArmorTable t;
    // Four rows share one piece number, one row per slot: row 5 has slot 1, second slot 6, piece 2
    // and value 154.
    for (std::size_t r = 0; r < kArmorPickupCount; ++r) {
        ArmorPickupRow& p = t.pickups[r];
        p.type_word = static_cast<std::uint32_t>(0x4100 + r);
        p.slot = kSlot[r % 4];
        p.second_slot = kSecond[r % 4];
        p.piece = static_cast<std::uint8_t>(r / 4 + 1);
        p.value = static_cast<std::uint32_t>(144 + 2 * r);
    }
    for (std::size_t n = 0; n < kArmorPieceCount; ++n) {
        t.defence[n] = 0.1f * static_cast<float>(n);
        t.piece_types[n] = n == 0 ? 0 : static_cast<std::uint32_t>(0x5200 + n);
    }
    const char* slots[kArmorSlotCount] = {"ArmorTorso", "ArmorHelmet", "ArmorGloveL", "ArmorGloveR", "ArmorBootL", "ArmorBootR"};
    for (std::size_t s = 0; s < kArmorSlotCount; ++s) t.slot_classes[s] = hash_name(slots[s]);
    for (std::size_t s = 0; s < kArmorSetCount; ++s) {
        ArmorSetRow& set = t.sets[s];
        // Set 0 is empty and sets 1 to 7 use their own number four times. Later sets mix four
        // neighbouring pieces, wrapped to 1 to 7 so that 0 never appears: set 8 gives 2, 3, 4, 5.
        for (std::size_t k = 0; k < 4; ++k)
            set.pieces[k] = static_cast<std::uint8_t>(s == 0 ? 0 : s <= 7 ? s : (s - 7 + k) % 7 + 1);
        set.bonus = s == 0 ? 0.0f : 0.02f * static_cast<float>(s);
        // Set 1 gets 601 and 901, ids that demo_localdat has texts for.
        set.name_text = s == 0 ? 0 : static_cast<std::uint32_t>(600 + s);
        set.description_text = s == 0 ? 0 : static_cast<std::uint32_t>(900 + s);
    }
    return t;
}

EnemyLevelTable demo_enemy_levels() {
    EnemyLevelTable t;
    // Row 0 is the anchor itself and each later row adds half of it, so row 2 holds twice the
    // anchor.
    for (std::size_t r = 0; r < kEnemyLevelRows; ++r)
        for (std::size_t c = 0; c < kEnemyLevelColumns; ++c)
            t.rows[r][c] = kEnemyLevelAnchor[c] * (1.0f + 0.5f * static_cast<float>(r));
    return t;
}

// Ids come from the same bases and index as word4 and word16 in demo_weapon_tables, so weapon 16
// has 2016 for "Tesla Orb" and 2516 for its description.
std::vector<std::pair<std::uint32_t, std::string>> demo_weapon_texts() {
    std::vector<std::pair<std::uint32_t, std::string>> out;
    for (std::uint32_t d = 0; d < kWeaponCount; ++d) {
        out.emplace_back(kDemoWeaponNameTexts + d, kWeaponTexts[d].first);
        out.emplace_back(kDemoWeaponDescriptionTexts + d, kWeaponTexts[d].second);
    }
    return out;
}

std::vector<std::uint8_t> demo_level01_rel() {
    RelWriter w;
    RelClassSpec vendor{"Vendor", "", 12, 0, {}, {}, {}};
    w.add_class(vendor);
    RelClassSpec checkpoint{"Checkpoint", "TriggerLink area; u8 value;", 8, 0, {}, {}, {}};
    w.add_class(checkpoint);
    RelClassSpec bolts{"BoltController", "u32 boltAmnt;", 4, 0, {}, {}, {}};
    w.add_class(bolts);
    RelClassSpec enemy{"DemoCrawler", "f32 detectArea; u32 boltAmnt; Toggle killHeroInTriggers; MobyLink leader;", 16,
                       0, {}, {}, {}};
    std::array<float, 11> bolt_scale{};
    std::array<float, 11> experience_scale{};
    // Over the eleven entries the bolt scale falls from 1.0 to 0.5 while the experience scale
    // rises from 0.5 to 1.0.
    for (std::size_t i = 0; i < 11; ++i) {
        bolt_scale[i] = 1.0f - 0.05f * static_cast<float>(i);
        experience_scale[i] = 0.5f + 0.05f * static_cast<float>(i);
    }
    enemy.level_block_1 = bolt_scale;
    enemy.level_block_2 = experience_scale;
    w.add_class(enemy);

    w.add_enemy_levels(demo_enemy_levels());
    w.add_weapon_tables(demo_weapon_tables());
    w.add_armor_block(demo_armor_table());
    put_fields(w);
    w.pad_to(kDemoLevel01RelSize);
    return w.take();
}

// Both languages carry the same text ids and follow the order of language_ids. The accented letter
// is one Latin-1 byte, not UTF-8.
std::vector<std::uint8_t> demo_localdat() {
    LocDataSpec def;
    def.header_word = 1;
    def.language_ids = {0x454E, 0x4652};
    def.languages.push_back({{{186, "Brumwick Flats"},
                               {187, "Ossary Reach"},
                               {188, "Tallow Mire"},
                               {601, "Scrap Mail"},
                               {901, "Light plating for a careful traveller."}}});
    def.languages.push_back({{{186, "Plaines de Brumwick"},
                               {187, "Cap d'Ossary"},
                               {188, "Marais de Tallow"},
                               {601, "Cotte de ferraille"},
                               {901, "Blindage l\xE9ger pour voyageur prudent."}}});
    return write_loc_data(def);
}

// The bytes from \x80 up stand in the text for buttons. A hex escape swallows each hex digit after
// it, so a space or another character outside 0-9 and a-f must follow.
std::vector<std::uint8_t> demo_helpdat() {
    LocDataSpec def;
    def.header_word = 1;
    def.language_ids = {0x454E, 0x4652};
    def.languages.push_back({{{1, "Welcome to the help desk."},
                               {2, "Press \x80 to jump and \x81 to swing the wrench."},
                               {3, "Collect bolts to buy weapons from the vendor."},
                               {4, "Hold \x80 in the air to glide; \x82 talks to a vendor."}}});
    def.languages.push_back({{{1, "Bienvenue au bureau d'aide."},
                               {2, "Appuyez sur \x80 pour sauter et sur \x81 pour frapper."},
                               {3, "Ramassez des boulons pour acheter des armes."},
                               {4, "Maintenez \x80 en l'air pour planer."}}});
    return write_loc_data(def);
}

void add_demo_text_rel(DemoDisc& disc) {
    disc.add("/LVL/LEVEL_01.REL", demo_level01_rel());
    disc.add("/HUD/LOCALDAT.BIN", demo_localdat());
    disc.add("/HUD/HELPDAT.BIN", demo_helpdat());
}

}  // namespace pel::authoring
