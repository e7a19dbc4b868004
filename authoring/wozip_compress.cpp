/*
 * Compresses by replacing repeated byte runs with length and distance codes. wozip_compress walks
 * the input, asks MatchFinder for the longest earlier copy at each position, and passes
 * alternating literals and codes to Encoder. A position has to be inserted before later positions
 * can match it. The two low bits of a code's tail byte say what follows, so Encoder goes back and
 * changes them once the next literals are known.
 */
#include "authoring/wozip_compress.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

namespace pel::authoring {
namespace {

// The largest distance a code can hold: 14 bits plus the 0x10 flag, which adds 16384.
constexpr std::size_t kMaxDistance = 32767;
constexpr std::size_t kMinMatch = 4;
constexpr std::size_t kMaxMatch = 65535;
constexpr std::size_t kMaxRaw = 65535;
constexpr int kHashBits = 16;
// Limits how many candidates are tried per position, trading some compression for bounded time on
// repetitive input.
constexpr int kMaxChain = 48;

struct Match {
    std::size_t length = 0;
    std::size_t distance = 0;
};

class Encoder {
public:
    std::vector<std::uint8_t> out;

    // A dictionary code; its tail stays 3 until literals follow it.
    void code(std::size_t len, std::size_t dist) {
        const auto u8 = [](std::size_t v) { return static_cast<std::uint8_t>(v); };
        const std::size_t x = dist >= 16384 ? 0x10 : 0;
        const std::size_t d = dist & 0x3FFF;
        // The shortest form: a length of 6 at distance 300 becomes 0x47 0x2C. Its first byte stays
        // below 0xC0, which keeps it apart from the forms below.
        if (len >= 4 && len <= 9 && dist <= 1023) {
            tail_at_ = out.size();
            out.push_back(u8(((len - 4) << 5) | ((dist >> 8) << 2) | 3));
            out.push_back(u8(dist & 0xFF));
        } else if (len >= 4 && len <= 35 && dist <= 16383) {
            out.push_back(u8(0xC0 | (len - 4)));
            tail_at_ = out.size();
            out.push_back(u8(((d >> 8) << 2) | 3));
            out.push_back(u8(d & 0xFF));
        } else if (len >= 4 && len <= 18) {
            // Reached only for distances above 16383. The low four bits hold 1 to 15; leaving them
            // 0 marks the longer forms below.
            out.push_back(u8(0xE0 | x | (len - 3)));
            tail_at_ = out.size();
            out.push_back(u8(((d >> 8) << 2) | 3));
            out.push_back(u8(d & 0xFF));
        } else if (len >= 19 && len <= 273) {
            out.push_back(u8(0xE0 | x));
            // Lengths 19 to 273 are stored as 1 to 255, which leaves 0 free to announce a 16-bit
            // length.
            out.push_back(u8(len - 18));
            tail_at_ = out.size();
            out.push_back(u8(((d >> 8) << 2) | 3));
            out.push_back(u8(d & 0xFF));
        } else {
            out.push_back(u8(0xE0 | x));
            out.push_back(0);
            out.push_back(u8(len >> 8));
            out.push_back(u8(len & 0xFF));
            tail_at_ = out.size();
            out.push_back(u8(((d >> 8) << 2) | 3));
            out.push_back(u8(d & 0xFF));
        }
        started_ = true;
    }

    // Literal bytes: the stream's first raw block, a code's literal tail, or
    // raw blocks chained by empty codes when longer than one block holds.
    void literals(const std::uint8_t* p, std::size_t n) {
        // Nothing to add after a code: its tail of 3 already says that another code follows
        // directly. An unstarted stream goes on instead, so empty input still gets a raw block of
        // length 0.
        if (started_ && n == 0) return;
        for (;;) {
            std::size_t k;
            if (started_ && n <= 2) {
                // One or two bytes need no block of their own; the previous code's tail carries
                // the count.
                set_tail(static_cast<unsigned>(n));
                out.insert(out.end(), p, p + n);
                return;
            }
            // Tail 0 announces a raw block. The stream's very first block has no code before it to
            // mark.
            if (started_) set_tail(0);
            k = std::min(n, kMaxRaw);
            // Lengths 3 to 257 fit one byte as 1 to 255. Others follow a 0 byte, low byte first,
            // so 300 is written as 0, 0x2C, 0x01.
            if (k >= 3 && k <= 257) {
                out.push_back(static_cast<std::uint8_t>(k - 2));
            } else {
                out.push_back(0);
                out.push_back(static_cast<std::uint8_t>(k & 0xFF));
                out.push_back(static_cast<std::uint8_t>(k >> 8));
            }
            out.insert(out.end(), p, p + k);
            started_ = true;
            p += k;
            n -= k;
            if (n == 0) return;
            code(0, 1);  // copies nothing; carries the next tail
        }
    }

private:
    // Valid only while the newest item in the stream is a code, so two calls to literals need a
    // code between them; otherwise an earlier byte would be changed.
    void set_tail(unsigned t) { out[tail_at_] = static_cast<std::uint8_t>((out[tail_at_] & ~3u) | t); }

