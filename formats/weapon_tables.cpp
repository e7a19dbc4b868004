/*
 * Finds three tables inside a module image by their content, not by fixed addresses, and copies
 * them out. The definition table is located through a reference to an anchor text, the stat and
 * level tables through the bytes of their known first rows. Results gather in locals and move to
 * the output at the end, so a failure leaves it unchanged.
 */
#include "formats/weapon_tables.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

#include "formats/decode_error.h"

namespace pel {

namespace {

// The terminator is part of the match, so a longer word that starts the same way is not taken for
// the anchor.
constexpr char kAnchor[8] = {'b', 'l', 'a', 's', 't', 'e', 'r', '\0'};

// Writes little-endian on any host, so that the signatures match the byte order of the module.
void put_u32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

std::array<std::uint8_t, 48> stat_signature() {
    std::array<std::uint8_t, 48> b{};
    for (std::size_t r = 0; r < kWeaponStatSignature.size(); ++r) {
        std::uint32_t value = 0;
        // Copies the bits of the float, so the search asks for the exact stored value and not a
        // close one.
        std::memcpy(&value, &kWeaponStatSignature[r].value, 4);
        put_u32(&b[16 * r], kWeaponStatSignature[r].kind);
        put_u32(&b[16 * r + 4], value);
        put_u32(&b[16 * r + 8], kWeaponStatSignature[r].param1);
        put_u32(&b[16 * r + 12], kWeaponStatSignature[r].param2);
    }
    return b;
}

std::array<std::uint8_t, 24> level_signature() {
    std::array<std::uint8_t, 24> b{};
    for (std::size_t r = 0; r < kWeaponLevelSignature.size(); ++r) {
        put_u32(&b[8 * r], kWeaponLevelSignature[r][0]);
        put_u32(&b[8 * r + 4], kWeaponLevelSignature[r][1]);
    }
    return b;
}

// First byte offset of the pattern, or npos.
template <std::size_t N>
std::uint64_t find_bytes(ByteSpan m, const std::array<std::uint8_t, N>& pattern) {
    const std::uint8_t* end = m.data + m.size;
    const std::uint8_t* at = std::search(m.data, end, std::boyer_moore_horspool_searcher(pattern.begin(), pattern.end()));
    // The first match wins when the pattern occurs more than once.
    return at == end ? ByteSpan::npos : static_cast<std::uint64_t>(at - m.data);
}

bool is_anchor(ByteSpan m, std::uint64_t at) {
    return m.has_range(at, sizeof kAnchor) && std::memcmp(m.data + at, kAnchor, sizeof kAnchor) == 0;
}

// Start of the definition table: the first pair {i, 2} for the earliest
// anchor text i that has one. One pass over the module, so a module full of
// anchor texts cannot make the search quadratic.
std::uint64_t find_definition_table(ByteSpan m) {
    std::uint64_t best_anchor = ByteSpan::npos;
    std::uint64_t best_at = ByteSpan::npos;
    // Steps by single bytes, so no alignment of the table is assumed. The test for 2 comes first
    // because it is cheap and rejects most positions in ordinary data.
    for (std::uint64_t a = 0; a + 8 <= m.size; ++a) {
        if (m.u32_at(a + 4) != 2) continue;
        const std::uint64_t i = m.u32_at(a);
        // With pairs at 100 naming an anchor at 900 and at 200 naming one at 500, the result is
        // 200. The strict comparison keeps the first pair when several name the same anchor.
        if (i < best_anchor && is_anchor(m, i)) {
            best_anchor = i;
            best_at = a;
        }
    }
    return best_at;
}

// Also serves to find the end of the stat table: the first row outside these limits is taken as no
// longer part of it.
bool valid_stat(const WeaponStatRow& r) {
    return r.kind <= 4 && std::isfinite(r.value) && r.value >= 0.0f && r.value <= 1000000.0f && r.param1 <= 64 &&
           r.param2 <= 16;
}

}  // namespace

bool read_weapon_tables(ByteSpan m, WeaponTables& out, std::string* error) {
    const std::uint64_t table = find_definition_table(m);
    // Covers all definitions at once, so the fixed fields read in the loop below need no check of
    // their own.
    if (table == ByteSpan::npos || !m.has_range(table, kWeaponCount, kWeaponDefSize))
        return decode_fail(error, "Weapon definition table not found");

    std::vector<WeaponDef> defs(kWeaponCount);
    for (std::size_t d = 0; d < kWeaponCount; ++d) {
        const std::uint64_t at = table + kWeaponDefSize * d;
        WeaponDef& def = defs[d];
        const std::uint64_t name_at = m.u32_at(at);
        if (name_at == 0 || name_at >= m.size) return decode_fail(error, "Weapon definition name is out of range");
        // A name without a terminator is cut at 32 characters or at the end of the module,
        // whichever comes first.
        const std::uint64_t max = std::min<std::uint64_t>(32, m.size - name_at);
        const auto* name = reinterpret_cast<const char*>(m.data + name_at);
        def.name.assign(name, strnlen(name, static_cast<std::size_t>(max)));
        def.kind = m.u32_at(at + 4);
        def.first_level = m.u32_at(at + 72);
        for (std::size_t t = 0; t < kMaxWeaponTiers; ++t) {
            const std::uint64_t row = m.u32_at(at + 16 + 4 * t);
            // A zero offset ends the tier list, and slots after it are not looked at.
            if (row == 0) break;
            if (!m.has_range(row, kWeaponTierSize)) return decode_fail(error, "Weapon tier row is out of range");
            WeaponTier tier;
            tier.model_class = m.u32_at(row);
            tier.word4 = m.u32_at(row + 4);
            tier.word16 = m.u32_at(row + 16);
            tier.word20 = m.u32_at(row + 20);
            tier.hud_icon = m.u32_at(row + 24);
            tier.price = m.u32_at(row + 28);
            tier.next_tier_experience = m.u32_at(row + 32);
            tier.word52 = m.u32_at(row + 52);
            tier.ammo_capacity = m.u32_at(row + 56);
            tier.value60 = m.f32_at(row + 60);
            def.tiers.push_back(tier);
        }
        if (def.tiers.empty()) return decode_fail(error, "Weapon definition has no tier");
    }

    const std::uint64_t stats_at = find_bytes(m, stat_signature());
    if (stats_at == ByteSpan::npos) return decode_fail(error, "Weapon damage table not found");
    std::vector<WeaponStatRow> stats;
    // No row count is read: the table ends at the first implausible row, at the end of the module
    // or at kMaxWeaponStats. The signature rows are themselves the first entries.
    for (std::uint64_t at = stats_at; m.has_range(at, 16) && stats.size() < kMaxWeaponStats; at += 16) {
        const WeaponStatRow r{m.u32_at(at), m.f32_at(at + 4), m.u32_at(at + 8), m.u32_at(at + 12)};
        if (!valid_stat(r)) break;
        stats.push_back(r);
    }

    std::array<std::uint32_t, kWeaponLevelCount> experience{};
    std::array<std::uint32_t, kWeaponLevelCount> values_b{};
    const std::uint64_t levels_at = find_bytes(m, level_signature());
    // This table is optional. When it is not found both arrays stay zero and the read still
    // succeeds.
    if (levels_at != ByteSpan::npos) {
        for (std::size_t p = 0; p < kWeaponLevelCount && m.has_range(levels_at + 8 * p, 8); ++p) {
            const std::uint32_t a = m.u32_at(levels_at + 8 * p);
            const std::uint32_t b = m.u32_at(levels_at + 8 * p + 4);
            // An implausible pair ends the table; its level and the later ones keep their zeros.
            if (a > 10000000 || b > 10000000) break;
            experience[p] = a;
            values_b[p] = b;
        }
    }

    out.defs = std::move(defs);
    out.stats = std::move(stats);
    out.level_experience = experience;
    out.level_values_b = values_b;
    return decode_ok(error);
}

}  // namespace pel
