/*
 * Appends integers, floats, text and raw bytes to one growing vector, lowest byte first except in
 * the _be methods. The wider appends are built from the narrower ones down to u8, so the byte
 * order does not depend on the host. The put_ methods write at an absolute offset instead, which
 * lets a caller fill in a field after the data behind it is written.
 */
#pragma once
// Little-endian byte buffer for writing disc data.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace pel::authoring {

// Overwrites the four bytes at that offset of a written buffer (std::out_of_range past its end).
inline void overwrite_u32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t v) {
    for (int k = 0; k < 4; ++k) bytes.at(at + k) = static_cast<std::uint8_t>(v >> (8 * k));
}

struct ByteWriter {
    std::vector<std::uint8_t> bytes;

    std::size_t size() const { return bytes.size(); }
    void u8(std::uint8_t v) { bytes.push_back(v); }
    void u16(std::uint16_t v) { u8(v & 0xFF); u8(v >> 8); }
    void u32(std::uint32_t v) { u16(v & 0xFFFF); u16(v >> 16); }
    void u64(std::uint64_t v) { u32(static_cast<std::uint32_t>(v)); u32(static_cast<std::uint32_t>(v >> 32)); }
    void i16(std::int16_t v) { u16(static_cast<std::uint16_t>(v)); }
    void i32(std::int32_t v) { u32(static_cast<std::uint32_t>(v)); }
    // Copies the bit pattern without converting the value: 1.0f is 0x3F800000 and goes out as 00
    // 00 80 3F.
    void f32(float v) { std::uint32_t b; std::memcpy(&b, &v, 4); u32(b); }
    void u16_be(std::uint16_t v) { u8(v >> 8); u8(v & 0xFF); }
    void u32_be(std::uint32_t v) { u16_be(v >> 16); u16_be(v & 0xFFFF); }
    // The source must not lie inside this writer's own vector, since the insert may move its
    // storage.
    void raw(const void* p, std::size_t n) {
        const auto* b = static_cast<const std::uint8_t*>(p);
        bytes.insert(bytes.end(), b, b + n);
    }
    void raw(const std::vector<std::uint8_t>& v) { bytes.insert(bytes.end(), v.begin(), v.end()); }
    // A text in a field of exactly n bytes, NUL padded (cut when longer).
    void fixed_string(const std::string& s, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i) u8(i < s.size() ? static_cast<std::uint8_t>(s[i]) : 0);
    }
    void zeros(std::size_t n) { bytes.insert(bytes.end(), n, 0); }
    // The alignment a must not be zero. A size of 13 aligned to 8 gains three zeros, and a size of
    // 16 gains none.
    void align(std::size_t a) { while (bytes.size() % a) u8(0); }
    void pad_to(std::size_t n) { if (bytes.size() < n) zeros(n - bytes.size()); }

    // Grows the buffer with zeros when the field passes the end: writing at 8 in a 4-byte buffer
    // leaves 12 bytes, with 4 to 7 zero.
    void put_u32(std::size_t at, std::uint32_t v) {
        if (bytes.size() < at + 4) bytes.resize(at + 4);
        for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    }
    void put_u16(std::size_t at, std::uint16_t v) {
        if (bytes.size() < at + 2) bytes.resize(at + 2);
        bytes[at] = v & 0xFF; bytes[at + 1] = v >> 8;
    }
    void put_f32(std::size_t at, float v) { std::uint32_t b; std::memcpy(&b, &v, 4); put_u32(at, b); }
};

}  // namespace pel::authoring
