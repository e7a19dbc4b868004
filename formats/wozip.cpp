#include "formats/wozip.h"

#include <array>
#include <cstring>
#include <exception>

#include "formats/decode_error.h"
#include "platform/memory_usage.h"

namespace pel {
namespace {

constexpr std::uint64_t kSlack = kWozipSlack;
// Most output of one step: a 65,535-byte copy, a raw block of up to 65,537
// bytes and the slack of either.
constexpr std::uint64_t kStepMargin = 2 * 65536 + 2 * kSlack;
// Output made ready at a time: a part of the cache, so it is still there when decoded into.
constexpr std::uint64_t kGrowStep = 256u << 10;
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

// Copies in whole chunks of N <= dist bytes; the last may run up to N - 1
// bytes past the copy, into bytes written later or the buffer's slack.
template <std::uint64_t N>
inline void copy_chunks(std::uint8_t* dst, std::uint64_t dist, std::uint64_t len) {
    std::uint64_t i = 0;
    do {
        std::memcpy(dst + i, dst + i - dist, N);
        i += N;
    } while (i < len);
}

// Multiples of each distance below 8 that reach at least 8 bytes back.
constexpr std::uint8_t kPatternStep[8] = {0, 8, 8, 9, 8, 10, 12, 14};

// The copy of one code whose source lies wholly in the payload (dist <= payload
// offset), writing up to 31 bytes past the copy into bytes that are written
// later or into the slack. Long copies move 32 bytes at a time.
inline void match_copy(std::uint8_t* dst, std::uint64_t dist, std::uint64_t len) {
    const std::uint8_t* src = dst - dist;
    if (dist >= 16) {
        // Short copies move no more than they must: later codes read these bytes
        // back soon, and a load that straddles two recent stores waits for both.
        if (len <= 16) return static_cast<void>(std::memcpy(dst, src, 16));
        if (dist < 32) return copy_chunks<16>(dst, dist, len);
        if (dist >= len && len >= 256) return static_cast<void>(std::memcpy(dst, src, len));
        return copy_chunks<32>(dst, dist, len);
    }
    if (dist >= 8) return copy_chunks<8>(dst, dist, len);
    // A repeating pattern: its first 8 bytes one at a time, then 8 at a time from
    // a whole number of periods back, which no longer overlaps.
    if (dist == 1 && len > 64) return static_cast<void>(std::memset(dst, src[0], len));
    for (int i = 0; i < 8; ++i) dst[i] = dst[i - static_cast<std::ptrdiff_t>(dist)];
    if (len <= 8) return;
    const std::uint64_t step = kPatternStep[dist];
    for (std::uint64_t i = 8; i < len; i += 8) std::memcpy(dst + i, dst + i - step, 8);
}

// The copy of one code at payload offset `at`; what lies before the payload
// reads as the zero prefix.
template <bool Slack>
inline void back_reference(std::uint8_t* out, std::uint64_t at, std::uint64_t dist, std::uint64_t len) {
    std::uint8_t* dst = out + at;
    if (dist > at) {
        const std::uint64_t z = dist - at < len ? dist - at : len;
        std::memset(dst, 0, z);
        if (len > z) copy_back(dst + z, dist, len - z);
        return;
    }
    if constexpr (Slack) {
        if (dist >= 16) return copy_chunks<16>(dst, dist, len);
        if (dist >= 8) return copy_chunks<8>(dst, dist, len);
    }
    copy_back(dst, dist, len);
}

// One dictionary code, read from bytes known to hold all of it.
struct Code {
    std::uint64_t len, dist, size;
    unsigned tail;
};

inline Code parse_code(const std::uint8_t* c) {
    const unsigned b0 = c[0], b1 = c[1];
    if (b0 < 0xC0) return {(b0 >> 5) + 4u, ((b0 & 0x0Cu) << 6) | b1, 2, b0 & 3};
    const unsigned b2 = c[2];
    if (b0 < 0xE0) return {(b0 & 0x1Fu) + 4, ((b1 >> 2) << 8) | b2, 3, b1 & 3};
    const std::uint64_t x = (b0 & 0x10u) << 10;
    if (b0 & 0x0F) return {(b0 & 0x0Fu) + 3, x + (((b1 >> 2) << 8) | b2), 3, b1 & 3};
    if (b1 != 0) return {b1 + 18u, x + (((b2 >> 2) << 8) | c[3]), 4, b2 & 3};
    return {(b2 << 8) | c[3], x + (((c[4] >> 2u) << 8) | c[5]), 6, c[4] & 3u};
}

// The message for a code that does not fit in the `avail` input bytes left.
inline const char* code_past_end(const std::uint8_t* c, std::uint64_t avail) {
    if (avail < 2) return "wozip: dict code past end of input";
    if (c[0] < 0xC0) return nullptr;
    if (c[0] < 0xE0) return avail < 3 ? "wozip: dict(C0) past end of input" : nullptr;
    if (avail < 3) return "wozip: dict(E0) past end of input";
    if (c[0] & 0x0F) return nullptr;
    if (avail < 4) return "wozip: dict(E0/ext) past end of input";
    if (c[1] == 0 && avail < 6) return "wozip: dict(E0/veryext) past end";
    return nullptr;
}

template <bool Slack>
inline bool copy_match(WozipState& s, unsigned& tail, const char*& message) {
    if (s.in_pos > s.in.size) return message = "wozip: dict code past end of input", false;
    const std::uint8_t* c = s.in.data + s.in_pos;
    if ((message = code_past_end(c, s.in.size - s.in_pos))) return false;
    const Code code = parse_code(c);
    const std::uint64_t len = code.len, dist = code.dist;
    tail = code.tail;
    s.in_pos += code.size;
    if (dist == 0 || dist > s.out_pos) return message = "wozip: bad backreference distance", false;
    if (s.out_pos < kWozipPrefix || s.out_pos > s.out_end || len > s.out_end - s.out_pos)
        return message = "wozip: dict copy overrun", false;

    back_reference<Slack>(s.out, s.out_pos - kWozipPrefix, dist, len);
    s.out_pos += len;
    return true;
}

// A block of at most 64 bytes in 16-byte moves, writing up to 61 bytes past it
// into bytes written later or the slack; the source has 64 bytes.
inline void copy_short_block(std::uint8_t* dst, const std::uint8_t* src, std::uint64_t len) {
    std::memcpy(dst, src, 16);
    std::memcpy(dst + 16, src + 16, 16);
    if (len > 32) {
        std::memcpy(dst + 32, src + 32, 16);
        std::memcpy(dst + 48, src + 48, 16);
    }
}

// One raw block at the input position; with slack, a block of up to 64 bytes
// is copied in 16-byte moves when the input has room.
template <bool Slack>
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
    std::uint8_t* dst = s.out + (s.out_pos - kWozipPrefix);
    if (Slack && len <= 64 && size - p >= 64) {
        copy_short_block(dst, in + p, len);
    } else {
        std::memcpy(dst, in + p, len);
    }
    s.in_pos = p + len;
    s.out_pos += len;
    return true;
}

// A raw block at ip with at least 3 input bytes there, from locals only: its
// bytes may alias nothing read here.
inline bool local_raw_block(const std::uint8_t* in, std::uint64_t isize, std::uint64_t& ip, std::uint8_t* ob,
                            std::uint64_t oend, std::uint64_t& op, const char*& message) {
    std::uint64_t len = in[ip];
    std::uint64_t at = ip + 1;
    if (len != 0) {
        len += 2;
    } else {
        len = in[ip + 1] | (static_cast<std::uint64_t>(in[ip + 2]) << 8);
        at = ip + 3;
    }
    if (len > oend - op || len > isize - at) return message = "wozip: raw block overrun", false;
    if (len <= 64 && isize - at >= 64) {
        copy_short_block(ob + op, in + at, len);
    } else {
        std::memcpy(ob + op, in + at, len);
    }
    ip = at + len;
    op += len;
    return true;
}

// The three-byte codes by their first byte less 0xC0: the length, and above it the
// distance's 16,384 step; 0 for the longer forms.
constexpr std::array<std::uint32_t, 64> make_three_byte_forms() {
    std::array<std::uint32_t, 64> forms{};
    for (unsigned b = 0xC0; b < 0x100; ++b) {
        if (b < 0xE0)
            forms[b - 0xC0] = (b & 0x1F) + 4;
        else if (b & 0x0F)
            forms[b - 0xC0] = ((b & 0x0F) + 3) | ((b & 0x10) << 10) << 8;
    }
    return forms;
}
constexpr std::array<std::uint32_t, 64> kThreeByteForms = make_three_byte_forms();

// Output a short code and its tail write at most (35 bytes and 15 of overrun, 2 literals).
constexpr std::uint64_t kHotMargin = 64;

// Decodes codes and their tails while at least 8 input bytes remain, with
// fewer checks; it stops at a code boundary when a code might fail, so the
// exact path reports it. False on a failing tail, with its message.
// It also stops once the output reaches `window`, the end of the bytes made
// ready so far less what one code and its tail can write.
bool fast_loop(WozipState& s, std::uint64_t window, const char*& message) {
    const std::uint8_t* in = s.in.data;
    const std::uint64_t isize = s.in.size;
    std::uint64_t ip = s.in_pos;
    std::uint8_t* const ob = s.out;
    std::uint64_t op = s.out_pos - kWozipPrefix;
    const std::uint64_t oend = s.out_end - kWozipPrefix;
    const std::uint64_t limit = window < oend ? window : oend;
    // Below this output position no short code and its tail can reach the end, so
    // the hot loop checks neither; what it does not take goes to the loop body below.
    // A payload shorter than the margin has no such position.
    const std::uint64_t hot_end = oend >= kHotMargin ? oend - kHotMargin : 0;
    const std::uint64_t hot_limit = hot_end < limit ? hot_end : limit;
    while (op < limit && isize - ip >= 8) {
        // The codes of two or three bytes whose source lies 16 or more bytes back
        // in the payload, with their tails: nearly every code.
        while (op < hot_limit && isize - ip >= 8) {
            const std::uint8_t* c = in + ip;
            const unsigned b0 = c[0], b1 = c[1];
            unsigned len, dist, t, size;
            if (b0 < 0xC0) {
                len = (b0 >> 5) + 4, dist = ((b0 & 0x0Cu) << 6) | b1, t = b0 & 3, size = 2;
            } else {
                const std::uint32_t form = kThreeByteForms[b0 - 0xC0];
                if (form == 0) break;  // E0 and F0: four or six bytes
                len = form & 0xFF, dist = ((((b1 >> 2) << 8) | c[2]) + (form >> 8)), t = b1 & 3, size = 3;
            }
            if (dist < 16 || dist > op) break;
            ip += size;
            std::uint8_t* dst = ob + op;
            const std::uint8_t* src = dst - dist;
            std::memcpy(dst, src, 16);
            if (len > 16) [[unlikely]] {
                if (dist >= 32) {
                    std::memcpy(dst + 16, src + 16, 16);
                    if (len > 32) std::memcpy(dst + 32, src + 32, 16);
                } else {
                    copy_chunks<16>(dst + 16, dist, len - 16);
                }
            }
            op += len;
            if (t != 0) {
                // One or two literals, or none (3): two bytes moved either way.
                std::memcpy(ob + op, in + ip, 2);
                const unsigned lit = (0x24u >> (2 * t)) & 3;
                ip += lit;
                op += lit;
                continue;
            }
            if (!local_raw_block(in, isize, ip, ob, oend, op, message)) return false;
        }
        if (op >= limit || isize - ip < 8) break;
        const std::uint8_t* c = in + ip;
        std::uint64_t len, dist, size;
        unsigned t;
        if (c[0] < 0xC0) {  // the short form, by far the most common
            len = (c[0] >> 5) + 4u;
            dist = ((c[0] & 0x0Cu) << 6) | c[1];
            size = 2;
            t = c[0] & 3u;
        } else {
            const Code code = parse_code(c);
            len = code.len, dist = code.dist, size = code.size, t = code.tail;
        }
        if (dist == 0 || len > oend - op) break;
        ip += size;
        if (dist <= op) [[likely]]
            match_copy(ob + op, dist, len);
        else
            back_reference<true>(ob, op, dist, len);
        op += len;
        if (op == oend) break;
        if (t == 0 && isize - ip < 3) {  // near the end: the exact path reports what is missing
            s.in_pos = ip;
            s.out_pos = op + kWozipPrefix;
            if (!raw_block<true>(s, message)) return false;
            ip = s.in_pos;
            op = s.out_pos - kWozipPrefix;
        } else if (t == 0) {
            if (!local_raw_block(in, isize, ip, ob, oend, op, message)) return false;
        } else if (t != 3) {
            if (t > oend - op) {
                message = "wozip: post-literal overrun";
                return false;
            }
            ob[op] = in[ip];
            ob[op + 1] = in[ip + 1];  // input has room; a second byte past t is rewritten later or is slack
            ip += t;
            op += t;
        }
    }
    s.in_pos = ip;
    s.out_pos = op + kWozipPrefix;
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
    // An empty vector is decoded into, so its storage serves again; one that holds
    // bytes keeps them until a fresh buffer has decoded whole.
    std::vector<std::uint8_t> fresh;
    const bool in_place = out.empty();
    std::vector<std::uint8_t>& buffer = in_place ? out : fresh;
    const std::size_t given_capacity = buffer.capacity();
    auto fail = [&](const char* message) {
        if (in_place) {
            out.clear();
            if (out.capacity() != given_capacity) std::vector<std::uint8_t>().swap(out);  // what a false size reserved
        }
        return decode_fail(error, message);
    };
    // The whole buffer is reserved (the system maps untouched pages lazily) but
    // made ready, that is zeroed, only a little ahead of the output, so a
    // stream that falls short costs what it wrote, not what its header claims,
    // and the bytes are still in the cache when they are decoded.
    const std::uint64_t full = unpacked_size + kSlack;
    try {
        buffer.reserve(full);
    } catch (const std::exception&) {
        return fail("wozip: out of memory");
    }
    if (buffer.capacity() != given_capacity) platform::prefer_huge_pages(buffer.data(), buffer.capacity());
    auto ready_for_step = [&](std::uint64_t payload_pos) {
        if (buffer.size() == full || payload_pos + kStepMargin <= buffer.size()) return;
        const std::uint64_t want = payload_pos + kStepMargin + kGrowStep;
        buffer.resize(want < full ? want : full);
    };
    // Where the fast loop must hand back so that the buffer can be made ready.
    auto window = [&] { return buffer.size() == full ? full : buffer.size() - kStepMargin; };

    WozipState s;
    s.in = packed;
    ready_for_step(0);
    s.out = buffer.data();
    s.out_end = kWozipPrefix + unpacked_size;
    const char* message = nullptr;
    if (!raw_block<true>(s, message)) return fail(message);
    while (s.out_pos < s.out_end && s.in_pos < packed.size) {
        ready_for_step(s.out_pos - kWozipPrefix);
        if (!fast_loop(s, window(), message)) return fail(message);
        ready_for_step(s.out_pos - kWozipPrefix);
        if (s.out_pos == s.out_end || s.in_pos >= packed.size) break;
        unsigned tail = 3;
        if (!copy_match<true>(s, tail, message)) return fail(message);
        if (s.out_pos == s.out_end) break;
        if (tail == 0) {
            if (!raw_block<true>(s, message)) return fail(message);
        } else if (tail != 3) {
            if (tail > packed.size - s.in_pos || tail > s.out_end - s.out_pos) return fail("wozip: post-literal overrun");
            std::uint8_t* dst = s.out + (s.out_pos - kWozipPrefix);
            const std::uint8_t* src = packed.data + s.in_pos;
            dst[0] = src[0];
            if (tail == 2) dst[1] = src[1];
            s.in_pos += tail;
            s.out_pos += tail;
        }
    }
    if (s.out_pos != s.out_end) {
        const std::string shortfall =
            "wozip: stream ended " + std::to_string(s.out_end - s.out_pos) + " bytes short";
        return fail(shortfall.c_str());
    }
    buffer.resize(unpacked_size);
    if (!in_place) out = std::move(fresh);
    if (consumed) *consumed = s.in_pos;
    return decode_ok(error);
}

}  // namespace pel
