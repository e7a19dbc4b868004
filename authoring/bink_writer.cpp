#include "authoring/bink_writer.h"

#include <algorithm>
#include <array>
#include <bit>

#include "authoring/byte_writer.h"

namespace pel::authoring {

namespace {

constexpr std::uint32_t kFillBlock = 6;
constexpr std::uint16_t kAudioStereo = 0x2000;
constexpr std::uint16_t kAudio16Bit = 0x4000;
// One RDFT of both channels interleaved, 2 x 2048 coefficients at 44.1 kHz and above.
constexpr std::uint32_t kAudioCoefficients = 4096;
constexpr std::uint32_t kAudioBands = 25;
constexpr std::uint32_t kZeroRun = 512;  // coefficients of the longest zero run, run index 15
constexpr std::uint32_t kAudioBlocksPerSecond = kBinkAudioRate / kBinkAudioBlock;  // 25

constexpr std::array<BinkRgb, 12> kBackgrounds = {{{200, 50, 50},
                                                   {50, 160, 70},
                                                   {60, 80, 200},
                                                   {210, 180, 50},
                                                   {50, 170, 180},
                                                   {170, 70, 170},
                                                   {230, 130, 40},
                                                   {120, 120, 120},
                                                   {100, 60, 30},
                                                   {30, 90, 60},
                                                   {150, 170, 230},
                                                   {240, 160, 170}}};
constexpr BinkRgb kBar = {255, 255, 255};

// Bits least significant first, padded to 32 bits counted from the packet's start.
class BitWriter {
public:
    explicit BitWriter(std::vector<std::uint8_t>& out) : out_(out), start_(out.size()) {}
    void put(std::uint32_t value, unsigned count) {
        for (unsigned i = 0; i < count; ++i) {
            if (used_ == 0) out_.push_back(0);
            out_.back() = static_cast<std::uint8_t>(out_.back() | (((value >> i) & 1u) << used_));
            used_ = (used_ + 1) % 8;
        }
    }
    void zeros(unsigned count) {
        for (; count > 0; count -= std::min(count, 32u)) put(0, std::min(count, 32u));
    }
    void align32() {
        used_ = 0;
        while ((out_.size() - start_) % 4 != 0) out_.push_back(0);
    }

private:
    std::vector<std::uint8_t>& out_;
    std::size_t start_;
    unsigned used_ = 0;
};

// Width of a bundle's count field for `most` values.
unsigned count_bits(std::uint32_t most) { return static_cast<unsigned>(std::bit_width(most + 511)); }

struct YCbCr {
    std::uint8_t y, cb, cr;
};

// Limited-range BT.601, the range and matrix the decoder's pictures are read back in.
YCbCr to_ycbcr(BinkRgb c) {
    const int r = c.r, g = c.g, b = c.b;
    return {static_cast<std::uint8_t>(((66 * r + 129 * g + 25 * b + 128) >> 8) + 16),
            static_cast<std::uint8_t>(((-38 * r - 74 * g + 112 * b + 128) >> 8) + 128),
            static_cast<std::uint8_t>(((112 * r - 94 * g - 18 * b + 128) >> 8) + 128)};
}

// One plane of fill blocks: block row r takes row_colours[r]. Rows of one
// colour share one colour count while it holds them.
void write_plane(BitWriter& bits, std::uint32_t plane_width, std::uint32_t bw,
                 const std::vector<std::uint8_t>& row_colours) {
    const auto rows = static_cast<std::uint32_t>(row_colours.size());
    const std::uint32_t w8 = std::max<std::uint32_t>(8, (plane_width + 7) / 8 * 8);
    const unsigned type_bits = count_bits(w8 / 8), sub_bits = count_bits(w8 / 16);
    const unsigned colour_bits = count_bits(64 * bw), pattern_bits = count_bits(8 * bw), run_bits = count_bits(48 * bw);
    const std::uint32_t rows_per_count = ((1u << colour_bits) - 1) / bw;
    bits.zeros(23 * 4);  // every tree 0: symbols are plain 4-bit fields
    std::uint32_t colour_rows_left = 0;
    for (std::uint32_t r = 0; r < rows; ++r) {
        bits.put(bw, type_bits);
        bits.put(1, 1);
        bits.put(kFillBlock, 4);
        if (r == 0) bits.put(0, sub_bits);
        if (colour_rows_left == 0) {
            std::uint32_t n = 1;
            while (r + n < rows && n < rows_per_count && row_colours[r + n] == row_colours[r]) ++n;
            bits.put(bw * n, colour_bits);
            bits.put(1, 1);
            bits.put(row_colours[r] >> 4, 4);
            bits.put(row_colours[r] & 15, 4);
            colour_rows_left = n;
        }
        --colour_rows_left;
        if (r == 0) {
            bits.put(0, pattern_bits);
            for (int k = 0; k < 4; ++k) bits.put(0, type_bits);  // x and y offsets, intra and inter DC
            bits.put(0, run_bits);
        }
    }
    bits.align32();
}

// The picture of one frame: the planes Y, Cr, Cb after the skipped word.
void write_video_packet(std::vector<std::uint8_t>& out, const BinkSpec& def, std::uint32_t frame) {
    const BinkFramePicture picture = bink_frame_picture(def, frame);
    const YCbCr back = to_ycbcr(picture.background), bar = to_ycbcr(picture.bar);
    BitWriter bits(out);
    bits.put(0, 32);
    // A luma block row is 8 pixels, a chroma block row 16.
    const std::uint32_t luma_rows = (def.height + 7) / 8, chroma_rows = (def.height + 15) / 16;
    const std::uint32_t bar_row = picture.bar_top / 16;
    std::vector<std::uint8_t> colours(luma_rows);
    for (std::uint32_t r = 0; r < luma_rows; ++r) colours[r] = r / 2 == bar_row ? bar.y : back.y;
    write_plane(bits, def.width, (def.width + 7) / 8, colours);
    for (const bool cr : {true, false}) {
        colours.assign(chroma_rows, cr ? back.cr : back.cb);
        colours[bar_row] = cr ? bar.cr : bar.cb;
        write_plane(bits, def.width / 2, (def.width + 15) / 16, colours);
    }
}

// Silent blocks of one track: the decoded size, then each block's zero
// coefficients, zero band quantisers and zero runs over the rest.
void write_audio_packet(std::vector<std::uint8_t>& out, std::uint32_t blocks) {
    BitWriter bits(out);
    bits.put(blocks * kBinkAudioBlock * 2 * 2, 32);
    for (std::uint32_t b = 0; b < blocks; ++b) {
        bits.zeros(2 * 29 + kAudioBands * 8);
        for (std::uint32_t i = 2; i < kAudioCoefficients; i += kZeroRun) {
            bits.put(1, 1);
            bits.put(15, 4);
            bits.put(0, 4);
        }
        bits.align32();
    }
}

// Audio blocks due by the end of frame f (the first f + 1 frames), at most all of them.
std::uint64_t audio_blocks_through(const BinkSpec& def, std::uint64_t f) {
    if (def.fps_numerator == 0) return 0;
    const std::uint64_t due =
        ((f + 1) * def.fps_denominator * kAudioBlocksPerSecond + def.fps_numerator - 1) / def.fps_numerator;
    return std::min(due, bink_audio_samples(def) / kBinkAudioBlock);
}

}  // namespace

BinkFramePicture bink_frame_picture(const BinkSpec& def, std::uint32_t frame) {
    const std::uint32_t bar_rows = std::max<std::uint32_t>(1, (def.height + 15) / 16);
    BinkFramePicture p;
    p.background = kBackgrounds[(frame / bar_rows) % kBackgrounds.size()];
    p.bar = kBar;
    p.bar_top = frame % bar_rows * 16;
    p.bar_height = std::min<std::uint32_t>(16, def.height > p.bar_top ? def.height - p.bar_top : 0);
    return p;
}

std::uint64_t bink_audio_samples(const BinkSpec& def) {
    if (def.fps_numerator == 0) return 0;
    const std::uint64_t blocks =
        (std::uint64_t{def.frames} * def.fps_denominator * kAudioBlocksPerSecond + def.fps_numerator - 1) /
        def.fps_numerator;
    return blocks * kBinkAudioBlock;
}

std::vector<std::uint8_t> write_bink(const BinkSpec& def) {
    const std::uint32_t tracks = def.audio_tracks;
    // Each frame: per track its audio byte count and packet, then the picture.
    std::vector<std::vector<std::uint8_t>> frames(def.frames);
    std::uint32_t largest_audio = 0;
    for (std::uint32_t f = 0; f < def.frames; ++f) {
        const auto blocks = static_cast<std::uint32_t>(audio_blocks_through(def, f) -
                                                       (f == 0 ? 0 : audio_blocks_through(def, f - 1)));
        largest_audio = std::max(largest_audio, blocks * kBinkAudioBlock * 2 * 2);
        std::vector<std::uint8_t>& out = frames[f];
        for (std::uint32_t t = 0; t < tracks; ++t) {
            const std::size_t at = out.size();
            out.resize(at + 4);
            if (blocks > 0) write_audio_packet(out, blocks);
            overwrite_u32(out, at, static_cast<std::uint32_t>(out.size() - at - 4));
        }
        write_video_packet(out, def, f);
    }

    const std::uint64_t header = bink_min_size(def);
    std::uint64_t size = header;
    std::size_t largest_frame = 0;
    for (const auto& f : frames) {
        size += f.size();
        largest_frame = std::max(largest_frame, f.size());
    }
    ByteWriter w;
    w.raw("BIKi", 4);
    w.u32(static_cast<std::uint32_t>(size - 8));
    w.u32(def.frames);
    w.u32(static_cast<std::uint32_t>(largest_frame));
    w.u32(def.frames);
    w.u32(def.width);
    w.u32(def.height);
    w.u32(def.fps_numerator);
    w.u32(def.fps_denominator);
    w.u32(0);  // video flags: no alpha plane
    w.u32(tracks);
    for (std::uint32_t t = 0; t < tracks; ++t) w.u32(largest_audio);
    for (std::uint32_t t = 0; t < tracks; ++t) {
        w.u16(static_cast<std::uint16_t>(kBinkAudioRate));
        w.u16(kAudioStereo | kAudio16Bit);
    }
    for (std::uint32_t t = 0; t < tracks; ++t) w.u32(t);
    // Every frame is whole in itself: each is a keyframe.
    std::uint64_t offset = header;
    for (const auto& f : frames) {
        w.u32(static_cast<std::uint32_t>(offset) | 1u);
        offset += f.size();
    }
    w.u32(static_cast<std::uint32_t>(offset));
    for (const auto& f : frames) w.raw(f);
    return std::move(w.bytes);
}

std::uint64_t bink_min_size(const BinkSpec& def) {
    return (3 * std::uint64_t{def.audio_tracks} + def.frames) * 4 + 48;
}

std::vector<std::uint8_t> write_bink_header(const BinkSpec& def) {
    const std::uint64_t min = bink_min_size(def);
    const std::uint32_t size = def.file_size ? def.file_size : static_cast<std::uint32_t>(min < 64 ? 64 : min);
    ByteWriter w;
    w.raw("BIK", 3);
    w.u8(static_cast<std::uint8_t>(def.revision));
    w.u32(size - 8);
    w.u32(def.frames);
    w.u32(0);  // largest frame
    w.u32(0);  // reserved
    w.u32(def.width);
    w.u32(def.height);
    w.u32(def.fps_numerator);
    w.u32(def.fps_denominator);
    w.u32(0);  // video flags
    w.u32(def.audio_tracks);
    w.pad_to(size);
    w.bytes.resize(size);
    return std::move(w.bytes);
}

}  // namespace pel::authoring
