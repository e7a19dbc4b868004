#pragma once
// Non-owning view of disc bytes and the bounded readers every decoder uses.
#include <cstdint>
#include <cstring>
#include <string>

namespace pel {

struct ByteSpan {
    const std::uint8_t* data = nullptr;
    std::uint64_t size = 0;

    static constexpr std::uint64_t npos = ~std::uint64_t{0};

    // True when [offset, offset + count * stride) lies inside the span.
    bool has_range(std::uint64_t offset, std::uint64_t count, std::uint64_t stride = 1) const {
        if (count == 0) return true;
        if (offset > size) return false;
        if (stride == 0) return true;
        return (size - offset) / stride >= count;
    }

    // The caller guarantees the range; npos as length means the rest of the span.
    ByteSpan slice(std::uint64_t offset, std::uint64_t length = npos) const {
        return {data + offset, length == npos ? size - offset : length};
    }

    std::uint8_t u8_at(std::uint64_t offset) const { return offset < size ? data[offset] : 0; }
    std::uint16_t u16_at(std::uint64_t offset) const {
        if (!has_range(offset, 2)) return 0;
        return static_cast<std::uint16_t>(data[offset] | (data[offset + 1] << 8));
    }
    std::uint32_t u32_at(std::uint64_t offset) const {
        if (!has_range(offset, 4)) return 0;
        return static_cast<std::uint32_t>(data[offset]) | (static_cast<std::uint32_t>(data[offset + 1]) << 8) |
               (static_cast<std::uint32_t>(data[offset + 2]) << 16) |
               (static_cast<std::uint32_t>(data[offset + 3]) << 24);
    }
    std::int16_t i16_at(std::uint64_t offset) const { return static_cast<std::int16_t>(u16_at(offset)); }
    std::int32_t i32_at(std::uint64_t offset) const { return static_cast<std::int32_t>(u32_at(offset)); }
    float f32_at(std::uint64_t offset) const {
        std::uint32_t bits = u32_at(offset);
        float f;
        std::memcpy(&f, &bits, 4);
        return f;
    }
};

// Bytes from offset up to the first NUL, at most max of them; empty when the
// field leaves the span or holds a byte outside 0x20..0x7E.
std::string read_printable_name(ByteSpan span, std::uint64_t offset, std::uint64_t max);

}  // namespace pel
