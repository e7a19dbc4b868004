/*
 * Checks the shrinking of an RGBA picture by area averaging into a BGRA picture with opaque alpha.
 * A table built for one axis gives, for each output pixel, its first source pixel and a list of
 * weights in units of 1/65536. Some tests read those tables directly. Others send a picture
 * through scale(), which builds one table for the width and one for the height, and compare the
 * bytes with values known in advance or with box_filter, a separate floating-point average. The
 * random pictures come from fixed seeds, so a failure repeats.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "capture/frame_scaler.h"

namespace {

using namespace pel;

std::vector<std::uint8_t> noise(std::uint32_t w, std::uint32_t h, unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(w) * h * 4);
    // Keeps the low eight bits of each draw. The standard fixes the mt19937 sequence, so a seed
    // gives the same picture on every platform.
    for (auto& b : rgba) b = static_cast<std::uint8_t>(rng());
    return rgba;
}

std::vector<std::uint8_t> scale(const std::vector<std::uint8_t>& rgba, std::uint32_t sw, std::uint32_t sh,
                                std::uint32_t dw, std::uint32_t dh) {
    // Filled with 0xcd rather than zero, so that a byte the conversion skips does not pass for
    // black.
    std::vector<std::uint8_t> out(static_cast<std::size_t>(dw) * dh * 4, 0xcd);
    // The horizontal table comes first, then the vertical one; each is built from the source size
    // and then the output size.
    convert_frame_cpu(rgba.data(), sw, sh, build_resample_table(sw, dw), build_resample_table(sh, dh), dw, dh,
                      out.data());
    return out;
}

TEST(FrameScaler, TablesFollowTheOverlapsAndSumTo65536) {
    const ResampleTable three_to_two = build_resample_table(3, 2);
    EXPECT_EQ(three_to_two.first, (std::vector<std::uint32_t>{0, 1}));
    // Each output pixel spans 1.5 source pixels. The first takes all of pixel 0 and half of pixel
    // 1: 65536 x 1 / 1.5 = 43690.67 and 65536 x 0.5 / 1.5 = 21845.33, which round to the two
    // weights.
    EXPECT_EQ(three_to_two.weights[0], (std::vector<std::uint32_t>{43691, 21845}));
    EXPECT_EQ(three_to_two.weights[1], (std::vector<std::uint32_t>{21845, 43691}));
    EXPECT_EQ(build_resample_table(2, 1).weights[0], (std::vector<std::uint32_t>{32768, 32768}));

    // 1920 onto 1280 repeats the 3-onto-2 pattern.
    const ResampleTable wide = build_resample_table(1920, 1280);
    ASSERT_EQ(wide.first.size(), 1280u);
    for (std::uint32_t i = 0; i < 1280; ++i) {
        // Two outputs use up three source pixels. Output 5 covers 7.5 to 9, so it starts at 5 / 2
        // * 3 + 5 % 2 = 7.
        EXPECT_EQ(wide.first[i], i / 2 * 3 + i % 2) << i;
        EXPECT_EQ(wide.weights[i], three_to_two.weights[i % 2]) << i;
    }

    // Only the first element names its type; the list's type is deduced from it and the bare
    // braces convert to it.
    for (auto [s, d] : {std::pair{1080u, 720u}, {1440u, 1080u}, {721u, 720u}, {7u, 3u}, {100u, 1u}, {5u, 5u}}) {
        const ResampleTable t = build_resample_table(s, d);
        ASSERT_EQ(t.weights.size(), d);
        for (std::uint32_t i = 0; i < d; ++i) {
            std::uint64_t sum = 0;
            for (auto w : t.weights[i]) sum += w;
            EXPECT_EQ(sum, 65536u) << s << " onto " << d << " at " << i;
            // Weight k belongs to source pixel first + k, so this bound keeps the last one inside
            // the source.
            EXPECT_LE(t.first[i] + t.weights[i].size(), s);
        }
    }
}

// Rounding leaves some output pixels a sliver of overlap (about 1e-13) with one more source
// pixel, as at 1445 onto 720 (pixel 431) and 2188 onto 1080: it takes no weight. Hundreds of
// equal shares, each rounded up (416 onto 1), must not pass 65536 either.
TEST(FrameScaler, NoWeightPasses65536AndEveryListSumsToIt) {
    // A failed ASSERT returns from the lambda only, so the remaining size pairs are still checked.
    const auto check = [](std::uint32_t s, std::uint32_t d) {
        const ResampleTable t = build_resample_table(s, d);
        for (std::uint32_t i = 0; i < d; ++i) {
            std::uint64_t sum = 0;
            for (auto w : t.weights[i]) {
                // The weights are unsigned, so a share that went below zero would wrap to about 4
                // billion. This bound catches it, and the 64-bit sum cannot wrap back to 65536.
                ASSERT_LE(w, 65536u) << s << " onto " << d << " at " << i;
                sum += w;
            }
            ASSERT_EQ(sum, 65536u) << s << " onto " << d << " at " << i;
            ASSERT_LE(t.first[i] + t.weights[i].size(), s);
        }
    };
    // Covers each source size from just above the output size up to three times it, 1440 sizes for
    // 720 and 2160 for 1080.
    for (std::uint32_t d : {720u, 1080u})
        for (std::uint32_t s = d + 1; s <= 3 * d; ++s) check(s, d);
    for (auto [s, d] : {std::pair{416u, 1u}, {453u, 1u}, {1000u, 2u}, {4000u, 9u}}) check(s, d);

    const ResampleTable t = build_resample_table(1445, 720);
    EXPECT_EQ(t.first[431], 864u);  // 864.993 .. 867.000 covers 864, 865 and 866
    // Pixel 864 overlaps by only 0.007 of 2.007, yet that is worth about 227 of 65536, so it must
    // stay in the list. The sliver past 867 must not add a fourth entry.
    EXPECT_EQ(t.weights[431].size(), 3u);
    // 416 equal shares of 157.54: the running share's steps, 157 and 158.
    const ResampleTable many = build_resample_table(416, 1);
    // 224 weights of 158 and 192 of 157 make 65536, whereas 416 weights of 158 would make 65728.
    for (std::uint32_t w : many.weights[0]) EXPECT_TRUE(w == 157 || w == 158) << w;
}

// Pixel 431 of 1445 onto 720 lies wholly on the dark side of an edge at source pixel 867,
// along either axis; the edge runs along one line of two, the other is dark, so that the
// bright side comes out at half: (32768 x 65280 + 8388608) >> 24 = 128.
TEST(FrameScaler, ADarkPixelBeforeABrightEdgeStaysDark) {
    struct Case {
        std::uint32_t sw, sh, dw, dh;
        bool along_x;
    };
    // The second case is the first one transposed, so each axis in turn carries the edge while the
    // other averages two lines into one.
    for (Case c : {Case{1445, 2, 720, 1, true}, Case{2, 1445, 1, 720, false}}) {
        std::vector<std::uint8_t> source(static_cast<std::size_t>(c.sw) * c.sh * 4);
        for (std::uint32_t y = 0; y < c.sh; ++y) {
            for (std::uint32_t x = 0; x < c.sw; ++x) {
                // The coordinate across the edge's axis picks the line; the one along it is
                // compared with 867.
                const bool on_edge_line = (c.along_x ? y : x) == 0;
                const std::uint8_t v = on_edge_line && (c.along_x ? x : y) >= 867 ? 255 : 0;
                std::uint8_t* p = &source[(static_cast<std::size_t>(y) * c.sw + x) * 4];
                p[0] = p[1] = p[2] = v;
                p[3] = 255;
            }
        }
        const auto out = scale(source, c.sw, c.sh, c.dw, c.dh);
        // The output is one pixel wide or one pixel high, so i indexes it the same way in both
        // cases. Output 432 starts exactly at 867 and is not among the pixels checked.
        for (std::uint32_t i : {430u, 431u, 433u, 434u}) {
            const std::uint8_t want = i >= 432 ? 128 : 0;
            for (int ch = 0; ch < 3; ++ch) EXPECT_EQ(out[4 * i + ch], want) << c.sw << "x" << c.sh << " pixel " << i;
        }
    }
}

TEST(FrameScaler, EqualSizesSwapRedAndBlueAndMakeAlphaOpaque) {
    const ResampleTable t = build_resample_table(9, 9);
    for (std::uint32_t i = 0; i < 9; ++i) {
        EXPECT_EQ(t.first[i], i);
        // The braces make a list holding the single weight 65536, not 65536 zeros.
        EXPECT_EQ(t.weights[i], std::vector<std::uint32_t>{65536});
    }
    const auto source = noise(9, 7, 1);
    const auto out = scale(source, 9, 7, 9, 7);
    for (std::size_t p = 0; p < 9 * 7; ++p) {
        EXPECT_EQ(out[4 * p], source[4 * p + 2]);
        EXPECT_EQ(out[4 * p + 1], source[4 * p + 1]);
        EXPECT_EQ(out[4 * p + 2], source[4 * p]);
        // The source alpha is noise, so 255 here cannot be a copy of it.
        EXPECT_EQ(out[4 * p + 3], 255);
    }
}

TEST(FrameScaler, AUniformColourStaysUniformAtEveryScale) {
    struct Case {
        std::uint32_t sw, sh, dw, dh;
    };
    for (Case c : {Case{1920, 36, 1280, 24}, Case{97, 61, 40, 23}, Case{17, 16, 1, 2}, Case{33, 33, 32, 32},
                   Case{10, 10, 7, 3}}) {
        // The lowest byte is red and the highest alpha: 0x80ff0001 is stored as 01 00 ff 80 and
        // must come out as ff 00 01 ff. Weights that sum to exactly 65536 are what keep 255 from
        // dropping to 254.
        for (std::uint32_t colour : {0xffffffffu, 0x00000000u, 0x80ff0001u, 0x12345678u}) {
            std::vector<std::uint8_t> source(static_cast<std::size_t>(c.sw) * c.sh * 4);
            for (std::size_t p = 0; p < source.size(); p += 4) {
                source[p] = colour & 0xff;
                source[p + 1] = (colour >> 8) & 0xff;
                source[p + 2] = (colour >> 16) & 0xff;
                source[p + 3] = colour >> 24;
            }
            const auto out = scale(source, c.sw, c.sh, c.dw, c.dh);
            for (std::size_t p = 0; p < out.size(); p += 4) {
                ASSERT_EQ(out[p], (colour >> 16) & 0xff) << c.sw << "x" << c.sh << " onto " << c.dw << "x" << c.dh;
                ASSERT_EQ(out[p + 1], (colour >> 8) & 0xff);
                ASSERT_EQ(out[p + 2], colour & 0xff);
                ASSERT_EQ(out[p + 3], 255);
            }
        }
    }
}

// The exact area average of each output pixel's box, in floating point.
std::vector<std::uint8_t> box_filter(const std::vector<std::uint8_t>& rgba, std::uint32_t sw, std::uint32_t sh,
                                     std::uint32_t dw, std::uint32_t dh) {
    // Length of source pixel j that lies inside output pixel i's span, or 0 if they do not meet.
    // With scale 1.5, i = 1 and j = 1, the span is 1.5 to 3 and the result is 2 - 1.5 = 0.5.
    auto cover = [](std::uint32_t i, double scale, std::uint32_t j) {
        const double a = i * scale, b = (i + 1) * scale;
        return std::max(0.0, std::min<double>(j + 1, b) - std::max<double>(j, a));
    };
    const double sx = static_cast<double>(sw) / dw, sy = static_cast<double>(sh) / dh;
    std::vector<std::uint8_t> out(static_cast<std::size_t>(dw) * dh * 4);
    for (std::uint32_t y = 0; y < dh; ++y) {
        for (std::uint32_t x = 0; x < dw; ++x) {
            double sum[3] = {0, 0, 0}, area = 0;
            // Starts at the source row holding the top of the box. The test against sh matters for
            // the last output row, where (y + 1) * sy may round to just above sh.
            for (auto j = static_cast<std::uint32_t>(y * sy); j < sh && j < (y + 1) * sy; ++j) {
                for (auto i = static_cast<std::uint32_t>(x * sx); i < sw && i < (x + 1) * sx; ++i) {
                    const double w = cover(y, sy, j) * cover(x, sx, i);
                    const std::uint8_t* p = &rgba[(static_cast<std::size_t>(j) * sw + i) * 4];
                    for (int c = 0; c < 3; ++c) sum[c] += w * p[c];
                    area += w;
                }
            }
            std::uint8_t* o = &out[(static_cast<std::size_t>(y) * dw + x) * 4];
            // Dividing by the area actually summed makes the weights add up to one whatever the
            // rounding. Red and blue change places here to match the order scale() returns.
            o[0] = static_cast<std::uint8_t>(std::lround(sum[2] / area));
            o[1] = static_cast<std::uint8_t>(std::lround(sum[1] / area));
            o[2] = static_cast<std::uint8_t>(std::lround(sum[0] / area));
            o[3] = 255;
        }
    }
    return out;
}

TEST(FrameScaler, AgreesWithAFloatingPointBoxFilterWithinOne) {
    struct Case {
        std::uint32_t sw, sh, dw, dh;
    };
    for (Case c : {Case{480, 270, 320, 180}, Case{97, 61, 40, 23}, Case{64, 48, 42, 32}, Case{33, 7, 32, 6}}) {
        // The width doubles as the seed, which gives each case its own repeatable picture.
        const auto source = noise(c.sw, c.sh, c.sw);
        const auto got = scale(source, c.sw, c.sh, c.dw, c.dh);
        const auto want = box_filter(source, c.sw, c.sh, c.dw, c.dh);
        int worst = 0;
        // Bytes are promoted to int before the subtraction, so a negative difference does not
        // wrap.
        for (std::size_t k = 0; k < got.size(); ++k) worst = std::max(worst, std::abs(got[k] - want[k]));
        EXPECT_LE(worst, 1) << c.sw << "x" << c.sh << " onto " << c.dw << "x" << c.dh;
    }
}

}  // namespace
