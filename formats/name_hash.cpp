/*
 * Computes CRC-32 values in two ways: hash_name steps one byte at a time because it upper-cases
 * each character, while payload_crc takes long data eight bytes per round. Both draw on tables
 * built at compile time, and both complement the register at the end. They start from different
 * register values, all ones and 0, so their results for the same bytes are not interchangeable.
 */
#include "formats/name_hash.h"

#include <array>

namespace pel {
namespace {

using Tables = std::array<std::array<std::uint32_t, 256>, 8>;

// Slicing-by-8 tables; table 0 is the standard byte table.
constexpr Tables make_tables() {
    Tables t{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t r = i;
        for (int k = 0; k < 8; ++k) r = (r >> 1) ^ ((r & 1) ? 0xEDB88320u : 0u);
        t[0][i] = r;
    }
    // Table s holds a byte's effect after s further zero bytes, so each table needs the one before
    // it.
    for (std::size_t s = 1; s < 8; ++s)
        for (std::uint32_t i = 0; i < 256; ++i) t[s][i] = (t[s - 1][i] >> 8) ^ t[0][t[s - 1][i] & 0xFF];
    return t;
}

constexpr Tables kTables = make_tables();
static_assert(kTables[0][1] == 0x77073096u && kTables[0][3] == 0x990951BAu);

inline std::uint32_t step(std::uint32_t r, std::uint8_t b) { return (r >> 8) ^ kTables[0][(r ^ b) & 0xFF]; }

std::uint32_t update(std::uint32_t r, const std::uint8_t* p, std::uint64_t n) {
    while (n >= 8) {
        // The byte with seven more after it goes through table 7, the last one through table 0.
        const std::uint32_t lo = r ^ (static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
                                      static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24);
        r = kTables[7][lo & 0xFF] ^ kTables[6][(lo >> 8) & 0xFF] ^ kTables[5][(lo >> 16) & 0xFF] ^
            kTables[4][lo >> 24] ^ kTables[3][p[4]] ^ kTables[2][p[5]] ^ kTables[1][p[6]] ^ kTables[0][p[7]];
        p += 8;
        n -= 8;
    }
    while (n--) r = step(r, *p++);
    return r;
}

}  // namespace

std::uint32_t hash_name(const char* name, std::size_t length) {
    std::uint32_t r = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < length; ++i) {
        std::uint8_t c = static_cast<std::uint8_t>(name[i]);
        if (c >= 'a' && c <= 'z') c = static_cast<std::uint8_t>(c - 'a' + 'A');
        r = step(r, c);
    }
    return ~r;
}

std::uint32_t payload_crc(ByteSpan data) {
    if (data.size == 0) return 0xFFFFFFFFu;
    return ~update(0, data.data, data.size);
}

}  // namespace pel
