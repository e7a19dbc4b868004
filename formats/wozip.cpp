#include "formats/wozip.h"

#include <cstring>
#include <new>

#include "formats/decode_error.h"

namespace pel {
namespace {

// Writable bytes past the end of the decode buffer, so short copies may overrun.
constexpr std::uint64_t kSlack = 32;
// No code expands to more than 10,923 output bytes per input byte (65,535 from 6).
constexpr std::uint64_t kMaxExpansion = 10923;

// Forward copy with the semantics of a byte-by-byte copy from dist bytes back;
// the source starts inside the buffer.
inline void copy_back(std::uint8_t* dst, std::uint64_t dist, std::uint64_t len) {
    if (dist >= len) {
        std::memcpy(dst, dst - dist, len);
        return;
    }
    if (dist == 1) {
        std::memset(dst, dst[-1], len);
        return;
    }
    // The bytes from dst - dist repeat with period dist, so each pass can copy
    // everything written since then in one non-overlapping block.
    std::uint64_t step = dist;
    while (len > 0) {
        const std::uint64_t n = step < len ? step : len;
        std::memcpy(dst, dst - step, n);
        dst += n;
        len -= n;
        step *= 2;
    }
}

template <bool Slack>
inline bool copy_match(WozipState& s, unsigned& tail, const char*& message) {
    const std::uint8_t* in = s.in.data;
    const std::uint64_t size = s.in.size;
    const std::uint64_t p = s.in_pos;
    if (p + 2 > size) return message = "wozip: dict code past end of input", false;
    const unsigned b0 = in[p];
    const unsigned b1 = in[p + 1];
    std::uint64_t len, dist;
    if (b0 < 0xC0) {
        len = (b0 >> 5) + 4;
        dist = ((b0 >> 2) & 3) * 256 + b1;
        tail = b0 & 3;
        s.in_pos = p + 2;
    } else if (b0 < 0xE0) {
        if (!(p + 2 < size)) return message = "wozip: dict(C0) past end of input", false;
        len = (b0 & 0x1F) + 4;
        dist = (b1 >> 2) * 256 + in[p + 2];
        tail = b1 & 3;
        s.in_pos = p + 3;
    } else {
        if (!(p + 2 < size)) return message = "wozip: dict(E0) past end of input", false;
        const std::uint64_t x = (b0 & 0x10) ? 16384 : 0;
        const unsigned b2 = in[p + 2];
        if (b0 & 0x0F) {
            len = (b0 & 0x0F) + 3;
            dist = x + (b1 >> 2) * 256 + b2;
            tail = b1 & 3;
            s.in_pos = p + 3;
        } else {
            if (!(p + 3 < size)) return message = "wozip: dict(E0/ext) past end of input", false;
            const unsigned b3 = in[p + 3];
            if (b1 != 0) {
                len = b1 + 18;
                dist = x + (b2 >> 2) * 256 + b3;
                tail = b2 & 3;
                s.in_pos = p + 4;
            } else {
                if (!(p + 6 <= size)) return message = "wozip: dict(E0/veryext) past end", false;
                len = b2 * 256 + b3;
                dist = x + (in[p + 4] >> 2) * 256 + in[p + 5];
                tail = in[p + 4] & 3;
                s.in_pos = p + 6;
            }
        }
    }
    if (dist == 0 || dist > s.out_pos) return message = "wozip: bad backreference distance", false;
    if (s.out_pos < kWozipPrefix || s.out_pos > s.out_end || len > s.out_end - s.out_pos)
        return message = "wozip: dict copy overrun", false;

    std::uint8_t* dst = s.out + (s.out_pos - kWozipPrefix);
    s.out_pos += len;
    std::uint64_t src = s.out_pos - len - dist;  // position in prefix terms
    if (src < kWozipPrefix) {
        // Reads from the zero prefix.
        const std::uint64_t z = kWozipPrefix - src < len ? kWozipPrefix - src : len;
        std::memset(dst, 0, z);
        dst += z;
        len -= z;
        if (len == 0) return true;
    }
    if constexpr (Slack) {
        if (dist >= 16 && len <= 16) {
            std::memcpy(dst, dst - dist, 16);
            return true;
        }
    }
    copy_back(dst, dist, len);
    return true;
}

// One raw block at the input position.
inline bool raw_block(WozipState& s, const char*& message) {
    const std::uint8_t* in = s.in.data;
    const std::uint64_t size = s.in.size;
    std::uint64_t p = s.in_pos;
    if (p >= size) return message = "wozip: raw block past end of input", false;
    std::uint64_t len = in[p];
    if (len != 0) {
        len += 2;
        p += 1;
    } else {
        if (size - p < 3) return message = "wozip: raw u16 length past end of input", false;
        len = in[p + 1] | (static_cast<std::uint64_t>(in[p + 2]) << 8);
        p += 3;
    }
    if (len > s.out_end - s.out_pos || len > size - p) return message = "wozip: raw block overrun", false;
    std::memcpy(s.out + (s.out_pos - kWozipPrefix), in + p, len);
    s.in_pos = p + len;
    s.out_pos += len;
    return true;
}

}  // namespace

bool wozip_copy_match(WozipState& state, unsigned& tail, std::string* error) {
    const char* message = nullptr;
    if (!copy_match<false>(state, tail, message)) return decode_fail(error, message);
    return true;
}

bool wozip_decompress(ByteSpan packed, std::uint64_t unpacked_size, std::vector<std::uint8_t>& out,
                      std::string* error, std::uint64_t* consumed) {
    if (unpacked_size > kWozipMaxUnpacked ||
        (packed.size < kWozipMaxUnpacked && unpacked_size > packed.size * kMaxExpansion))
        return decode_fail(error, "wozip: unpacked size is larger than the stream can hold");
    std::vector<std::uint8_t> buffer;
    try {
        buffer.resize(unpacked_size + kSlack);
    } catch (const std::bad_alloc&) {
        return decode_fail(error, "wozip: out of memory");
    }

    WozipState s;
    s.in = packed;
    s.out = buffer.data();
    s.out_end = kWozipPrefix + unpacked_size;
    const char* message = nullptr;
    if (!raw_block(s, message)) return decode_fail(error, message);
    while (s.out_pos < s.out_end && s.in_pos < packed.size) {
        unsigned tail = 3;
        if (!copy_match<true>(s, tail, message)) return decode_fail(error, message);
        if (s.out_pos == s.out_end) break;
        if (tail == 0) {
            if (!raw_block(s, message)) return decode_fail(error, message);
        } else if (tail != 3) {
            if (tail > packed.size - s.in_pos || tail > s.out_end - s.out_pos)
                return decode_fail(error, "wozip: post-literal overrun");
            std::uint8_t* dst = s.out + (s.out_pos - kWozipPrefix);
            const std::uint8_t* src = packed.data + s.in_pos;
            dst[0] = src[0];
            if (tail == 2) dst[1] = src[1];
            s.in_pos += tail;
            s.out_pos += tail;
        }
    }
    if (s.out_pos != s.out_end) {
        if (error) *error = "wozip: stream ended " + std::to_string(s.out_end - s.out_pos) + " bytes short";
        return false;
    }
    buffer.resize(unpacked_size);
    out = std::move(buffer);
    if (consumed) *consumed = s.in_pos;
    return decode_ok(error);
}

}  // namespace pel
