/*
 * Decodes a GIM picture to RGBA8. decode_gim walks the nested blocks to find an image and a
 * palette, and read_gim_image_block checks each and returns a view of its first frame, with tiles
 * put back into plain rows. Direct-colour pixels are then expanded row by row, while indexed ones
 * go through a lookup table built from the palette. The row loops read without tests of their own,
 * so they depend on the size checks in the block reader.
 */
#include "formats/gim.h"

#include <cstring>
#include <utility>

#include "formats/decode_error.h"

namespace pel {

namespace {

constexpr char kMagic[] = "MIG.00.1PSP";
constexpr std::uint64_t kMagicSize = 11;
constexpr std::uint64_t kBlockHeader = 16;
constexpr std::uint64_t kImageHeader = 48;
constexpr std::uint32_t kMaxSide = 4096;
constexpr std::uint64_t kMaxPaletteEntries = 65536;

// Repeats the top bits in the free low ones so that the full range is reached: 5-bit 31 gives 248
// | 7 = 255 and 16 gives 128 | 4 = 132.
std::uint8_t widen(std::uint32_t x, int bits) {
    return static_cast<std::uint8_t>((x << (8 - bits)) | (x >> (2 * bits - 8)));
}

std::uint32_t format_bits(std::uint32_t format) {
    static constexpr std::uint32_t bits[] = {16, 16, 16, 32, 4, 8};
    return format <= 5 ? bits[format] : 0;
}

// One stored pixel of format 0 to 3 as R, G, B, A.
inline void expand_pixel(std::uint32_t format, const std::uint8_t* p, std::uint8_t* out) {
    if (format == 3) {
        std::memcpy(out, p, 4);
        return;
    }
    const std::uint32_t v = static_cast<std::uint32_t>(p[0] | (p[1] << 8));
    switch (format) {
        case 0:
            out[0] = widen(v & 0x1F, 5);
            out[1] = widen((v >> 5) & 0x3F, 6);
            out[2] = widen((v >> 11) & 0x1F, 5);
            out[3] = 255;
            break;
        case 1:
            out[0] = widen(v & 0x1F, 5);
            out[1] = widen((v >> 5) & 0x1F, 5);
            out[2] = widen((v >> 10) & 0x1F, 5);
            out[3] = (v & 0x8000) ? 255 : 0;
            break;
        default:
            // Times 17 copies a nibble into both halves: 0x8 becomes 0x88, or 136.
            for (int c = 0; c < 4; ++c) out[c] = static_cast<std::uint8_t>(((v >> (4 * c)) & 0xF) * 17);
            break;
    }
}

// The disc's alpha runs to 128 for opaque.
inline std::uint8_t rescale_alpha(std::uint8_t a) { return a >= 128 ? 255 : static_cast<std::uint8_t>(a * 2); }

// A row of `width` pixels of format 0 to 3, alpha rescaled.
template <std::uint32_t Format>
void expand_row(const std::uint8_t* src, std::uint8_t* dst, std::uint64_t width) {
    constexpr std::uint64_t bytes = Format == 3 ? 4 : 2;
    for (std::uint64_t x = 0; x < width; ++x, src += bytes, dst += 4) {
        expand_pixel(Format, src, dst);
        // The 255 of an opaque format 0 or 1 pixel stays 255; a format 2 alpha of 7 becomes 119,
        // then 238.
        dst[3] = rescale_alpha(dst[3]);
    }
}

// Every row of a direct-colour block, which the block reader found whole, as RGBA8.
void expand_rows(const GimBlock& b, std::uint8_t* dst) {
    using RowFn = void (*)(const std::uint8_t*, std::uint8_t*, std::uint64_t);
    // Indexed by format, so b.format must be 0 to 3; decode_gim refuses other palettes and sends
    // indexed images elsewhere. Source rows step by the pitch, while output rows are packed.
    static constexpr RowFn rows[] = {expand_row<0>, expand_row<1>, expand_row<2>, expand_row<3>};
    for (std::uint64_t y = 0; y < b.height; ++y)
        rows[b.format](b.pixels.data + y * b.pitch, dst + y * std::uint64_t{b.width} * 4, b.width);
}

struct Range {
    std::uint64_t begin;
    std::uint64_t end;
};

}  // namespace

// Gives the stored alpha as it is, without the rescaling done for whole rows.
bool decode_gim_pixel(ByteSpan row, std::uint64_t index, std::uint32_t format, std::uint8_t out[4]) {
    if (format > 3) return false;
    const std::uint64_t bytes = format == 3 ? 4 : 2;
    // The division comes first so that index * bytes can't overflow for a huge index.
    if (index > row.size / bytes || !row.has_range(index * bytes, bytes)) return false;
    expand_pixel(format, row.data + index * bytes, out);
    return true;
}

// Offsets count from different places: content_offset from the block, but frame_table, first_frame
// and data_end from the content. The result is cleared at once and filled only after the checks
// have passed.
bool read_gim_image_block(ByteSpan in, std::uint64_t offset, GimBlock& out, std::uint32_t palette_limit) {
    out = GimBlock{};
    if (!in.has_range(offset, kBlockHeader)) return false;
    const std::uint64_t block_size = in.u32_at(offset + 4);
    const std::uint64_t content_offset = in.u32_at(offset + 12);
    if (!in.has_range(offset, block_size) || content_offset < kBlockHeader || content_offset > block_size) return false;
    const std::uint64_t length = block_size - content_offset;
    if (length < kImageHeader) return false;
    const ByteSpan content = in.slice(offset + content_offset, length);

    GimBlock b;
    b.header_size = content.u16_at(0);
    b.format = content.u16_at(4);
    b.order = content.u16_at(6);
    b.width = content.u16_at(8);
    b.height = content.u16_at(10);
    b.bits_per_pixel = content.u16_at(12);
    b.pitch_align = content.u16_at(14);
    const std::uint64_t frame_table = content.u32_at(24);
    const std::uint64_t data_end = content.u32_at(32);
    const std::uint32_t levels = content.u16_at(42);
    const std::uint32_t frames = content.u16_at(46);
    // Cut before the size checks, so a one-row palette that claims 256 entries under a limit of 16
    // needs data for 16 only.
    if (palette_limit != 0 && b.height == 1 && b.width > palette_limit) b.width = palette_limit;

    if (b.header_size < kImageHeader || b.header_size > length) return false;
    if (b.format > 5 || b.order > 1) return false;
    if (b.width < 1 || b.width > kMaxSide || b.height < 1 || b.height > kMaxSide) return false;
    if (b.bits_per_pixel != format_bits(b.format)) return false;
    if (b.pitch_align > 4096) return false;
    if (b.pitch_align == 0) b.pitch_align = 1;
    if (frame_table < b.header_size || frame_table > length || length - frame_table < 4) return false;
    if (levels == 0 || frames == 0) return false;
    const std::uint64_t first_frame = content.u32_at(frame_table);
    if (first_frame < frame_table + 4 || data_end > length || data_end < first_frame) return false;

    // Rounded up to whole bytes, then to the alignment: 5 pixels of 4 bits are 20 bits, so 3
    // bytes, and a pitch of 16 when aligned to 16.
    const std::uint64_t row_bytes = (std::uint64_t{b.bits_per_pixel} * b.width + 7) / 8;
    b.pitch = (row_bytes + b.pitch_align - 1) / b.pitch_align * b.pitch_align;
    const std::uint64_t available = data_end - first_frame;
    // The last row may lack its padding: 4 such rows need 3 + 3 * 16 = 51 bytes.
    if (available < row_bytes + b.pitch * (b.height - 1)) return false;
    b.pixels = content.slice(first_frame, available);

    if (b.order == 1) {
        // Order 1 stores tiles 16 bytes wide and 8 rows high. A partial tile row is stored whole,
        // so a height of 20 needs data for 24 rows.
        const std::uint64_t rows = (std::uint64_t{b.height} + 7) / 8 * 8;
        if (b.pitch % 16 != 0 || available / b.pitch < rows) return false;
        const std::uint64_t total = b.pitch * rows;
        const std::uint64_t tiles_across = b.pitch / 16;
        b.owned.resize(total);
        const std::uint8_t* src = b.pixels.data;
        for (std::uint64_t ty = 0; ty < rows / 8; ++ty) {
            for (std::uint64_t tx = 0; tx < tiles_across; ++tx) {
                // With a pitch of 32 there are 2 tiles across, so the first tile of the second
                // tile row is number 2, at byte 256, and its rows go to output rows 8 to 15.
                const std::uint8_t* tile = src + (ty * tiles_across + tx) * 128;
                for (std::uint64_t r = 0; r < 8; ++r)
                    std::memcpy(b.owned.data() + (ty * 8 + r) * b.pitch + tx * 16, tile + r * 16, 16);
            }
        }
        b.pixels = ByteSpan{b.owned.data(), total};
    }
    out = std::move(b);
    // The vector's buffer survives the move, but keep the view explicit.
    if (!out.owned.empty()) out.pixels.data = out.owned.data();
    return true;
}

bool decode_gim(ByteSpan in, GimImage& out, std::string* error) {
    out = GimImage{};
    if (in.size < 48 || std::memcmp(in.data, kMagic, kMagicSize) != 0) return decode_fail(error, "not a GIM");

    // Each header position is visited at most once, so the walk is linear in the file size.
    std::uint64_t image_at = 0, palette_at = 0;
    bool have_image = false, have_palette = false;
    // Ranges of sibling blocks still to scan, beginning after the first 16 bytes of the file.
    // Blocks inside a container wait until the current level is done, and the container pushed
    // last is scanned first; this order decides which image and palette are taken.
    std::vector<Range> stack{{16, in.size}};
    while (!stack.empty()) {
        const Range range = stack.back();
        stack.pop_back();
        std::uint64_t pos = range.begin;
        while (pos < range.end && range.end - pos >= kBlockHeader) {
            const std::uint32_t id = in.u16_at(pos);
            const std::uint64_t size = in.u32_at(pos + 4);
            const std::uint64_t content = in.u32_at(pos + 12);
            // A malformed block ends its own range only; ranges already stacked are still scanned.
            // The minimum size of 16 also makes sure that pos moves on.
            if (id == 0 || size < kBlockHeader || size > range.end - pos || content < kBlockHeader || content > size)
                break;
            if (id == 4 && !have_image) {
                have_image = true;
                image_at = pos;
            } else if (id == 5 && !have_palette) {
                have_palette = true;
                palette_at = pos;
            } else if (id == 2 || id == 3) {
                stack.push_back({pos + content, pos + size});
            }
            pos += size;
        }
    }
    if (!have_image) return decode_fail(error, "GIM: no image block");

    GimBlock image;
    if (!read_gim_image_block(in, image_at, image, 0)) return decode_fail(error, "GIM: invalid image frame or row pitch");

    std::vector<std::uint8_t> palette;  // RGBA8 entries, alpha rescaled
    if (have_palette) {
        GimBlock pal;
        // 4-bit pixels can reach 16 entries, 8-bit ones 256. A palette that is present has to be
        // valid even if the image is direct colour.
        const std::uint32_t limit = image.format == 4 ? 16 : 256;
        if (!read_gim_image_block(in, palette_at, pal, limit) || pal.format > 3 ||
            std::uint64_t{pal.width} * pal.height > kMaxPaletteEntries)
            return decode_fail(error, "GIM: invalid palette frame");
        palette.resize(std::uint64_t{pal.width} * pal.height * 4);
        expand_rows(pal, palette.data());
    }

    const std::uint64_t w = image.width, h = image.height;
    GimImage result;
    result.width = image.width;
    result.height = image.height;
    result.rgba.assign(w * h * 4, 0);
    std::uint8_t* dst = result.rgba.data();
    // Every row of the first frame lies in the pixel view (checked by the block reader).
    if (image.format >= 4) {
        if (palette.empty()) return decode_fail(error, "GIM: indexed without palette");
        // Every possible index resolved up front: one past the palette takes entry 0.
        const std::uint64_t entries = palette.size() / 4;
        std::uint32_t lut[256];
        for (std::uint32_t i = 0; i < 256; ++i) std::memcpy(&lut[i], &palette[(i < entries ? i : 0) * 4], 4);
        if (image.format == 5) {
            for (std::uint64_t y = 0; y < h; ++y) {
                const std::uint8_t* row = image.pixels.data + y * image.pitch;
                for (std::uint64_t x = 0; x < w; ++x, dst += 4) std::memcpy(dst, &lut[row[x]], 4);
            }
        } else {
            // Each byte is two pixels, the even one in its low nibble.
            std::uint64_t pairs[256];
            // Byte 0x52 gives entry 2 and then entry 5, so one 8-byte copy writes both pixels.
            for (std::uint32_t b = 0; b < 256; ++b) {
                std::memcpy(reinterpret_cast<std::uint8_t*>(&pairs[b]), &lut[b & 0xF], 4);
                std::memcpy(reinterpret_cast<std::uint8_t*>(&pairs[b]) + 4, &lut[b >> 4], 4);
            }
            for (std::uint64_t y = 0; y < h; ++y) {
                const std::uint8_t* row = image.pixels.data + y * image.pitch;
                std::uint64_t x = 0;
                // Stops before an odd last pixel, where 8 bytes would run past the row: a width of
                // 5 takes two pairs and then the low nibble of byte 2.
                for (; x + 1 < w; x += 2, dst += 8) std::memcpy(dst, &pairs[row[x / 2]], 8);
                if (x < w) {
                    std::memcpy(dst, &lut[row[x / 2] & 0xF], 4);
                    dst += 4;
                }
            }
        }
    } else {
        expand_rows(image, dst);
    }
    // Set only now, so a failed decode leaves an empty image.
    out = std::move(result);
    return decode_ok(error);
}

}  // namespace pel
