/*
 * Checks the GIM decoder against pictures built in memory by the authoring writer. Stored pixels
 * and their expected RGBA8 come from the same values: a helper packs each value with a ByteWriter
 * while expect_pixel works out its decoded bytes, then a GimSpec goes through write_gim and back
 * through decode_gim. The GimFile that write_gim returns also gives the offsets of blocks and
 * contents, so tests can overwrite single header fields and look for the exact error text.
 * decode_ok and gim_decode_error end this path and also hold the decoder to its handling of the
 * error string and the output picture.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "authoring/byte_writer.h"
#include "authoring/gim_writer.h"
#include "formats/gim.h"

namespace {

using namespace pel::authoring;

pel::ByteSpan gim_span(const std::vector<std::uint8_t>& b) { return {b.data(), b.size()}; }

// Channel widening of the hardware: the top bits repeated below.
std::uint8_t widen(std::uint32_t x, int n) { return static_cast<std::uint8_t>((x << (8 - n)) | (x >> (2 * n - 8))); }
// Stored alpha counts 128 as opaque. Lower values double, so 0x40 gives 0x80 and 0x7F gives 0xFE;
// from 128 up the result is held at 255, where doubling would overflow the byte.
std::uint8_t rescale(std::uint8_t a) { return a >= 128 ? 255 : static_cast<std::uint8_t>(a * 2); }

// Expected RGBA8 of a stored 16- or 32-bit pixel, written out per format.
std::vector<std::uint8_t> expect_pixel(std::uint16_t format, std::uint32_t v) {
    // Red sits in the lowest bits in all four layouts, then green, then blue, with alpha on top
    // where the format has it.
    switch (format) {
        case kGim5650: return {widen(v & 31, 5), widen((v >> 5) & 63, 6), widen(v >> 11 & 31, 5), 255};
        case kGim5551:
            // The single alpha bit maps straight to 0 or 255 and skips rescale.
            return {widen(v & 31, 5), widen((v >> 5) & 31, 5), widen((v >> 10) & 31, 5),
                    static_cast<std::uint8_t>((v & 0x8000) ? 255 : 0)};
        case kGim4444:
            // Multiplying a nibble by 17 repeats it in both halves of the byte: 8 becomes 136, or
            // 0x88. Alpha is widened first and rescaled after, so nibble 3 gives 51 and then 102,
            // while nibble 8 gives 136 and then 255.
            return {static_cast<std::uint8_t>((v & 15) * 17), static_cast<std::uint8_t>((v >> 4 & 15) * 17),
                    static_cast<std::uint8_t>((v >> 8 & 15) * 17), rescale(static_cast<std::uint8_t>((v >> 12) * 17))};
        default:
            return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v >> 16),
                    rescale(static_cast<std::uint8_t>(v >> 24))};
    }
}

// A linear congruential generator that wraps modulo 2^32 and advances the caller's state. The low
// 8 bits are dropped because they repeat with short periods, which leaves 24 bits per draw.
std::uint32_t pseudo(std::uint32_t& s) {
    s = s * 1664525u + 1013904223u;
    return s >> 8;
}

// Stored pixels of a direct-colour picture and the RGBA8 the decoder must give.
struct DirectPicture {
    std::vector<std::uint8_t> stored;
    std::vector<std::uint8_t> expected;
};

// Draws w * h values and records each one twice: packed into stored without row padding, and as
// four bytes in expected. seed is passed by value, so the same arguments give the same picture
// again.
DirectPicture direct_picture(std::uint16_t format, int w, int h, std::uint32_t seed) {
    DirectPicture p;
    ByteWriter bw;
    for (int i = 0; i < w * h; ++i) {
        // One draw has only 24 bits, so a second one shifted up by 16 is needed to fill the alpha
        // byte of a 32-bit pixel.
        std::uint32_t v = pseudo(seed) ^ (pseudo(seed) << 16);
        if (format == kGim8888) bw.u32(v); else bw.u16(static_cast<std::uint16_t>(v));
        // expect_pixel takes the 4444 alpha as v >> 12 without a mask, so bits that were not
        // stored in the 16-bit pixel have to go first.
        if (format != kGim8888) v &= 0xFFFF;
        for (std::uint8_t c : expect_pixel(format, v)) p.expected.push_back(c);
    }
    p.stored = bw.bytes;
    return p;
}

// Wraps unpadded pixels in a spec without a palette and with a pitch alignment of 16. nested
// chooses whether the image block lies inside enclosing blocks or directly after the 16-byte file
// header.
GimSpec direct_spec(std::uint16_t format, int w, int h, bool swizzled, const std::vector<std::uint8_t>& stored,
                    bool nested = true) {
    GimSpec s;
    s.image = {format, static_cast<std::uint16_t>(w), static_cast<std::uint16_t>(h), swizzled, 16, stored};
    s.nested = nested;
    return s;
}

pel::GimImage decode_ok(const std::vector<std::uint8_t>& bytes) {
    pel::GimImage img;
    // The preset text shows that a successful decode clears the error string and does not merely
    // leave it alone.
    std::string err = "stale";
    // EXPECT is used here because the ASSERT macros return without a value, which a function
    // returning a picture cannot do.
    EXPECT_TRUE(pel::decode_gim(gim_span(bytes), img, &err)) << err;
    EXPECT_EQ(err, "");
    return img;
}

std::string gim_decode_error(const std::vector<std::uint8_t>& bytes) {
    pel::GimImage img;
    // A non-zero width beforehand proves that a failed decode resets the picture it was given.
    img.width = 9;
    std::string err;
    EXPECT_FALSE(pel::decode_gim(gim_span(bytes), img, &err));
    EXPECT_EQ(img.width, 0u);
    EXPECT_TRUE(img.rgba.empty());
    return err;
}

}  // namespace

TEST(Gim, DirectFormatsRoundTripLinearAndSwizzled) {
    struct Case { std::uint16_t format; int w, h; };
    // Heights 9, 3 and 17 are not multiples of 8, so the swizzled form of these pictures has to be
    // filled up to whole tiles, and the decoder must leave the filler out of the result.
    const Case cases[] = {
        {kGim5650, 16, 8}, {kGim5551, 24, 9}, {kGim4444, 8, 3}, {kGim8888, 16, 8}, {kGim8888, 12, 17},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "format " << c.format << " " << c.w << "x" << c.h);
        const DirectPicture p = direct_picture(c.format, c.w, c.h, 7u + c.format);
        const pel::GimImage linear = decode_ok(write_gim(direct_spec(c.format, c.w, c.h, false, p.stored)).bytes);
        EXPECT_EQ(linear.width, static_cast<std::uint32_t>(c.w));
        EXPECT_EQ(linear.height, static_cast<std::uint32_t>(c.h));
        EXPECT_EQ(linear.rgba, p.expected);
        const pel::GimImage swizzled = decode_ok(write_gim(direct_spec(c.format, c.w, c.h, true, p.stored)).bytes);
        EXPECT_EQ(swizzled.rgba, p.expected);
    }
}

TEST(Gim, SwizzledTilesAreSixteenBytesByEightRows) {
    // 8 x 8 RGBA8888, pitch 32: tile 0 holds pixels 0-3 of every row, tile 1 pixels 4-7.
    std::vector<std::uint8_t> tiled(256, 0);
    // The index is tile * 128 + row * 16 + byte within the row, since a tile of 16 bytes by 8 rows
    // takes 128 bytes. Alpha 10 comes back doubled as 20.
    tiled[0 * 128 + 1 * 16 + 3] = 10;  // pixel (0, 1) alpha
    tiled[1 * 128 + 0 * 16] = 77;      // pixel (4, 0) red
    tiled[1 * 128 + 7 * 16 + 12] = 55; // pixel (7, 7) red
    // The bytes are written as a linear picture, which leaves their order alone, and then the
    // pixel order field at content + 6 is switched to swizzled. The decoder's tile order is thus
    // tested without the writer's own swizzling.
    GimFile f = write_gim(direct_spec(kGim8888, 8, 8, false, tiled));
    f.bytes[f.image_content + 6] = 1;
    const pel::GimImage img = decode_ok(f.bytes);
    EXPECT_EQ(img.rgba[(1 * 8 + 0) * 4 + 3], 20);
    EXPECT_EQ(img.rgba[(0 * 8 + 4) * 4], 77);
    EXPECT_EQ(img.rgba[(7 * 8 + 7) * 4], 55);
}

TEST(Gim, ChannelWideningAndAlphaRescale) {
    struct Case { std::uint16_t format; std::uint32_t stored; std::uint8_t r, g, b, a; };
    // The expected channels are literals, independent of expect_pixel. In the second row red 1
    // widens to 1 << 3 = 8, green 1 to 1 << 2 = 4, and blue 0x10 to 0x80 | 0x04 = 0x84. The last
    // rows test alpha on both sides of the 128 limit and at 0.
    const Case cases[] = {
        {kGim5650, 0xFFFF, 255, 255, 255, 255},
        {kGim5650, 0x0001 | (0x01 << 5) | (0x10 << 11), 8, 4, 0x84, 255},
        {kGim5650, 0x20 << 5, 0, 0x82, 0, 255},
        {kGim5551, 0x7FFF, 255, 255, 255, 0},
        {kGim5551, 0x8000 | (0x11 << 10), 0, 0, 0x8C, 255},
        {kGim4444, 0x8421, 17, 34, 68, 255},
        {kGim4444, 0x3000, 0, 0, 0, 102},
        {kGim8888, 0x40102030, 0x30, 0x20, 0x10, 0x80},
        {kGim8888, 0x80000000, 0, 0, 0, 0xFF},
        {kGim8888, 0x7F000000, 0, 0, 0, 0xFE},
        {kGim8888, 0x00FFFFFF, 255, 255, 255, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.stored);
        ByteWriter bw;
        if (c.format == kGim8888) bw.u32(c.stored); else bw.u16(static_cast<std::uint16_t>(c.stored));
        const pel::GimImage img = decode_ok(write_gim(direct_spec(c.format, 1, 1, false, bw.bytes)).bytes);
        EXPECT_EQ(img.rgba, (std::vector<std::uint8_t>{c.r, c.g, c.b, c.a}));
    }
}

TEST(Gim, IndexedPicturesTakeTheirPaletteEntries) {
    // A 16-entry 5551 palette and a 256-entry 8888 palette.
    std::vector<std::uint8_t> pal16_expected, pal256_expected;
    ByteWriter pal16, pal256;
    for (std::uint32_t i = 0; i < 16; ++i) {
        // Red is i * 2, green 31 - i, blue i, and odd entries are opaque. Entry 1 therefore
        // decodes to 16, 247, 8, 255.
        const std::uint32_t v = (i * 2) | ((31 - i) << 5) | (i << 10) | ((i & 1) << 15);
        pal16.u16(static_cast<std::uint16_t>(v));
        for (std::uint8_t c : expect_pixel(kGim5551, v)) pal16_expected.push_back(c);
    }
    for (std::uint32_t i = 0; i < 256; ++i) {
        // Alpha is i / 2, at most 127, so doubling gives 0 to 254 and no entry reaches the limit
        // in rescale.
        const std::uint32_t v = i | ((255 - i) << 8) | ((i * 7 & 255) << 16) | (static_cast<std::uint32_t>(i / 2) << 24);
        pal256.u32(v);
        for (std::uint8_t c : expect_pixel(kGim8888, v)) pal256_expected.push_back(c);
    }
    struct Case { std::uint16_t format; int w, h; bool swizzled; };
    // The 7-pixel width ends each 4-bit row in half a byte, and 20 bytes per row must be raised to
    // a pitch of 32. The swizzled heights 9 and 5 end inside a tile.
    const Case cases[] = {{kGimIndex4, 32, 8, false}, {kGimIndex4, 7, 3, false}, {kGimIndex4, 32, 9, true},
                          {kGimIndex8, 16, 8, false}, {kGimIndex8, 20, 5, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "format " << c.format << " " << c.w << "x" << c.h << " swizzled " << c.swizzled);
        const bool four = c.format == kGimIndex4;
        std::vector<std::uint8_t> indices, expected;
        for (int i = 0; i < c.w * c.h; ++i) {
            // i * 5 modulo 16 repeats after 16 pixels, which would make all rows of a 32-wide
            // picture equal; adding the row number i / c.w shifts each one. In the 8-bit formula
            // 37 is odd, so 256 successive pixels would take 256 different indices.
            const std::uint8_t index = static_cast<std::uint8_t>(four ? (i * 5 + i / c.w) % 16 : (i * 37 + 11) % 256);
            indices.push_back(index);
            const std::vector<std::uint8_t>& pal = four ? pal16_expected : pal256_expected;
            expected.insert(expected.end(), pal.begin() + index * 4, pal.begin() + index * 4 + 4);
        }
        GimSpec s;
        s.image = {c.format, static_cast<std::uint16_t>(c.w), static_cast<std::uint16_t>(c.h), c.swizzled, 16,
                   gim_pack_indices(c.format, static_cast<std::uint16_t>(c.w), static_cast<std::uint16_t>(c.h), indices)};
        // A palette is stored as a one-row picture in a direct-colour format, its width being the
        // number of entries.
        s.palette = GimLayer{four ? std::uint16_t{kGim5551} : std::uint16_t{kGim8888}, static_cast<std::uint16_t>(four ? 16 : 256),
                             1, false, 16, four ? pal16.bytes : pal256.bytes};
        EXPECT_EQ(decode_ok(write_gim(s).bytes).rgba, expected);
    }
}

TEST(Gim, PaletteLimits) {
    // A 4-bit picture reads a one-row palette as 16 entries wide: a block claiming 256 entries
    // but holding only 16 still serves it, and nibble 15 takes entry 15.
    ByteWriter pal;
    // Entry i is opaque with red i * 16, so a result's red channel tells which entry was used: 240
    // means entry 15.
    for (std::uint32_t i = 0; i < 16; ++i) pal.u32(0xFF000000u | i * 16);
    GimSpec s;
    // The low nibble is the left pixel, so 0xF0 reads as index 0 and then index 15.
    s.image = {kGimIndex4, 2, 1, false, 16, {0xF0}};
    s.palette = GimLayer{kGim8888, 16, 1, false, 16, pal.bytes};
    GimFile f = write_gim(s);
    // The width field is little-endian, so the bytes 0 and 1 make 0x0100.
    f.bytes[f.palette_content + 8] = 0;  // width 256
    f.bytes[f.palette_content + 9] = 1;
    EXPECT_EQ(decode_ok(f.bytes).rgba, (std::vector<std::uint8_t>{0, 0, 0, 255, 240, 0, 0, 255}));

    // The same short palette cannot serve an 8-bit picture, which reads it 256 wide.
    s.image = {kGimIndex8, 2, 1, false, 16, {0, 15}};
    f = write_gim(s);
    f.bytes[f.palette_content + 8] = 0;
    f.bytes[f.palette_content + 9] = 1;
    EXPECT_EQ(gim_decode_error(f.bytes), "GIM: invalid palette frame");

    // An 8-bit index past a 16-entry palette takes entry 0.
    s.image = {kGimIndex8, 3, 1, false, 16, {15, 16, 200}};
    s.palette = GimLayer{kGim8888, 16, 1, false, 16, pal.bytes};
    EXPECT_EQ(decode_ok(write_gim(s).bytes).rgba,
              (std::vector<std::uint8_t>{240, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255}));
}

TEST(Gim, BlockWalk) {
    const std::vector<std::uint8_t> px = {1, 2, 3, 200};
    // Nested inside a picture block inside a root block, behind a skipped info block.
    EXPECT_EQ(decode_ok(write_gim(direct_spec(kGim8888, 1, 1, false, px, true)).bytes).rgba,
              (std::vector<std::uint8_t>{1, 2, 3, 255}));
    // An image block after a block of id 0 is never reached.
    GimFile flat = write_gim(direct_spec(kGim8888, 1, 1, false, px, false));
    // The first 16 bytes are the file header, so the end block goes between it and the first real
    // block.
    std::vector<std::uint8_t> ended(flat.bytes.begin(), flat.bytes.begin() + 16);
    ByteWriter end_block;
    end_block.u16(0);
    end_block.u16(0);
    // The size at +4 and the content offset at +12 are both 16, a well-formed block of nothing but
    // its header. The walk therefore stops because of the id and not because of a bad size.
    end_block.u32(16);
    end_block.u32(16);
    end_block.u32(16);
    ended.insert(ended.end(), end_block.bytes.begin(), end_block.bytes.end());
    ended.insert(ended.end(), flat.bytes.begin() + 16, flat.bytes.end());
    EXPECT_EQ(gim_decode_error(ended), "GIM: no image block");
}

TEST(Gim, RowPitchFollowsTheAlignment) {
    // 10 RGBA8888 pixels are 40 bytes, raised to a 48-byte pitch by an alignment of 16.
    const DirectPicture p = direct_picture(kGim8888, 10, 3, 3);
    // p.stored has 40 bytes per row; the writer adds the 8 padding bytes, and the decoder must
    // skip them again to match p.expected.
    const GimFile f = write_gim(direct_spec(kGim8888, 10, 3, false, p.stored));
    pel::GimBlock block;
    ASSERT_TRUE(pel::read_gim_image_block(gim_span(f.bytes), f.image_block, block, 0));
    EXPECT_EQ(block.pitch, 48u);
    EXPECT_EQ(decode_ok(f.bytes).rgba, p.expected);
}

TEST(Gim, Errors) {
    const DirectPicture p = direct_picture(kGim8888, 16, 5, 1);
    // The unpatched picture has a 48-byte content header, a 4-byte frame table at 48 and the frame
    // at 64. Its rows are 64 bytes, so the pixels end at 64 + 5 * 64 = 384 from the content start.
    const GimFile base = write_gim(direct_spec(kGim8888, 16, 5, false, p.stored, false));
    const std::size_t c = base.image_content;
    struct Row { const char* what; std::size_t at; int width; std::uint32_t value; const char* message; };
    // Each row overwrites width bytes at file offset at. Many values lie just past a limit: 47 for
    // a 48-byte header, 4097 for a maximum of 4096, frame offset 50 inside the table at 48 to 51.
    // A pixel end of 64 + 4 * 64 = 320 leaves out the fifth row, and switching to swizzled fails
    // because 5 rows do not fill a tile.
    const Row rows[] = {
        {"magic", 0, 1, 'X', "not a GIM"},
        {"image id", base.image_block, 2, 7, "GIM: no image block"},
        {"block size past the file", base.image_block + 4, 4, 0x10000, "GIM: no image block"},
        {"block size below 16", base.image_block + 4, 4, 15, "GIM: no image block"},
        {"content offset below 16", base.image_block + 12, 4, 8, "GIM: no image block"},
        {"content too short", base.image_block + 12, 4, static_cast<std::uint32_t>(base.bytes.size() - base.image_block - 40), "GIM: invalid image frame or row pitch"},
        {"header size 47", c + 0, 2, 47, "GIM: invalid image frame or row pitch"},
        {"format 6", c + 4, 2, 6, "GIM: invalid image frame or row pitch"},
        {"pixel order 2", c + 6, 2, 2, "GIM: invalid image frame or row pitch"},
        {"width 0", c + 8, 2, 0, "GIM: invalid image frame or row pitch"},
        {"width 4097", c + 8, 2, 4097, "GIM: invalid image frame or row pitch"},
        {"height 4097", c + 10, 2, 4097, "GIM: invalid image frame or row pitch"},
        {"bits per pixel of another format", c + 12, 2, 16, "GIM: invalid image frame or row pitch"},
        {"pitch alignment 4097", c + 14, 2, 4097, "GIM: invalid image frame or row pitch"},
        {"frame table inside the header", c + 24, 4, 40, "GIM: invalid image frame or row pitch"},
        {"frame table at the end", c + 24, 4, static_cast<std::uint32_t>(base.bytes.size() - c - 2), "GIM: invalid image frame or row pitch"},
        {"frame inside the frame table", c + 48, 4, 50, "GIM: invalid image frame or row pitch"},
        {"pixel end past the content", c + 32, 4, 0x100000, "GIM: invalid image frame or row pitch"},
        {"pixel end before the frame", c + 32, 4, 60, "GIM: invalid image frame or row pitch"},
        {"one row short", c + 32, 4, 64 + 4 * 64, "GIM: invalid image frame or row pitch"},
        {"swizzled without whole tiles of rows", c + 6, 2, 1, "GIM: invalid image frame or row pitch"},
        {"level count 0", c + 42, 2, 0, "GIM: invalid image frame or row pitch"},
        {"frame count 0", c + 46, 2, 0, "GIM: invalid image frame or row pitch"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        std::vector<std::uint8_t> b = base.bytes;
        // Values are stored little-endian, lowest byte first, into a fresh copy of the base file.
        for (int i = 0; i < r.width; ++i) b[r.at + i] = static_cast<std::uint8_t>(r.value >> (8 * i));
        EXPECT_EQ(gim_decode_error(b), r.message);
    }
    // The magic is intact in this cut, so the length of 47 bytes alone makes it fail.
    EXPECT_EQ(gim_decode_error({base.bytes.begin(), base.bytes.begin() + 47}), "not a GIM");

    // A swizzled picture needs a pitch that is a multiple of 16.
    GimFile narrow = write_gim({{kGim8888, 3, 8, false, 4, std::vector<std::uint8_t>(96, 9)}, {}, false});
    narrow.bytes[narrow.image_content + 6] = 1;
    EXPECT_EQ(gim_decode_error(narrow.bytes), "GIM: invalid image frame or row pitch");

    // Indexed pictures need a palette; palettes must be direct colour and at most 65,536 entries.
    GimSpec indexed;
    indexed.image = {kGimIndex8, 4, 1, false, 16, {0, 1, 2, 3}};
    indexed.nested = false;
    EXPECT_EQ(gim_decode_error(write_gim(indexed).bytes), "GIM: indexed without palette");
    indexed.palette = GimLayer{kGimIndex8, 4, 1, false, 16, {0, 1, 2, 3}};
    EXPECT_EQ(gim_decode_error(write_gim(indexed).bytes), "GIM: invalid palette frame");
    // 4096 * 17 is 69,632 entries and too many, while 4096 * 16 below is exactly 65,536 and
    // passes.
    indexed.palette = GimLayer{kGim5650, 4096, 17, false, 16, std::vector<std::uint8_t>(4096 * 17 * 2, 0)};
    EXPECT_EQ(gim_decode_error(write_gim(indexed).bytes), "GIM: invalid palette frame");
    indexed.palette = GimLayer{kGim5650, 4096, 16, false, 16, std::vector<std::uint8_t>(4096 * 16 * 2, 0)};
    EXPECT_EQ(decode_ok(write_gim(indexed).bytes).width, 4u);
    // A palette is read even for a direct-colour picture.
    GimSpec direct = direct_spec(kGim8888, 1, 1, false, {1, 2, 3, 4}, false);
    // The zero width makes the palette invalid, and the decode fails although no pixel refers to
    // it.
    direct.palette = GimLayer{kGim8888, 0, 1, false, 16, {}};
    EXPECT_EQ(gim_decode_error(write_gim(direct).bytes), "GIM: invalid palette frame");
}