    bool started_ = false;
    std::size_t tail_at_ = 0;
};

// Hash chains over four-byte prefixes: head_ holds the newest position for each hash, and prev_
// links it to older ones. prev_ is a ring of 32768 entries, so a link lasts as long as its
// position is within reach. Positions are kept in 32 bits.
class MatchFinder {
public:
    explicit MatchFinder(ByteSpan data) : d_(data.data), n_(data.size), head_(1u << kHashBits, kNone), prev_(kMaxDistance + 1) {}

    void insert(std::size_t i) {
        if (i + kMinMatch > n_) return;
        const std::uint32_t h = hash(i);
        prev_[i % prev_.size()] = head_[h];
        head_[h] = static_cast<std::uint32_t>(i);
    }

    Match best(std::size_t i) const {
        Match m;
        if (i + kMinMatch > n_) return m;
        const std::size_t limit = std::min(n_ - i, kMaxMatch);
        std::uint32_t cand = head_[hash(i)];
        for (int chain = 0; chain < kMaxChain && cand != kNone && cand < i && i - cand <= kMaxDistance; ++chain) {
            // A candidate can only beat the best so far if it also matches the byte just past that
            // length, so most losers are dropped with a single comparison.
            if (d_[cand + m.length] == d_[i + m.length] || m.length == 0) {
                // The copy may run into position i itself, which lets a run of equal bytes match
                // at distance 1.
                const std::size_t len = common_length(d_ + cand, d_ + i, limit);
                if (len > m.length) {
                    m.length = len;
                    m.distance = i - cand;
                    if (len == limit) break;
                }
            }
            const std::uint32_t next = prev_[cand % prev_.size()];
            // Links must lead strictly backwards. kNone is larger than any position, so the end of
            // a chain stops here too.
            if (next >= cand) break;
            cand = next;
        }
        if (m.length < kMinMatch) m = Match{};
        return m;
    }

private:
    static constexpr std::uint32_t kNone = 0xFFFFFFFFu;

    // How many bytes a and b have in common, up to limit; eight at a time.
    static std::size_t common_length(const std::uint8_t* a, const std::uint8_t* b, std::size_t limit) {
        std::size_t len = 0;
        while (len + 8 <= limit) {
            std::uint64_t x, y;
            std::memcpy(&x, a + len, 8);
            std::memcpy(&y, b + len, 8);
            // On a little-endian machine the lowest differing bit lies in the first differing
            // byte: 16 to 23 trailing zeros mean two equal bytes.
            if (x != y) return len + static_cast<std::size_t>(std::countr_zero(x ^ y) / 8);
            len += 8;
        }
        while (len < limit && a[len] == b[len]) ++len;
        return len;
    }

    std::uint32_t hash(std::size_t i) const {
        const std::uint32_t v = d_[i] | d_[i + 1] << 8 | d_[i + 2] << 16 | static_cast<std::uint32_t>(d_[i + 3]) << 24;
        return (v * 2654435761u) >> (32 - kHashBits);
    }

    const std::uint8_t* d_;
    std::size_t n_;
    std::vector<std::uint32_t> head_;
    std::vector<std::uint32_t> prev_;
};

}  // namespace

std::vector<std::uint8_t> wozip_compress(ByteSpan data) {
    Encoder enc;
    MatchFinder finder(data);
    const std::uint8_t* d = data.data;
    const std::size_t n = data.size;
    std::size_t lit_start = 0;
    std::size_t i = 0;
    while (i < n) {
        Match m = finder.best(i);
        if (m.length == 0) {
            finder.insert(i++);
            continue;
        }
        // Lazy step: a longer match one byte on wins over this one.
        finder.insert(i);
        const Match next = finder.best(i + 1);
        // The match at i + 1 must be at least two bytes longer: after a 4-byte match, 6 wins and 5
        // does not. When it wins, byte i joins the pending literals.
        if (next.length > m.length + 1) {
            ++i;
            continue;
        }
        enc.literals(d + lit_start, i - lit_start);
        enc.code(m.length, m.distance);
        // A position more than the window's reach before the match's end can never be a candidate.
        const std::size_t first = m.length > kMaxDistance ? m.length - kMaxDistance : 1;
        for (std::size_t k = first; k < m.length; ++k) finder.insert(i + k);
        i += m.length;
        lit_start = i;
    }
    // Flushes whatever follows the last match, or the whole input if nothing matched.
    enc.literals(d + lit_start, n - lit_start);
    return std::move(enc.out);
}

}  // namespace pel::authoring
