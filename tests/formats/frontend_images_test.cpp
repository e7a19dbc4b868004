/*
 * Builds small SNR2 modules in memory and checks how read_frontend_images finds the GIM pictures
 * inside them. The helpers make single pictures, module_of or the frontend writer wraps them, and
 * read hands the bytes to the reader. A result's key is the byte offset of the picture in the
 * module, and its size covers the GIM plus an info block when a valid one follows. The scan
 * resumes at the next multiple of 4 after that size, and a failure empties the whole list.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "authoring/byte_writer.h"
#include "authoring/frontend_writer.h"
#include "authoring/gim_writer.h"
#include "formats/frontend_images.h"

namespace {

using pel::authoring::ByteWriter;

// The shade fills all four channels, alpha included. Widening w first keeps the product in size_t;
// a 4 by 2 picture needs 32 bytes.
std::vector<std::uint8_t> picture(std::uint16_t w, std::uint16_t h, std::uint8_t shade) {
    std::vector<std::uint8_t> rgba(std::size_t{w} * h * 4, shade);
    return pel::authoring::write_gim_rgba(w, h, rgba);
}

// A GIM grown with zero bytes inside its root block to `length` bytes.
std::vector<std::uint8_t> picture_of_length(std::size_t length) {
    ByteWriter w{picture(2, 2, 9)};
    w.pad_to(length);
    // The root block starts at 16 and its size word counts from there, so a picture of 1,001 bytes
    // stores 985 here. Without the patch the added zeros would lie outside the block.
    w.put_u32(20, static_cast<std::uint32_t>(length - 16));
    return std::move(w.bytes);
}

// An SNR2 module of 60 bytes followed by the given parts, each 4-byte aligned.
std::vector<std::uint8_t> module_of(const std::vector<std::vector<std::uint8_t>>& parts) {
    ByteWriter w;
    // Stored low byte first, this word spells SNR2.
    w.u32(0x32524E53);
    w.pad_to(60);
    for (const auto& p : parts) {
        w.align(4);
        w.raw(p);
    }
    w.zeros(32);
    return std::move(w.bytes);
}

bool read(const std::vector<std::uint8_t>& m, std::vector<pel::NamedImage>& out, std::string& err) {
    return pel::read_frontend_images({m.data(), m.size()}, out, &err);
}

}  // namespace

TEST(FrontendImages, ReadsPicturesWithInfoBlockNames) {
    pel::authoring::FrontendModule def;
    def.items = {{1, 0, 0, 1, true, true}};
    def.pictures = {{picture(4, 2, 0x40), "title_logo.gim"}, {picture(1, 3, 0x80), ""}};
    const auto bytes = pel::authoring::write_frontend_module(def);
    std::vector<pel::NamedImage> out;
    // The old text shows that a successful read clears the error string.
    std::string err = "stale";
    ASSERT_TRUE(read(bytes, out, err)) << err;
    EXPECT_EQ(err, "");
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].name, "title_logo.gim");
    EXPECT_EQ(out[0].size, def.pictures[0].gim.size() + pel::authoring::frontend_info_block("title_logo.gim").size());
    EXPECT_EQ(out[0].image.width, 4u);
    EXPECT_EQ(out[0].image.height, 2u);
    EXPECT_EQ(out[1].name, "");
    EXPECT_EQ(out[1].size, def.pictures[1].gim.size());
    EXPECT_EQ(out[1].image.height, 3u);
    // The next picture starts at the previous end rounded up to 4, so the info block counted in
    // the first size must be skipped too.
    EXPECT_EQ(out[1].key, out[0].key + (out[0].size + 3) / 4 * 4);
    EXPECT_EQ(std::memcmp(bytes.data() + out[1].key, "MIG.00.1PSP", 11), 0);
}

TEST(FrontendImages, ScanContinuesAfterEachPicture) {
    // A 1,001-byte picture at 60: the next scan offset is 60 + 1,004, where the second sits.
    const auto first = picture_of_length(1001);
    const auto second = picture(3, 3, 1);
    auto bytes = module_of({first, second});
    std::vector<pel::NamedImage> out;
    std::string err;
    ASSERT_TRUE(read(bytes, out, err)) << err;
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].key, 60u);
    EXPECT_EQ(out[0].size, 1001u);
    EXPECT_EQ(out[1].key, 1064u);

    // A signature inside a picture's bytes is not a picture of its own.
    ByteWriter w{first};
    const std::string signature = "MIG.00.1PSP";
    // Offset 600 lands at 660 in the module, a multiple of 4, so a scan that walked through the
    // picture instead of jumping past it would find this signature.
    std::copy(signature.begin(), signature.end(), w.bytes.begin() + 600);
    bytes = module_of({w.bytes});
    ASSERT_TRUE(read(bytes, out, err)) << err;
    EXPECT_EQ(out.size(), 1u);
}

TEST(FrontendImages, InfoBlockWithoutNulKeepsItsLength) {
    const auto gim = picture(2, 2, 3);
    ByteWriter info;
    // The block is 16 bytes of header and 8 of text: its total size of 24 is the second word and
    // the text offset of 16 the fourth.
    info.u32(0xFF);
    info.u32(24);
    info.u32(0);
    info.u32(16);
    info.raw("NAMENAME", 8);  // no NUL inside the block
    ByteWriter joined{gim};
    joined.raw(info.bytes);
    const auto bytes = module_of({joined.bytes});
    std::vector<pel::NamedImage> out;
    std::string err;
    ASSERT_TRUE(read(bytes, out, err)) << err;
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].name, "");
    EXPECT_EQ(out[0].size, gim.size() + 24);

    // A data offset of 15, or one at the block's size, is no info block.
    for (std::uint32_t text : {15u, 24u}) {
        ByteWriter bad{joined.bytes};
        // An offset of 15 points into the header and 24 leaves no text. Either way the picture is
        // still read, but its size no longer includes the 24 bytes.
        bad.put_u32(gim.size() + 12, text);
        ASSERT_TRUE(read(module_of({bad.bytes}), out, err)) << err;
        EXPECT_EQ(out[0].size, gim.size()) << text;
    }
}

TEST(FrontendImages, Failures) {
    struct Row { const char* what; std::vector<std::uint8_t> module; const char* message; };
    // The damaged picture comes second, so the reader has already met a good one when it fails and
    // must still return nothing.
    auto edited = [](std::size_t at, std::uint32_t value) {
        ByteWriter w{picture(2, 2, 5)};
        w.put_u32(at, value);
        return module_of({picture(2, 2, 5), w.bytes});
    };
    ByteWriter short_module;
    short_module.u32(0x32524E53);
    short_module.zeros(55);
    const Row rows[] = {
        {"59 bytes", short_module.bytes, "Frontend data expects an SNR2 module"},
        {"no magic", std::vector<std::uint8_t>(200, 0), "Frontend data expects an SNR2 module"},
        {"no pictures", module_of({}), "No embedded frontend GIM images found"},
        {"root word not 2", edited(16, 3), "Embedded frontend GIM exceeds its module"},
        {"root size below 16", edited(20, 15), "Embedded frontend GIM exceeds its module"},
        {"root size past module", edited(20, 0x10000), "Embedded frontend GIM exceeds its module"},
        {"undecodable picture", edited(32, 0), "GIM: no image block"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // Starting with one element shows that failure clears the list.
        std::vector<pel::NamedImage> out(1);
        std::string err;
        EXPECT_FALSE(read(r.module, out, err));
        EXPECT_EQ(err, r.message);
        EXPECT_TRUE(out.empty());
    }
}
