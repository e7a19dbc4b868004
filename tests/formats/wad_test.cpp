/*
 * Checks the WAD reader with a full write and read, with damaged files and with hand-made headers.
 * A header is 192 bytes: the magic, sixteen 32-bit words with the packed size last, and a name
 * field. Reading the header and reading the payload are separate calls, and the failure tests run
 * both on the same bytes to compare their messages.
 */
#include <gtest/gtest.h>

#include "authoring/byte_writer.h"
#include "authoring/wad_writer.h"
#include "formats/name_hash.h"
#include "formats/wad.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// A bare header with the given packed size and name field, then `extra` zero bytes.
Bytes wad_file(std::uint32_t packed, const std::string& name_field, std::size_t extra, std::size_t total = 0) {
    // Words 0 to 14 hold 1 to 15, so a shifted read shows up, and word 15 holds the packed size. 4
    // + 16 * 4 = 68 bytes leave 124 for the name.
    pel::authoring::ByteWriter w;
    w.raw("QVX!", 4);
    for (std::uint32_t i = 0; i < 15; ++i) w.u32(i + 1);
    w.u32(packed);
    w.raw(name_field.data(), name_field.size());
    w.pad_to(192);
    w.zeros(extra);
    if (total) w.bytes.resize(total);
    return w.bytes;
}

}  // namespace

TEST(Wad, WriterRoundTrip) {
    Bytes payload;
    for (int i = 0; i < 50000; ++i) payload.push_back(static_cast<std::uint8_t>((i % 251) ^ (i / 997)));
    const std::array<std::uint32_t, 12> sections = {16, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0, 49000};
    const Bytes file = pel::authoring::write_wad(sections, payload, "level one");
    pel::WadHeader header;
    // The old byte must be replaced, not kept in front of the payload.
    Bytes out = {7};
    std::string error = "stale";
    ASSERT_TRUE(pel::read_wad_payload({file.data(), file.size()}, header, out, &error)) << error;
    EXPECT_EQ(error, "");
    EXPECT_EQ(out, payload);
    EXPECT_EQ(header.sections(), sections);
    EXPECT_EQ(header.name, "level one");
    EXPECT_EQ(header.unpacked_size(), payload.size());
    EXPECT_EQ(header.packed_size(), file.size() - 192);
    // The checksum covers the unpacked bytes.
    EXPECT_EQ(header.payload_crc(), pel::payload_crc({out.data(), out.size()}));
}

TEST(Wad, HeaderAndPayloadFailures) {
    struct Row {
        const char* what;
        Bytes file;
        bool header_ok;
        std::string message;
    };
    Bytes bad_magic = wad_file(0, "", 10);
    bad_magic[3] = '?';
    // 200 would fit the whole file of 300 bytes but not the 108 after the header. With 0xFFFFFFFF
    // a 32-bit sum 192 + size would wrap to 191 and seem to fit. A file of exactly 192 bytes
    // passes the header call whatever its packed size, and fails in the payload call.
    const Row rows[] = {
        {"191 bytes", wad_file(0, "", 0, 191), false, "not a QVX! wad"},
        {"bad magic", bad_magic, false, "not a QVX! wad"},
        {"192 bytes pass the header", wad_file(100, "", 0), true, "QVX! compressed payload is missing"},
        {"packed size past the file", wad_file(200, "x", 108), false, "QVX! comp_size mismatch (200 vs 108 available)"},
        {"largest packed size", wad_file(0xFFFFFFFFu, "x", 1), false,
         "QVX! comp_size mismatch (4294967295 vs 1 available)"},
        {"damaged stream", wad_file(4, "x", 4), true, "wozip: dict code past end of input"},
    };
    for (const Row& r : rows) {
        pel::WadHeader header;
        std::string error;
        EXPECT_EQ(pel::read_wad_header({r.file.data(), r.file.size()}, header, &error), r.header_ok) << r.what;
        if (!r.header_ok) {
            EXPECT_EQ(error, r.message) << r.what;
        }
        Bytes payload = {1, 2, 3};
        EXPECT_FALSE(pel::read_wad_payload({r.file.data(), r.file.size()}, header, payload, &error)) << r.what;
        EXPECT_EQ(error, r.message) << r.what;
        // A failed read leaves the caller's payload as it was, even when the stream itself is
        // damaged.
        EXPECT_EQ(payload, (Bytes{1, 2, 3})) << r.what;
    }
}

TEST(Wad, HeaderFieldsAndName) {
    // The header is filled even when the packed size does not fit.
    const Bytes short_file = wad_file(200, std::string("abc\0def", 7), 108);
    pel::WadHeader header;
    EXPECT_FALSE(pel::read_wad_header({short_file.data(), short_file.size()}, header));
    EXPECT_EQ(header.name, "abc");
    EXPECT_EQ(header.words[0], 1u);
    EXPECT_EQ(header.words[14], 15u);
    EXPECT_EQ(header.words[15], 200u);

    // 124 letters fill the field with no terminator, and "after" starts at byte 192, so the name
    // must stop at the field's end.
    const Bytes full = wad_file(0, std::string(124, 'N') + "after", 0);
    EXPECT_TRUE(pel::read_wad_header({full.data(), full.size()}, header));
    EXPECT_EQ(header.name, std::string(124, 'N'));
}
