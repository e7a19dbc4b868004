/*
 * Checks the wozip decoder and compressor against hand-built streams, a plain reference copy and
 * each other. The helpers at the top build raw blocks and test data, and scan reads a packed
 * stream a second way, apart from the decoder. A stream opens with a raw block and then goes on
 * with copy codes, each naming in two bits what follows it: another raw block, one or two
 * literals, or nothing. The stream carries no end mark, so the unpacked size passed by the caller
 * decides where decoding stops. Failing calls are checked for their exact message and for leaving
 * the output vector as it was.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "authoring/wozip_compress.h"
#include "formats/wozip.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// The span is built from the vector's own pointer and length, so the vector has to outlive its
// use.
pel::ByteSpan bytes_span(const Bytes& b) { return {b.data(), b.size()}; }

Bytes cat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A first raw block of n pseudo-random bytes (long form).
Bytes raw_prefix(std::size_t n, Bytes* plain) {
    // A zero first byte marks the long form, with the length in two bytes, low byte first. That
    // limits n to 65535; 40000 is 0x9C40 and is written as 0x40, 0x9C.
    Bytes s = {0, static_cast<std::uint8_t>(n & 0xFF), static_cast<std::uint8_t>(n >> 8)};
    // The fixed seed gives the same bytes on each call, so a failing row can be repeated.
    std::mt19937 rng(7);
    for (std::size_t i = 0; i < n; ++i) {
        const auto b = static_cast<std::uint8_t>(rng());
        s.push_back(b);
        plain->push_back(b);
    }
    return s;
}

// A first raw block of the 20 bytes 1 .. 20 (short form).
Bytes raw20() {
    // In the short form the first byte is the length less 2, so 18 announces 20 bytes. Zero is
    // taken by the long form, which makes 3 the shortest length here.
    Bytes s = {18};
    for (std::uint8_t i = 1; i <= 20; ++i) s.push_back(i);
    return s;
}

// Input past the end of a short payload's stream, so that its decoder has
// bytes to spare where it reads ahead.
const Bytes kSpare(8, 0xEE);

// Byte-by-byte copy from dist back, with the zero prefix in front of `out`.
void reference_copy(Bytes& out, std::size_t len, std::size_t dist) {
    // The size is read again for each byte, so a copy longer than its distance picks up bytes it
    // has just written. With distance 1 the last byte repeats len times.
    for (std::size_t i = 0; i < len; ++i) {
        const std::size_t pos = out.size();
        out.push_back(pos >= dist ? out[pos - dist] : 0);
    }
}

// Makes n bytes that are the same on each run, since the seed depends on n alone. A kind other
// than "random" or "zeros" falls through to the repetitive pattern.
Bytes data_of(const std::string& kind, std::size_t n) {
    Bytes d(n);
    std::mt19937 rng(static_cast<unsigned>(n) + 1);
    for (std::size_t i = 0; i < n; ++i) {
        if (kind == "random") {
            d[i] = static_cast<std::uint8_t>(rng());
        } else if (kind == "zeros") {
            d[i] = (rng() % 97 == 0) ? static_cast<std::uint8_t>(rng()) : 0;
        } else {  // repetitive: phrases repeated at near and far distances
            // The phrase changes every 700 bytes and comes round again after 3500. At i = 1400 it
            // is 2, giving a pattern with a period of 5. The term with 20011 shifts the values by
            // 3 in every second stretch of that length, and about one byte in 211 is altered to
            // break up the matches.
            const std::size_t phrase = (i / 700) % 5;
            d[i] = static_cast<std::uint8_t>(phrase * 31 + (i % (phrase + 3)) + ((i / 20011) & 1) * 3);
            if (rng() % 211 == 0) d[i] ^= 0x5A;
        }
    }
    return d;
}

// Walks a stream and counts the code forms and tail kinds it uses.
struct Forms {
    // Indexed from the shortest code to the longest: 2, 3, 3, 4 and 6 bytes.
    int code[5] = {};
    // Indexed by the two tail bits: 0 is a raw block, 1 and 2 are that many literals, 3 is
    // nothing.
    int tail[4] = {};
    int short_raw = 0, long_raw = 0;
};

// Adds up lengths without copying any bytes. Reads are not checked against the end of s, so it may
// only be given a well-formed stream together with its true unpacked size.
Forms scan(const Bytes& s, std::uint64_t unpacked) {
    Forms f;
    std::size_t p = 0;
    std::uint64_t out = 0;
    auto raw = [&] {
        std::size_t len = s[p];
        if (len) { len += 2; p += 1; ++f.short_raw; }
        else { len = s[p + 1] | s[p + 2] << 8; p += 3; ++f.long_raw; }
        p += len;
        out += len;
    };
    raw();
    while (out < unpacked) {
        const unsigned b0 = s[p];
        unsigned t;
        std::size_t len;
        // The first byte picks the form, and the tests have to run in this order. From 0xE0 up, a
        // zero low half moves the length to the next byte, and a zero there moves it to the two
        // bytes after that. So 0xE0 0x10 means 16 + 18 = 34, and 0xE0 0x00 0x01 0x02 means 258,
        // high byte first, unlike the raw block's length.
        if (b0 < 0xC0) { len = (b0 >> 5) + 4; t = b0 & 3; p += 2; ++f.code[0]; }
        else if (b0 < 0xE0) { len = (b0 & 0x1F) + 4; t = s[p + 1] & 3; p += 3; ++f.code[1]; }
        else if (b0 & 0x0F) { len = (b0 & 0x0F) + 3; t = s[p + 1] & 3; p += 3; ++f.code[2]; }
        else if (s[p + 1]) { len = s[p + 1] + 18u; t = s[p + 2] & 3; p += 4; ++f.code[3]; }
        else { len = s[p + 2] * 256u + s[p + 3]; t = s[p + 4] & 3; p += 6; ++f.code[4]; }
        out += len;
        // The tail of the copy that completes the output is not followed, so it is left out of the
        // counts too.
        if (out >= unpacked) break;
        ++f.tail[t];
        if (t == 0) raw();
        else if (t != 3) { p += t; out += t; }
    }
    return f;
}

}  // namespace

TEST(Wozip, ErrorMessages) {
    struct Row {
        Bytes stream;
        std::uint64_t unpacked;
        std::string message;
    };
    // The byte 0x01 announces 1 + 2 = 3 raw bytes, so codes added to this start with three bytes
    // already written.
    const Bytes abc = {0x01, 'a', 'b', 'c'};
    // Rows that open with three zeros start with an empty long raw block, which brings the decoder
    // straight to the first code. In the row for 4000 bytes the stream yields 3 + 4 = 7, hence
    // 3993 short. The last row has 6 bytes of input and asks for one byte more than 6 * 10923;
    // that factor is the best a code can do, 65535 bytes from 6, rounded up.
    const Row rows[] = {
        {{}, 0, "wozip: raw block past end of input"},
        {{0x00, 0x05}, 10, "wozip: raw u16 length past end of input"},
        {{0x01, 'a', 'b', 'c'}, 0, "wozip: raw block overrun"},
        {{0x05, 'a', 'b'}, 10, "wozip: raw block overrun"},
        {{0x00, 0x00, 0x00, 0x20}, 5, "wozip: dict code past end of input"},
        {{0x00, 0x00, 0x00, 0xC0, 0x03}, 10, "wozip: dict(C0) past end of input"},
        {{0x00, 0x00, 0x00, 0xE1, 0x03}, 10, "wozip: dict(E0) past end of input"},
        {{0x00, 0x00, 0x00, 0xE0, 0x05, 0x03}, 10, "wozip: dict(E0/ext) past end of input"},
        {{0x00, 0x00, 0x00, 0xE0, 0x00, 0x00, 0x05, 0x03}, 10, "wozip: dict(E0/veryext) past end"},
        {{0x00, 0x00, 0x00, 0x03, 0x00}, 10, "wozip: bad backreference distance"},
        {cat(abc, {0x43, 0x01}), 8, "wozip: dict copy overrun"},               // 3 + 6 > 8
        {cat(abc, {0x02, 0x01, 'x', 'y'}), 8, "wozip: post-literal overrun"},  // 3 + 4 + 2 > 8
        {cat(abc, {0x02, 0x01, 'x'}), 20, "wozip: post-literal overrun"},      // literal past input
        {cat(abc, {0x00, 0x01}), 20, "wozip: raw block past end of input"},
        {cat(abc, {0x00, 0x01, 0x00, 0x05}), 20, "wozip: raw u16 length past end of input"},
        {cat(abc, {0x00, 0x01, 0x01, 'd', 'e', 'f'}), 9, "wozip: raw block overrun"},
        {cat(abc, {0x03, 0x01}), 8, "wozip: stream ended 1 bytes short"},
        {cat(abc, {0x03, 0x01}), 4000, "wozip: stream ended 3993 bytes short"},
        // The same faults with more input after them.
        {{0x00, 0x00, 0x00, 0x03, 0x00, 1, 2, 3, 4, 5, 6, 7, 8}, 10, "wozip: bad backreference distance"},
        {cat(abc, {0x43, 0x01, 1, 2, 3, 4, 5, 6, 7, 8}), 8, "wozip: dict copy overrun"},
        {cat(abc, {0x02, 0x01, 'x', 'y', 1, 2, 3, 4, 5, 6}), 8, "wozip: post-literal overrun"},
        {cat(abc, {0x00, 0x01, 0x01, 'd', 'e', 'f', 1, 2, 3, 4, 5}), 9, "wozip: raw block overrun"},
        {cat(abc, {0x00, 0x01, 0x00, 0xFF, 0xFF, 1, 2, 3, 4, 5}), 100, "wozip: raw block overrun"},
        {{0x00, 0x00, 0x00, 0xE0, 0x00, 0x00, 0x04, 0x00, 0x01, 0x00, 0x05}, 100,
         "wozip: raw u16 length past end of input"},
        // A payload shorter than the decoder's read-ahead margin, with input to spare.
        {cat(cat(raw20(), {0xCF, 0x02, 20, 'x', 'y'}), kSpare), 40, "wozip: post-literal overrun"},  // 20 + 19 + 2 > 40
        {cat(cat(raw20(), {0xD1, 0x03, 20}), kSpare), 40, "wozip: dict copy overrun"},               // 20 + 21 > 40
        {cat(cat(raw20(), {0xCF, 0x00, 20, 0x01, 'a', 'b', 'c'}), kSpare), 40, "wozip: raw block overrun"},
        // Sizes the stream cannot possibly expand to are refused before allocating.
        {{0x00, 0x00, 0x00}, 1ull << 40, "wozip: unpacked size is larger than the stream can hold"},
        {{0x00, 0x00, 0x00}, 0xFFFFFFFFull, "wozip: unpacked size is larger than the stream can hold"},
        {cat(abc, {0x03, 0x01}), 6 * 10923 + 1, "wozip: unpacked size is larger than the stream can hold"},
    };
    for (const Row& r : rows) {
        // Starts with content of its own, so that a failed call which clears or partly fills the
        // vector shows up below.
        Bytes out = {9, 9};
        std::string error;
        EXPECT_FALSE(pel::wozip_decompress(bytes_span(r.stream), r.unpacked, out, &error)) << r.message;
        EXPECT_EQ(error, r.message);
        EXPECT_EQ(out, (Bytes{9, 9})) << "output changed on failure: " << r.message;
    }
}

TEST(Wozip, StreamEdges) {
    struct Row {
        const char* what;
        Bytes stream;
        Bytes expected;
        std::uint64_t consumed;
    };
    // The consumed count stops after the last code needed, whatever bytes follow. In the third row
    // a copy of 9 from distance 5 starts two places before the payload: it yields 0, 0, a, b, c
    // and then repeats its own output. In the tails row the parts add up to 3 + 4 + 2 + 4 + 3 + 4
    // = 20 bytes.
    const Row rows[] = {
        {"empty payload", {0x00, 0x00, 0x00}, {}, 3},
        {"copy from the zero prefix", {0x00, 0x00, 0x00, 0xA3, 100}, Bytes(9, 0), 5},
        {"copy from the prefix and the payload", {0x01, 'a', 'b', 'c', 0xA3, 5, 1, 2, 3, 4, 5, 6, 7, 8},
         {'a', 'b', 'c', 0, 0, 'a', 'b', 'c', 0, 0, 'a', 'b'}, 6},
        {"distance 1 repeats the last byte", {0x00, 0x01, 0x00, 'A', 0x43, 0x01}, Bytes(7, 'A'), 6},
        {"stops at the stated size", {0x01, 'a', 'b', 'c', 0x43, 0x01, 0xFF, 0xFF, 0xFF},
         {'a', 'b', 'c', 'c', 'c', 'c', 'c', 'c', 'c'}, 6},
        {"tails: two literals, a short raw block, nothing",
         {0x01, 'a', 'b', 'c', 0x02, 0x03, 'x', 'y', 0x00, 0x02, 0x01, 'p', 'q', 'r', 0x03, 0x03},
         {'a', 'b', 'c', 'a', 'b', 'c', 'a', 'x', 'y', 'x', 'y', 'x', 'y', 'p', 'q', 'r', 'p', 'q', 'r', 'p'}, 16},
        {"empty very long code between raw blocks",
         {0x00, 0x01, 0x00, 'z', 0xE0, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x02, 0x00, 'u', 'v'}, {'z', 'u', 'v'}, 15},
    };
    // A payload shorter than the decoder's read-ahead margin ends on a copy,
    // whatever tail the copy names and whatever follows it.
    Bytes twice = cat(raw20(), raw20());
    // Both blocks still carry their length byte. Once the first is gone the second stands at index
    // 20, and removing it leaves the 40 payload bytes.
    twice.erase(twice.begin());
    twice.erase(twice.begin() + 20);
    // 0xD0 gives a length of 16 + 4 = 20, and the distance 20 repeats the whole raw block. All
    // four rows consume 21 + 3 = 24 bytes, because the tail named by the final copy is not read.
    const std::vector<Row> short_payload = {
        {"ends on a copy with a literal", cat(cat(raw20(), {0xD0, 0x01, 20, 'L'}), kSpare), twice, 24},
        {"ends on a copy with two literals", cat(cat(raw20(), {0xD0, 0x02, 20, 'L', 'M'}), kSpare), twice, 24},
        {"ends on a copy with a raw block", cat(cat(raw20(), {0xD0, 0x00, 20, 0x01, 'a', 'b', 'c'}), kSpare), twice, 24},
        {"ends on a copy with no tail", cat(cat(raw20(), {0xD0, 0x03, 20}), kSpare), twice, 24},
    };
    std::vector<Row> all(std::begin(rows), std::end(rows));
    all.insert(all.end(), short_payload.begin(), short_payload.end());
    for (const Row& r : all) {
        // Old content in the vector and in the error text must both be gone after a successful
        // call.
        Bytes out = {1};
        std::string error = "stale";
        std::uint64_t consumed = 0;
        ASSERT_TRUE(pel::wozip_decompress(bytes_span(r.stream), r.expected.size(), out, &error, &consumed))
            << r.what << ": " << error;
        EXPECT_EQ(out, r.expected) << r.what;
        EXPECT_EQ(error, "") << r.what;
        EXPECT_EQ(consumed, r.consumed) << r.what;
    }
}

TEST(Wozip, AnEmptyVectorIsDecodedIntoItsOwnStorage) {
    const Bytes stream = {0x01, 'a', 'b', 'c', 0x43, 0x01};
    Bytes out;
    out.reserve(4096);
    // Comparing this pointer later shows that the decoder kept the reserved buffer and did not
    // swap in another one.
    const std::uint8_t* storage = out.data();
    ASSERT_TRUE(pel::wozip_decompress(bytes_span(stream), 9, out));
    EXPECT_EQ(out, (Bytes{'a', 'b', 'c', 'c', 'c', 'c', 'c', 'c', 'c'}));
    EXPECT_EQ(out.data(), storage);
    // A failure leaves it empty; a size it could not hold leaves no storage behind.
    out.clear();
    EXPECT_FALSE(pel::wozip_decompress(bytes_span(stream), 10, out));
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(out.data(), storage);
    // 60000 is less than the 65539 that ErrorMessages has refused for a stream of six bytes, yet
    // far more than the reserved 4096. The vector therefore has to grow before the stream runs
    // out, and that storage must be released again.
    EXPECT_FALSE(pel::wozip_decompress(bytes_span(stream), 60000, out));
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(out.capacity(), 0u);
}

// Every code form, decoded against a byte-by-byte reference copy.
TEST(Wozip, CodeFormsMatchReferenceCopy) {
    struct Row {
        Bytes code;
        std::size_t len, dist;
    };
    // The tail byte shifted right by two is the high part of the distance, and from 0xE0 up bit 4
    // of the first byte adds 16384. So F0 FF 03 01 is length 255 + 18 = 273 at distance 16384 + 1
    // = 16385. In the two-byte form only bits 2 and 3 count: 0x1B 0x05 gives 2 * 256 + 5 = 517.
    std::vector<Row> rows = {
        {{0xBF, 0xFF}, 9, 1023},
        {{0x1B, 0x05}, 4, 517},
        {{0xDF, 0xFF, 0xFF}, 35, 16383},
        {{0xC0, 0x07, 0x10}, 4, 272},
        {{0xFF, 0xFF, 0xFF}, 18, 32767},
        {{0xE1, 0x07, 0x10}, 4, 272},
        {{0xF0, 0xFF, 0x03, 0x01}, 273, 16385},
        {{0xE0, 0x10, 0x03, 0x03}, 34, 3},
        {{0xE0, 0x00, 0x01, 0x02, 0x07, 0x05}, 258, 261},
        {{0xF0, 0x00, 0xFF, 0xFF, 0x03, 0x02}, 65535, 16386},
        {{0xE0, 0x00, 0x00, 0x00, 0x03, 0x01}, 0, 1},
    };
    // Overlapping copies of many distances and lengths (very long form).
    for (std::size_t d = 1; d <= 40; ++d)
        for (std::size_t len : {4u, 7u, 16u, 17u, 33u, 300u, 5000u})
            rows.push_back({{0xE0, 0x00, static_cast<std::uint8_t>(len >> 8), static_cast<std::uint8_t>(len),
                             static_cast<std::uint8_t>(((d >> 8) << 2) | 3), static_cast<std::uint8_t>(d)},
                            len, d});
    for (const Row& r : rows) {
        for (std::size_t spare : {0u, 8u}) {  // decoded at the end of the input and with input to spare
            Bytes plain;
            // 40000 bytes reach further back than the longest distance in the table, 32767, so
            // each copy reads payload. As the bytes are random, a distance that is off by a little
            // gives a visible mismatch.
            Bytes stream = cat(raw_prefix(40000, &plain), r.code);
            stream.insert(stream.end(), spare, 0xEE);
            Bytes with_prefix(pel::kWozipPrefix, 0);
            with_prefix.insert(with_prefix.end(), plain.begin(), plain.end());
            reference_copy(with_prefix, r.len, r.dist);
            // The zeros in front serve only the reference copy; the decoder returns the payload
            // without them.
            const Bytes expected(with_prefix.begin() + pel::kWozipPrefix, with_prefix.end());
            Bytes out;
            std::string error;
            ASSERT_TRUE(pel::wozip_decompress(bytes_span(stream), expected.size(), out, &error)) << error;
            EXPECT_EQ(out, expected) << "len " << r.len << " dist " << r.dist << " spare " << spare;
        }
    }
}

TEST(Wozip, CopyMatchReportsTailBeforeCheckingTheCopy) {
    const Bytes code = {0x02, 0x00};  // length 4, distance 0, tail 2
    Bytes out(16);
    pel::WozipState s;
    s.in = bytes_span(code);
    s.out = out.data();
    // Positions count from the start of the zero prefix, so the end is the payload size plus
    // kWozipPrefix, although out points at the payload itself.
    s.out_end = pel::kWozipPrefix + out.size();
    // 9 cannot come from two tail bits, so the 2 found afterwards must have been stored by the
    // failing call.
    unsigned tail = 9;
    std::string error;
    EXPECT_FALSE(pel::wozip_copy_match(s, tail, &error));
    EXPECT_EQ(error, "wozip: bad backreference distance");
    EXPECT_EQ(tail, 2u);
}

TEST(Wozip, CompressorRoundTrips) {
    for (const char* kind : {"repetitive", "random", "zeros"}) {
        // The sizes sit at the limits of the raw block: below 3 the short form cannot be used, 257
        // is its largest length and 258 needs the long form, while 65536 no longer fits in one
        // 16-bit length.
        for (std::size_t n : {0u, 1u, 2u, 3u, 257u, 258u, 65535u, 65536u, 300000u}) {
            const Bytes data = data_of(kind, n);
            const Bytes packed = pel::authoring::wozip_compress(bytes_span(data));
            Bytes out;
            std::string error;
            std::uint64_t consumed = 0;
            ASSERT_TRUE(pel::wozip_decompress(bytes_span(packed), n, out, &error, &consumed)) << kind << " " << n << ": " << error;
            EXPECT_EQ(out, data) << kind << " " << n;
            // The packed data must end with the last byte the decoder needs, with nothing left
            // over.
            EXPECT_EQ(consumed, packed.size()) << kind << " " << n;
            // Random bytes offer nothing to shorten, so only the other two kinds must shrink below
            // 75000 bytes.
            if (n == 300000 && std::string(kind) != "random") {
                EXPECT_LT(packed.size(), n / 4) << kind;
            }
        }
    }
}

TEST(Wozip, CompressorUsesEveryForm) {
    // Long runs, far and near repeats and scattered literals.
    Bytes data = data_of("repetitive", 200000);
    const Bytes noise = data_of("random", 40000);
    // Noise hardly matches anything and so calls for raw blocks, while the run of 70000 equal
    // bytes is longer than the 65535 a single code can carry.
    data.insert(data.end(), noise.begin(), noise.end());
    data.insert(data.end(), 70000, 0x33);
    data.insert(data.end(), noise.begin(), noise.begin() + 30000);
    for (std::size_t i = 0; i < 2000; ++i) data.push_back(static_cast<std::uint8_t>(i % 13 == 0 ? i * 7 : 'k'));
    const Bytes packed = pel::authoring::wozip_compress(bytes_span(data));
    // A round trip alone would also pass if the compressor stuck to one form, so the stream itself
    // is counted.
    const Forms f = scan(packed, data.size());
    for (int c = 0; c < 5; ++c) EXPECT_GT(f.code[c], 0) << "form " << c;
    for (int t = 0; t < 4; ++t) EXPECT_GT(f.tail[t], 0) << "tail " << t;
    EXPECT_GT(f.short_raw, 0);
    EXPECT_GT(f.long_raw, 0);
    Bytes out;
    ASSERT_TRUE(pel::wozip_decompress(bytes_span(packed), data.size(), out));
    EXPECT_EQ(out, data);
}

// Peak resident memory of this process in KiB (-1 when the system does not
// tell); the peak then starts again from the present use.
static long take_peak_kib() {
    // Stays at -1 if the file cannot be opened or has no such line. The number is read after the
    // six characters of the label, and std::stol skips the blanks before it.
    long peak = -1;
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) peak = std::stol(line.substr(6));
    // On Linux, writing 5 here resets the peak resident size. The temporary stream is closed at
    // the end of the statement, so the reset has been written before the function returns.
    std::ofstream("/proc/self/clear_refs") << "5";
    return peak;
}

TEST(Wozip, ShortStreamCostsWhatItWrote) {
    // One flipped byte of a header claims 400 MB; the stream holds 1.2 MB.
    Bytes data;
    const Bytes noise = data_of("random", 60000);
    // The noise repeats 60000 bytes apart, beyond the longest distance a code can express, so the
    // packed stream stays about as large as the data.
    for (int i = 0; i < 20; ++i) data.insert(data.end(), noise.begin(), noise.end());
    const Bytes packed = pel::authoring::wozip_compress(bytes_span(data));
    const std::uint64_t claimed = 400ull << 20;
    // The claim must pass the check on possible sizes, or the call would be refused before any
    // memory is used and the test would show nothing.
    ASSERT_LE(claimed, packed.size() * 10923);
    // The first call drops the peak left by earlier work; the second then reads a figure that
    // starts here.
    take_peak_kib();
    const long before = take_peak_kib();
    if (before < 0) GTEST_SKIP() << "no peak memory figure";
    Bytes out = {1};
    std::string error;
    EXPECT_FALSE(pel::wozip_decompress(bytes_span(packed), claimed, out, &error));
    EXPECT_EQ(error, "wozip: stream ended " + std::to_string(claimed - data.size()) + " bytes short");
    EXPECT_EQ(out, Bytes{1});
    const long grown_kib = take_peak_kib() - before;
    std::printf("peak memory grew by %ld KiB\n", grown_kib);
    // The claim is 409600 KiB, so growth has to stay under 102400 KiB.
    EXPECT_LT(grown_kib, static_cast<long>(claimed >> 10) / 4) << "the decoder touched " << grown_kib << " KiB";
    // The same stream with its true size decodes as before.
    ASSERT_TRUE(pel::wozip_decompress(bytes_span(packed), data.size(), out, &error)) << error;
    EXPECT_EQ(out, data);
}
