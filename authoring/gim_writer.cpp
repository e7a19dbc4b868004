/*
 * Packs pixels and writes them as GIM files made of nested blocks. The packing helpers produce
 * tight rows, which a GimLayer carries to write_gim; there layout_pixels adds pitch padding and
 * swizzling before the block is emitted. The enclosing blocks get their sizes last, when
 * everything inside them has been written.
 */
#include "authoring/gim_writer.h"

#include <cstring>

#include "authoring/byte_writer.h"

namespace pel::authoring {

namespace {

constexpr char kMagic[] = "MIG.00.1PSP";
constexpr std::size_t kImageHeaderSize = 48;
constexpr std::size_t kPixelsAt = 64;  // after the header and the one-entry frame table

// Rounds up to whole bytes: five 4-bit pixels take 3 bytes.
std::size_t row_bytes(const GimLayer& l) { return (gim_bits_per_pixel(l.format) * l.width + 7) / 8; }

// Rows padded to the pitch; swizzled layers are padded to whole 8-row tiles too.
std::vector<std::uint8_t> layout_pixels(const GimLayer& l) {
    const std::size_t rb = row_bytes(l);
    // An alignment of 0 counts as 1, which keeps the division below valid.
    const std::size_t align = l.pitch_align == 0 ? 1 : l.pitch_align;
    const std::size_t pitch = (rb + align - 1) / align * align;
    const std::size_t rows = l.swizzled ? (l.height + 7u) / 8 * 8 : l.height;
    // Starting from zeros covers the padding and also any pixels missing from a short input.
    std::vector<std::uint8_t> linear(pitch * rows, 0);
    for (std::size_t y = 0; y < l.height; ++y)
        for (std::size_t x = 0; x < rb && y * rb + x < l.pixels.size(); ++x) linear[y * pitch + x] = l.pixels[y * rb + x];
    if (!l.swizzled) return linear;
    std::vector<std::uint8_t> tiled(linear.size(), 0);
    // Tiles are 16 bytes wide and 8 rows high, stored one after another as 128 bytes, so a
    // swizzled layer needs a pitch that is a multiple of 16. With a pitch of 32, byte 20 of row 9
    // lies in tile 3 and moves from 308 to 384 + 16 + 4 = 404.
    const std::size_t across = pitch / 16;
    for (std::size_t ty = 0; ty < rows / 8; ++ty)
        for (std::size_t tx = 0; tx < across; ++tx)
            for (std::size_t r = 0; r < 8; ++r)
                std::memcpy(&tiled[(ty * across + tx) * 128 + r * 16], &linear[(ty * 8 + r) * pitch + tx * 16], 16);
    return tiled;
}

// Writes 16 bytes. Containers pass size 0 and have both size words, at offsets 4 and 8, patched
// later.
void block_header(ByteWriter& w, std::uint16_t id, std::size_t size) {
    w.u16(id);
    w.u16(0);
    w.u32(static_cast<std::uint32_t>(size));
    w.u32(static_cast<std::uint32_t>(size));
    w.u32(16);
}

// An image or palette block; returns its content offset.
std::size_t image_block(ByteWriter& w, std::uint16_t id, const GimLayer& l) {
    const std::vector<std::uint8_t> data = layout_pixels(l);
    block_header(w, id, 16 + kPixelsAt + data.size());
    // Offsets inside the block count from here, not from the block header or the file start. A
    // linear 16 x 8 RGBA8888 image has 512 pixel bytes, so its end offset is 576 and its block
    // size 592.
    const std::size_t c = w.size();
    w.u16(kImageHeaderSize);
    w.u16(0);
    w.u16(l.format);
    w.u16(l.swizzled ? 1 : 0);
    w.u16(l.width);
    w.u16(l.height);
    w.u16(static_cast<std::uint16_t>(gim_bits_per_pixel(l.format)));
    w.u16(l.pitch_align);
    w.zeros(8);
    w.u32(kImageHeaderSize);  // frame table
    w.u32(0);
    w.u32(static_cast<std::uint32_t>(kPixelsAt + data.size()));  // end of the pixel data
    w.u32(0);
    w.u16(0);
    w.u16(1);  // levels
    w.u16(0);
    w.u16(1);  // frames
    w.u32(kPixelsAt);  // the frame table's one entry
    w.pad_to(c + kPixelsAt);
    w.raw(data);
    return c;
}

}  // namespace

// An unknown format yields 0 bits, and so empty rows, instead of reading past the table.
std::uint32_t gim_bits_per_pixel(std::uint16_t format) {
    static constexpr std::uint32_t bits[] = {16, 16, 16, 32, 4, 8};
    return format <= 5 ? bits[format] : 0;
}

// Red takes the lowest bits. In 5650 the colour (255, 128, 0) becomes 31 + (32 << 5) = 0x41F; in
// 5551 alpha is set from 128 up.
std::uint32_t gim_pack_pixel(std::uint16_t format, const std::uint8_t c[4]) {
    switch (format) {
        case kGim5650: return (c[0] >> 3) | ((c[1] >> 2) << 5) | ((c[2] >> 3) << 11);
        case kGim5551: return (c[0] >> 3) | ((c[1] >> 3) << 5) | ((c[2] >> 3) << 10) | ((c[3] >> 7) << 15);
        case kGim4444: return (c[0] >> 4) | ((c[1] >> 4) << 4) | ((c[2] >> 4) << 8) | ((c[3] >> 4) << 12);
        // Alpha is widened to unsigned first, since shifting 128 or more by 24 would overflow a
        // signed int.
        default: return c[0] | (c[1] << 8) | (c[2] << 16) | (static_cast<std::uint32_t>(c[3]) << 24);
    }
}

std::vector<std::uint8_t> gim_pack_rgba(std::uint16_t format, std::uint16_t width, std::uint16_t height,
                                        const std::vector<std::uint8_t>& rgba) {
    ByteWriter w;
    // Stops at the first incomplete pixel, so the result can be shorter than the picture;
    // layout_pixels fills the rest with zeros.
    for (std::size_t i = 0; i < std::size_t{width} * height && i * 4 + 3 < rgba.size(); ++i) {
        const std::uint32_t v = gim_pack_pixel(format, &rgba[i * 4]);
        if (format == kGim8888)
            w.u32(v);
        else
            w.u16(static_cast<std::uint16_t>(v));
    }
    return w.bytes;
}

std::vector<std::uint8_t> gim_pack_indices(std::uint16_t format, std::uint16_t width, std::uint16_t height,
                                           const std::vector<std::uint8_t>& indices) {
    // Eight-bit indices already have the wanted layout and are returned whole, whatever the width
    // and height.
    if (format == kGimIndex8) return indices;
    // Each row starts on a new byte, as row_bytes expects, so an odd width leaves the last high
    // nibble zero. Index 5 at x = 3 sets byte 1 to 0x50, and indices above 15 lose their upper
    // bits.
    const std::size_t rb = (width + 1u) / 2;
    std::vector<std::uint8_t> out(rb * height, 0);
    for (std::size_t y = 0; y < height; ++y)
        for (std::size_t x = 0; x < width && y * width + x < indices.size(); ++x)
            out[y * rb + x / 2] |= static_cast<std::uint8_t>((indices[y * width + x] & 0xF) << ((x & 1) * 4));
    return out;
}

GimFile write_gim(const GimSpec& def) {
    GimFile f;
    ByteWriter w;
    w.raw(kMagic, 11);
    w.u8(0);
    w.zeros(4);
    std::size_t root = 0, picture = 0;
    if (def.nested) {
        // With nesting, the root block is at 16, the picture block at 32 and the info block at 48,
        // which puts the image block at 80; without it the image block is at 16.
        root = w.size();
        block_header(w, 2, 0);
        picture = w.size();
        block_header(w, 3, 0);
        // A file-info block of an id the decoder skips.
        block_header(w, 0xFF, 32);
        w.fixed_string("picture.gim", 16);
    }
    f.image_block = w.size();
    f.image_content = image_block(w, 4, def.image);
    if (def.palette) {
        f.palette_block = w.size();
        f.palette_content = image_block(w, 5, *def.palette);
    }
    // Both containers run to the end of the file, so their sizes must wait for the palette.
    if (def.nested) {
        w.put_u32(root + 4, static_cast<std::uint32_t>(w.size() - root));
        w.put_u32(picture + 4, static_cast<std::uint32_t>(w.size() - picture));
        w.put_u32(root + 8, static_cast<std::uint32_t>(w.size() - root));
        w.put_u32(picture + 8, static_cast<std::uint32_t>(w.size() - picture));
    }
    f.bytes = std::move(w.bytes);
    return f;
}

std::vector<std::uint8_t> write_gim_rgba(std::uint16_t width, std::uint16_t height,
                                         const std::vector<std::uint8_t>& rgba) {
    GimSpec def;
    // Rows are padded to 16 bytes: a width of 3 gives 12 bytes of pixels and 4 of padding.
    def.image = {kGim8888, width, height, false, 16, gim_pack_rgba(kGim8888, width, height, rgba)};
    return write_gim(def).bytes;
}

}  // namespace pel::authoring
