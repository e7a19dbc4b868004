/*
 * Converts 4-byte pixels to NV12 on the processor, two rows at a time: each pair of rows gives two
 * rows of luma and one row of interleaved U and V. The entry point trims the size to even numbers,
 * grows the caller's scratch and packs everything into one struct. It then picks a build of the
 * same inlined loop, AVX2 where the processor has it, so both builds do the same integer
 * arithmetic. Column sums pass from the luma loop to the chroma loop through the scratch, so
 * concurrent calls need separate scratches.
 */
#include "capture/nv12_converter.h"

namespace pel {
namespace {

// 16-bit fixed-point weights, so that the loops vectorise as 16 x 16 -> 32-bit
// products. Luma: Y = 16 + 219 x (0.2126 R + 0.7152 G + 0.0722 B) / 255;
// chroma from the sum of four pixels: U = 128 + 224 x (B - Y') / 1.8556 / 255
// and V = 128 + 224 x (R - Y') / 1.5748 / 255, Y' the unscaled luma.
constexpr int kBits = 15;
// The two extra bits divide by four, so the chroma sum is averaged and scaled in a single shift.
constexpr int kChromaBits = kBits + 2;  // the sum of four pixels
constexpr double kR = 0.2126, kG = 0.7152, kB = 0.0722;
constexpr double kLumaScale = 219.0 / 255, kUScale = 224.0 / 255 / 1.8556, kVScale = 224.0 / 255 / 1.5748;

// The cast truncates toward zero, so the half added takes the sign of v to round negative weights
// to nearest too.
constexpr std::int16_t weight(double v) {
    return static_cast<std::int16_t>(v * (1 << kBits) + (v < 0 ? -0.5 : 0.5));
}
constexpr std::int16_t kYr = weight(kLumaScale * kR), kYg = weight(kLumaScale * kG), kYb = weight(kLumaScale * kB);
constexpr std::int16_t kUr = weight(-kUScale * kR), kUg = weight(-kUScale * kG), kUb = weight(kUScale * (1 - kB));
constexpr std::int16_t kVr = weight(kVScale * (1 - kR)), kVg = weight(-kVScale * kG), kVb = weight(-kVScale * kB);
// Holds the black level 16 plus half a unit, which makes the right shift round. White: (5983 +
// 20127 + 2032) x 255 plus this offset, shifted by 15, gives 235.
constexpr std::int32_t kLumaOffset = (16 << kBits) + (1 << (kBits - 1));
constexpr std::int32_t kChromaOffset = (128 << kChromaBits) + (1 << (kChromaBits - 1));

struct Planes {
    const std::uint8_t* pixels;
    std::ptrdiff_t pitch;
    std::uint32_t width, height;
    std::uint8_t* luma;
    std::ptrdiff_t luma_pitch;
    std::uint8_t* chroma;
    std::ptrdiff_t chroma_pitch;
    std::int16_t* sums;  // 3 x width
};

// R and B are the byte positions of red and blue; green is at 1 in both orders and byte 3 is
// ignored. Forced inlining lets the loops be compiled with the caller's target instructions.
template <int R, int B>
[[gnu::always_inline]] inline void convert(const Planes& p) {
    const std::uint32_t w = p.width;
    std::int16_t* __restrict sr = p.sums;
    std::int16_t* __restrict sg = sr + w;
    std::int16_t* __restrict sb = sg + w;
    for (std::uint32_t y = 0; y < p.height / 2; ++y) {
        const std::uint8_t* __restrict a = p.pixels + std::ptrdiff_t{2 * y} * p.pitch;
        const std::uint8_t* __restrict b = a + p.pitch;
        std::uint8_t* __restrict ya = p.luma + std::ptrdiff_t{2 * y} * p.luma_pitch;
        std::uint8_t* __restrict yb = ya + p.luma_pitch;
        std::uint8_t* __restrict uv = p.chroma + std::ptrdiff_t{y} * p.chroma_pitch;
        for (std::uint32_t x = 0; x < w; ++x) {
            const std::int16_t ar = a[4 * x + R], ag = a[4 * x + 1], ab = a[4 * x + B];
            const std::int16_t br = b[4 * x + R], bg = b[4 * x + 1], bb = b[4 * x + B];
            ya[x] = static_cast<std::uint8_t>((kYr * ar + kYg * ag + kYb * ab + kLumaOffset) >> kBits);
            yb[x] = static_cast<std::uint8_t>((kYr * br + kYg * bg + kYb * bb + kLumaOffset) >> kBits);
            // Two rows add up to at most 510 here and four pixels to 1020 below, well within 16
            // bits.
            sr[x] = static_cast<std::int16_t>(ar + br);
            sg[x] = static_cast<std::int16_t>(ag + bg);
            sb[x] = static_cast<std::int16_t>(ab + bb);
        }
        for (std::uint32_t x = 0; x < w / 2; ++x) {
            const auto r = static_cast<std::int16_t>(sr[2 * x] + sr[2 * x + 1]);
            const auto g = static_cast<std::int16_t>(sg[2 * x] + sg[2 * x + 1]);
            const auto bl = static_cast<std::int16_t>(sb[2 * x] + sb[2 * x + 1]);
            uv[2 * x] = static_cast<std::uint8_t>((kUr * r + kUg * g + kUb * bl + kChromaOffset) >> kChromaBits);
            uv[2 * x + 1] = static_cast<std::uint8_t>((kVr * r + kVg * g + kVb * bl + kChromaOffset) >> kChromaBits);
        }
    }
}

void convert_default(const Planes& p, PixelOrder order) {
    if (order == PixelOrder::rgbx) convert<0, 2>(p);
    else convert<2, 0>(p);
}

#if defined(__x86_64__) && defined(__GNUC__)
[[gnu::target("avx2")]] void convert_avx2(const Planes& p, PixelOrder order) {
    if (order == PixelOrder::rgbx) convert<0, 2>(p);
    else convert<2, 0>(p);
}
bool has_avx2() {
    static const bool yes = (__builtin_cpu_init(), __builtin_cpu_supports("avx2") != 0);
    return yes;
}
#endif

}  // namespace

void rgb_to_nv12(const std::uint8_t* pixels, std::ptrdiff_t pitch, PixelOrder order, std::uint32_t width,
                 std::uint32_t height, std::uint8_t* luma, std::ptrdiff_t luma_pitch, std::uint8_t* chroma,
                 std::ptrdiff_t chroma_pitch, Nv12Scratch& scratch) {
    // An odd last column or row is dropped, as chroma needs whole 2 x 2 blocks: 1921 x 1081
    // converts as 1920 x 1080, and a width of 1 writes nothing.
    width &= ~1u;
    height &= ~1u;
    if (width == 0 || height == 0) return;
    if (scratch.sums.size() < std::size_t{width} * 3) scratch.sums.resize(std::size_t{width} * 3);
    const Planes p{pixels, pitch, width, height, luma, luma_pitch, chroma, chroma_pitch, scratch.sums.data()};
#if defined(__x86_64__) && defined(__GNUC__)
    if (has_avx2()) return convert_avx2(p, order);
#endif
    convert_default(p, order);
}

}  // namespace pel
