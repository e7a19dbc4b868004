/*
 * Compares hash_name and payload_crc with zlib's crc32 over varied inputs, then pins a few literal
 * results. Both use the same CRC polynomial but differ in two ways: hash_name folds ASCII letters
 * to upper case and uses the usual starting value, while payload_crc takes the bytes as they are
 * and starts its register at 0.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "formats/name_hash.h"

namespace {

// An empty string still passes a non-null pointer, which matters because crc32 returns 0 for null
// whatever the seed is.
std::uint32_t zlib_crc(const std::string& s, std::uint32_t seed) {
    // zlib complements on entry and exit; a seed of 0xFFFFFFFF starts the register at 0.
    return static_cast<std::uint32_t>(
        crc32(seed, reinterpret_cast<const Bytef*>(s.data()), static_cast<uInt>(s.size())));
}

// Written without toupper so that the locale has no influence; bytes from 0x80 up fail the range
// test whether char is signed or not.
std::string upper_ascii(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return s;
}

std::vector<std::string> inputs() {
    // The last literal needs its explicit length of 10, or construction would stop at the embedded
    // zero.
    std::vector<std::string> v = {"", "a", "abc", "LevelMusic", "levelmusic", "Vendor", "moby_Crate01",
                                  "\x80\xE4\xFF\xC0zz", std::string("nul\0inside", 10)};
    std::string all;
    for (int i = 0; i < 256; ++i) all.push_back(static_cast<char>(i));
    v.push_back(all);
    std::string long_text;  // covers the 8-byte steps and every tail length
    // As 37 is odd, the byte pattern repeats only after 256 steps, so misplaced blocks change the
    // result.
    for (int i = 0; i < 1000; ++i) long_text.push_back(static_cast<char>(i * 37 + 11));
    for (std::size_t n : {7u, 8u, 9u, 15u, 17u, 1000u}) v.push_back(long_text.substr(0, n));
    return v;
}

}  // namespace

TEST(NameHash, AgreesWithZlibCrc32) {
    for (const std::string& s : inputs()) {
        // Folding is applied to the reference side only; hash_name must do its own.
        EXPECT_EQ(pel::hash_name(s), zlib_crc(upper_ascii(s), 0)) << s.size();
        const pel::ByteSpan span{reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
        EXPECT_EQ(pel::payload_crc(span), zlib_crc(s, 0xFFFFFFFFu)) << s.size();
    }
}

TEST(NameHash, KnownValuesAndCaseFolding) {
    // Fixed numbers catch an error that the function and the zlib helper might share.
    EXPECT_EQ(pel::hash_name("LevelMusic"), 0xF2CDB47Fu);
    EXPECT_EQ(pel::hash_name("LEVELMUSIC"), 0xF2CDB47Fu);
    EXPECT_EQ(pel::hash_name("levelmusic"), 0xF2CDB47Fu);
    EXPECT_EQ(pel::hash_name("Vendor"), 0x05DAF470u);
    EXPECT_EQ(pel::hash_name(""), 0u);
    // With no input the zero register is merely complemented, giving all ones. hash_name starts
    // from all ones, so its empty result is 0.
    EXPECT_EQ(pel::payload_crc({}), 0xFFFFFFFFu);
    const std::uint8_t abc[] = {'a', 'b', 'c'};
    EXPECT_EQ(pel::payload_crc({abc, 3}), 0x359A672Fu);
    // Bytes from 0x80 on are never folded, whatever the locale would do.
    EXPECT_NE(pel::hash_name("\xE4"), pel::hash_name("\xC4"));
}
