/*
 * Checks the conversion of four-byte RGB pixels to NV12, and the recognition of software renderers
 * by name. The conversion tests go through convert(), which surrounds both planes with marker
 * bytes so that a test can see where the converter wrote. Expected values come from a fixed table
 * of colours or from luma_of and chroma_of, which apply the formula in double precision. The same
 * pictures are read in both byte orders, and from the top row down or the bottom row up.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <vector>

#include "capture/frame_grabber.h"
#include "capture/nv12_converter.h"

namespace {

using namespace pel;

// Marker for bytes that must keep their value; tests compare the margins with it after a
// conversion.
constexpr std::uint8_t kUntouched = 0xcd;

// Luma holds one byte per pixel. Chroma holds a U, V pair per 2 x 2 block, so its rows are as long
// as luma's but half as many, and one pitch serves both planes.
struct Nv12 {
    std::vector<std::uint8_t> luma, chroma;
    std::uint32_t pitch = 0;
};

// Planes with two spare bytes after each row and a spare row below, which the
// converter must leave alone.
Nv12 convert(const std::uint8_t* top, std::ptrdiff_t pitch, PixelOrder order, std::uint32_t w, std::uint32_t h) {
    Nv12 out;
    out.pitch = w + 2;
    // A 70 x 38 picture gets a pitch of 72, 39 luma rows and 20 chroma rows, one more of each than
    // the picture fills.
    out.luma.assign(std::size_t{out.pitch} * (h + 1), kUntouched);
    out.chroma.assign(std::size_t{out.pitch} * (h / 2 + 1), kUntouched);
    Nv12Scratch scratch;
    rgb_to_nv12(top, pitch, order, w, h, out.luma.data(), out.pitch, out.chroma.data(), out.pitch, scratch);
    return out;
}

// The conversion in double precision, rounded to the nearest integer.
int luma_of(double r, double g, double b) {
    // Black gives 16 and white 16 + 219 = 235. Pure red gives 16 + 219 x 0.2126 = 62.56, rounded
    // to 63.
    return int(std::lround(16 + 219 * (0.2126 * r + 0.7152 * g + 0.0722 * b) / 255));
}
// The divisors are 2 x (1 - 0.0722) and 2 x (1 - 0.2126), which scale each difference to within
// half a unit either way, so results run from 16 to 240. Pure blue gives U = 128 + 224 x 0.9278 /
// 1.8556 = 240.
void chroma_of(double r, double g, double b, int& u, int& v) {
    const double y = (0.2126 * r + 0.7152 * g + 0.0722 * b) / 255;
    u = int(std::lround(128 + 224 * (b / 255 - y) / 1.8556));
    v = int(std::lround(128 + 224 * (r / 255 - y) / 1.5748));
}

TEST(Nv12Converter, PrimaryColoursGiveTheirBt709LimitedRangeValues) {
    struct Case {
        std::uint8_t r, g, b;
        int y, u, v;
    };
    // 16 + 219 Y', 128 + 224 (B - Y') / 1.8556 and 128 + 224 (R - Y') / 1.5748.
    const Case cases[] = {
        {0, 0, 0, 16, 128, 128},       {255, 255, 255, 235, 128, 128}, {255, 0, 0, 63, 102, 240},
        {0, 255, 0, 173, 42, 26},      {0, 0, 255, 32, 240, 118},      {128, 128, 128, 126, 128, 128},
    };
    for (const Case& c : cases) {
        for (const PixelOrder order : {PixelOrder::rgbx, PixelOrder::bgrx}) {
            const bool rgb = order == PixelOrder::rgbx;
            std::vector<std::uint8_t> pixels;
            // Four equal pixels make one 2 x 2 block, so averaging leaves the colour as it is. The
            // fourth byte, 9, must not affect the result.
            for (int i = 0; i < 4; ++i) pixels.insert(pixels.end(), {rgb ? c.r : c.b, c.g, rgb ? c.b : c.r, 9});
            // The expected values are the same for both orders because the bytes were laid out to
            // suit each; a pitch of 8 is two pixels.
            const Nv12 out = convert(pixels.data(), 8, order, 2, 2);
            for (int i : {0, 1}) {
                EXPECT_EQ(out.luma[i], c.y) << int(c.r) << "," << int(c.g) << "," << int(c.b);
                EXPECT_EQ(out.luma[out.pitch + i], c.y);
            }
            EXPECT_EQ(out.chroma[0], c.u) << int(c.r) << "," << int(c.g) << "," << int(c.b);
            EXPECT_EQ(out.chroma[1], c.v) << int(c.r) << "," << int(c.g) << "," << int(c.b);
        }
    }
}

// Random pictures, read top-down and bottom-up, in both byte orders: every
// value is the formula's to within one (a tie may round either way), chroma
// from the mean of its 2 x 2 block, and nothing outside the planes is written.
TEST(Nv12Converter, EveryValueIsTheFormulasAndOnlyThePlanesAreWritten) {
    constexpr std::uint32_t kW = 70, kH = 38;  // rows of a vector's width and a remainder
    // Twelve spare bytes follow each source row. They are filled with noise too, so a reader that
    // assumed tightly packed rows would get wrong values.
    constexpr std::size_t kPitch = kW * 4 + 12;
    std::mt19937 rng(7);
    std::vector<std::uint8_t> pixels(kPitch * kH);
    for (auto& byte : pixels) byte = std::uint8_t(rng());
    for (const PixelOrder order : {PixelOrder::rgbx, PixelOrder::bgrx}) {
        // Green is at index 1 in both orders; red and blue take 0 and 2, or 2 and 0.
        const int ri = order == PixelOrder::rgbx ? 0 : 2, bi = 2 - ri;
        auto at = [&](std::uint32_t x, std::uint32_t y, int channel) { return double(pixels[y * kPitch + 4 * x + channel]); };
        const Nv12 down = convert(pixels.data(), kPitch, order, kW, kH);
        int off_by_one = 0;
        for (std::uint32_t y = 0; y < kH; ++y)
            for (std::uint32_t x = 0; x < kW; ++x) {
                const int d = std::abs(down.luma[y * down.pitch + x] - luma_of(at(x, y, ri), at(x, y, 1), at(x, y, bi)));
                ASSERT_LE(d, 1) << x << "," << y;
                // The assertion above limits d to 0 or 1, so the sum counts the values that
                // differ.
                off_by_one += d;
            }
        for (std::uint32_t y = 0; y < kH / 2; ++y)
            for (std::uint32_t x = 0; x < kW / 2; ++x) {
                double sum[3] = {};
                for (int c = 0; c < 3; ++c)
                    sum[c] = at(2 * x, 2 * y, c) + at(2 * x + 1, 2 * y, c) + at(2 * x, 2 * y + 1, c) +
                             at(2 * x + 1, 2 * y + 1, c);
                int u = 0, v = 0;
                // The colour is averaged before the conversion and rounded once, at the end.
                chroma_of(sum[ri] / 4, sum[1] / 4, sum[bi] / 4, u, v);
                const std::uint8_t* got = &down.chroma[y * down.pitch + 2 * x];
                ASSERT_LE(std::abs(got[0] - u), 1) << x << "," << y;
                ASSERT_LE(std::abs(got[1] - v), 1) << x << "," << y;
                off_by_one += std::abs(got[0] - u) + std::abs(got[1] - v);
            }
        // Of 70 x 38 x 3 / 2 = 3990 values, fewer than 40 may differ, about one in a hundred. A
        // converter that is off by one everywhere would pass the checks above but not this one.
        EXPECT_LT(off_by_one, 40) << "values off by one, of " << kW * kH * 3 / 2;
        // Rows inside the picture are checked from column 70 on, their two spare bytes; the spare
        // row below is checked from column 0.
        for (std::uint32_t y = 0; y <= kH; ++y)
            for (std::uint32_t x = y < kH ? kW : 0; x < down.pitch; ++x) ASSERT_EQ(down.luma[y * down.pitch + x], kUntouched);
        for (std::uint32_t y = 0; y <= kH / 2; ++y)
            for (std::uint32_t x = y < kH / 2 ? kW : 0; x < down.pitch; ++x)
                ASSERT_EQ(down.chroma[y * down.pitch + x], kUntouched);

        // The same rows stored bottom-up, read with a negative pitch.
        std::vector<std::uint8_t> flipped(pixels.size());
        for (std::uint32_t y = 0; y < kH; ++y)
            std::copy_n(&pixels[y * kPitch], kPitch, &flipped[(kH - 1 - y) * kPitch]);
        // Starts at the last stored row, which holds the picture's top. The pitch is made signed
        // before it is negated, since negating an unsigned value would wrap to a huge one.
        const Nv12 up = convert(&flipped[(kH - 1) * kPitch], -std::ptrdiff_t(kPitch), order, kW, kH);
        // Whole buffers are compared, so the margins must match as well.
        EXPECT_EQ(up.luma, down.luma);
        EXPECT_EQ(up.chroma, down.chroma);
    }
}

// An odd last column or row is left out; an empty size writes nothing.
TEST(Nv12Converter, OddSizesLeaveOutTheLastColumnAndRow) {
    std::vector<std::uint8_t> pixels(5 * 3 * 4, 200);
    const Nv12 odd = convert(pixels.data(), 5 * 4, PixelOrder::rgbx, 5, 3);
    const Nv12 even = convert(pixels.data(), 5 * 4, PixelOrder::rgbx, 4, 2);
    // Index 4 is the fifth column of the first row, and two pitches on is the start of the third
    // row; neither has a partner to form a block.
    EXPECT_EQ(odd.luma[4], kUntouched);
    EXPECT_EQ(odd.luma[2 * odd.pitch], kUntouched);
    EXPECT_EQ(odd.luma[0], even.luma[0]);
    EXPECT_EQ(odd.chroma[0], even.chroma[0]);
    EXPECT_EQ(odd.chroma[2], even.chroma[2]);
    // Two pairs fill bytes 0 to 3, so byte 4 is where a third pair for the odd column would go.
    EXPECT_EQ(odd.chroma[4], kUntouched);
    // Each of these sizes halves to zero in at least one direction, so there is no complete block.
    for (const auto& [w, h] : {std::pair{1u, 1u}, std::pair{0u, 4u}, std::pair{4u, 1u}}) {
        const Nv12 none = convert(pixels.data(), 5 * 4, PixelOrder::rgbx, w, h);
        // Even 0 x 4 leaves bytes to check: a pitch of 2 gives 10 of luma and 6 of chroma.
        for (std::uint8_t b : none.luma) ASSERT_EQ(b, kUntouched);
        for (std::uint8_t b : none.chroma) ASSERT_EQ(b, kUntouched);
    }
}

TEST(SoftwareRenderer, MesasProcessorRasterisersAreKnownByName) {
    struct Case {
        const char* renderer;
        bool software;
    };
    // A mention of LLVM is not enough, as a hardware driver's string can contain it too. A layer
    // that names llvmpipe inside its brackets counts as software, and an empty name does not.
    const Case cases[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
        {"softpipe", true},
        {"Software Rasterizer", true},
        {"zink (llvmpipe (LLVM 15.0.6, 256 bits))", true},
        {"AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0-13-amd64)", false},
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
        {"NVIDIA GeForce RTX 3060/PCIe/SSE2", false},
        {"virgl (AMD Radeon RX 6600)", false},
        {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(is_software_renderer(c.renderer), c.software) << c.renderer;
}

}  // namespace
