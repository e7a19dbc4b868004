// Any bytes as a whole WAD archive. The payload and the message must match a
// plain byte-at-a-time decoder of the same stream.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "formats/name_hash.h"
#include "formats/wad.h"
#include "formats/wozip.h"

namespace {

// The stream rules, one byte at a time, into a buffer with the zero prefix in front.
bool reference_decode(const std::uint8_t* in, std::size_t n, std::uint64_t u, std::vector<std::uint8_t>& out,
                      std::string& error) {
    // Sizes count from the front of buf, so end includes the 65536 zero bytes that let early
    // copies reach back before the first output byte.
    const std::uint64_t end = 65536 + u;
    std::vector<std::uint8_t> buf(65536);
    std::size_t p = 0;
    // The order and wording of the failures are compared as well, so they must stay in step with
    // wozip_decompress.
    auto fail = [&](const char* m) { return error = m, false; };
    auto raw = [&]() {
        if (p >= n) return fail("wozip: raw block past end of input");
        std::uint64_t len = in[p];
        // A nonzero length byte stands for two more literals than its value, so 1 gives 3; a zero
        // byte is followed by a little-endian u16 length.
        if (len) { len += 2; p += 1; }
        else {
            if (n - p < 3) return fail("wozip: raw u16 length past end of input");
            len = in[p + 1] | in[p + 2] << 8;
            p += 3;
        }
        if (buf.size() + len > end || len > n - p) return fail("wozip: raw block overrun");
        while (len--) buf.push_back(in[p++]);
        return true;
    };
    // The stream opens with a raw block, even when u is 0.
    if (!raw()) return false;
    while (buf.size() < end && p < n) {
        if (p + 2 > n) return fail("wozip: dict code past end of input");
        const unsigned b0 = in[p], b1 = in[p + 1];
        std::uint64_t len, dist;
        unsigned t;
        // Near copy: bytes 0x25 0x10 give len 1 + 4 = 5, dist 1 * 256 + 16 = 272 and t = 1.
        if (b0 < 0xC0) { len = (b0 >> 5) + 4; dist = ((b0 >> 2) & 3) * 256 + b1; t = b0 & 3; p += 2; }
        else if (b0 < 0xE0) {
            if (!(p + 2 < n)) return fail("wozip: dict(C0) past end of input");
            len = (b0 & 0x1F) + 4; dist = (b1 >> 2) * 256 + in[p + 2]; t = b1 & 3; p += 3;
        } else {
            if (!(p + 2 < n)) return fail("wozip: dict(E0) past end of input");
            const std::uint64_t x = (b0 & 0x10) ? 16384 : 0;
            // Far copy: bytes 0xF1 0x05 0x02 give x = 16384, len 1 + 3 = 4, dist 16384 + 256 + 2 =
            // 16642 and t = 1.
            if (b0 & 0x0F) { len = (b0 & 0x0F) + 3; dist = x + (b1 >> 2) * 256 + in[p + 2]; t = b1 & 3; p += 3; }
            else {
                if (!(p + 3 < n)) return fail("wozip: dict(E0/ext) past end of input");
                // With the low four bits zero the length is extended: a nonzero b1 gives 19 to
                // 273, a zero b1 puts a big-endian u16 length next.
                if (b1) { len = b1 + 18; dist = x + (in[p + 2] >> 2) * 256 + in[p + 3]; t = in[p + 2] & 3; p += 4; }
                else {
                    if (!(p + 6 <= n)) return fail("wozip: dict(E0/veryext) past end");
                    len = in[p + 2] * 256 + in[p + 3]; dist = x + (in[p + 4] >> 2) * 256 + in[p + 5];
                    t = in[p + 4] & 3; p += 6;
                }
            }
        }
        if (dist == 0 || dist > buf.size()) return fail("wozip: bad backreference distance");
        if (buf.size() + len > end) return fail("wozip: dict copy overrun");
        // One byte at a time, so a copy may overlap its own output: a distance of 1 repeats the
        // last byte len times.
        for (std::uint64_t i = 0; i < len; ++i) buf.push_back(buf[buf.size() - dist]);
        // A full output ends the decode before t is acted on, and input left over is no error.
        if (buf.size() == end) break;
        // A t of 0 calls for a raw block, 1 or 2 for that many literals, and 3 for another copy
        // straight away.
        if (t == 0) {
            if (!raw()) return false;
        } else if (t != 3) {
            if (t > n - p || buf.size() + t > end) return fail("wozip: post-literal overrun");
            for (unsigned i = 0; i < t; ++i) buf.push_back(in[p++]);
        }
    }
    if (buf.size() != end) return error = "wozip: stream ended " + std::to_string(end - buf.size()) + " bytes short", false;
    out.assign(buf.begin() + 65536, buf.end());
    return true;
}

// A decode the decoder accepted to allocate for must match the reference.
void check_against_reference(const std::uint8_t* in, std::size_t n, std::uint64_t u, bool ok,
                             const std::vector<std::uint8_t>& payload, const std::string& error) {
    // Failures outside the stream and a refused unpacked size are not compared, because the
    // reference has no such checks.
    if (!ok && (error.rfind("wozip: ", 0) != 0 || error.rfind("wozip: unpacked size", 0) == 0)) return;
    std::vector<std::uint8_t> expected;
    std::string expected_error;
    const bool expected_ok = reference_decode(in, n, u, expected, expected_error);
    // The verdicts must agree first; then the payloads are compared on success, the exact messages
    // on failure.
    if (expected_ok != ok || (ok ? expected != payload : expected_error != error)) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const pel::ByteSpan file{data, size};
    pel::WadHeader header;
    std::vector<std::uint8_t> payload;
    std::string error;
    const bool ok = pel::read_wad_payload(file, header, payload, &error);
    if (ok) {
        if (payload.size() != header.unpacked_size() || !error.empty()) __builtin_trap();
        (void)pel::payload_crc({payload.data(), payload.size()});
    } else if (error.empty()) {
        __builtin_trap();
    }
    if (!ok && error.rfind("wozip: ", 0) != 0) return 0;  // the stream was not reached
    if (header.unpacked_size() <= (1u << 22))
        check_against_reference(data + 192, header.packed_size(), header.unpacked_size(), ok, payload, error);
    // The same stream stated to unpack to a short payload, where the decoder has
    // little room to read ahead near the end.
    const std::uint64_t short_size = header.unpacked_size() % 128;
    std::vector<std::uint8_t> short_payload;
    std::string short_error;
    // Also runs after a failed first decode, provided the stream was reached; short_size is 0 to
    // 127, and 256 becomes 0.
    const bool short_ok =
        pel::wozip_decompress({data + 192, header.packed_size()}, short_size, short_payload, &short_error);
    check_against_reference(data + 192, header.packed_size(), short_size, short_ok, short_payload, short_error);
    return 0;
}
