/*
 * Checks frame grabbing from the texture to the sink on both paths. The CPU path must return each
 * picture byte for byte, while the NV12 path is held to within one level of a reference computed
 * here in doubles. Grabs may leave copies in flight, so the tests call drain() before counting the
 * final frames. Changes of size are tested on both paths, which treat copies still in flight
 * differently: the CPU path delivers them and the GPU path drops them.
 */
#include <algorithm>
#include <cmath>

#include "capture_gl_support.h"

namespace pel::capture_test {
namespace {

std::vector<std::uint8_t> rgba_of(const Picture& p) { return p.rgba; }

// What the sink would hold if BGRA bytes were passed on unconverted; alpha stays in place.
std::vector<std::uint8_t> swapped_red_blue(const Picture& p) {
    std::vector<std::uint8_t> v = p.rgba;
    for (std::size_t i = 0; i < v.size(); i += 4) std::swap(v[i], v[i + 2]);
    return v;
}

// --- The CPU reference of the NV12 pass: bilinear samples with clamped edges
// in picture coordinates (rows from the top), the box filter and BT.709.

struct Rgb {
    // Channels in 0..1, kept as doubles so that rounding happens once, at the final byte.
    double r = 0, g = 0, b = 0;
};

Rgb bilinear(const Picture& p, double sx, double sy) {
    // Texel centres lie at half coordinates, hence the shift. For sx = 0.75, tx is 0.25, giving
    // three quarters of texel 0 and one quarter of texel 1.
    const double tx = sx - 0.5, ty = sy - 0.5;
    const double fx0 = std::floor(tx), fy0 = std::floor(ty);
    const double fx = tx - fx0, fy = ty - fy0;
    auto texel = [&](double x, double y, int c) {
        // Clamped while still a double, because converting a negative double to an unsigned
        // integer is undefined. At sx = 0.25 the left neighbour is -1 and becomes texel 0, so the
        // edge repeats.
        const auto cx = std::uint32_t(std::clamp(x, 0.0, double(p.width - 1)));
        const auto cy = std::uint32_t(std::clamp(y, 0.0, double(p.height - 1)));
        return p.at(cx, cy)[c] / 255.0;
    };
    double out[3];
    for (int c = 0; c < 3; ++c)
        out[c] = (1 - fy) * ((1 - fx) * texel(fx0, fy0, c) + fx * texel(fx0 + 1, fy0, c)) +
                 fy * ((1 - fx) * texel(fx0, fy0 + 1, c) + fx * texel(fx0 + 1, fy0 + 1, c));
    return {out[0], out[1], out[2]};
}

// Averages n x n samples over a square given in output pixels and scaled to the source. Samples
// sit at the centres of equal cells: with ratio 1.5, centre 0.5, extent 1 and n = 2, they fall at
// source positions 0.375 and 1.125.
Rgb box(const Picture& p, const Nv12Scale& s, double cx, double cy, double extent, std::uint32_t n) {
    const double c[2] = {cx * s.ratio_x, cy * s.ratio_y};
    const double e[2] = {extent * s.ratio_x, extent * s.ratio_y};
    Rgb sum;
    for (std::uint32_t j = 0; j < n; ++j)
        for (std::uint32_t i = 0; i < n; ++i) {
            const Rgb v = bilinear(p, c[0] - e[0] / 2 + e[0] * (i + 0.5) / n, c[1] - e[1] / 2 + e[1] * (j + 0.5) / n);
            sum.r += v.r;
            sum.g += v.g;
            sum.b += v.b;
        }
    const double k = 1.0 / (n * n);
    return {std::clamp(sum.r * k, 0.0, 1.0), std::clamp(sum.g * k, 0.0, 1.0), std::clamp(sum.b * k, 0.0, 1.0)};
}

// Builds the whole expected buffer, luma plane first and then rows of alternating Cb and Cr. The
// output width and height must be even. Values stay ints, so differences from the captured bytes
// cannot wrap.
std::vector<int> reference_nv12(const Picture& p, std::uint32_t w, std::uint32_t h) {
    const Nv12Scale s = nv12_scale(p.width, p.height, w, h);
    auto luma = [](const Rgb& c) { return 0.2126 * c.r + 0.7152 * c.g + 0.0722 * c.b; };
    std::vector<int> out(std::size_t(w) * (h + h / 2));
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x)
            out[std::size_t(y) * w + x] = int(std::lround(16 + 219 * luma(box(p, s, x + 0.5, y + 0.5, 1, s.luma_taps))));
    for (std::uint32_t y = 0; y < h / 2; ++y)
        for (std::uint32_t pair = 0; pair < w / 2; ++pair) {
            // One chroma pair covers a 2x2 block of output pixels, so its box is centred on the
            // corner they share: pair 0 at 1.0 with extent 2 spans 0 to 2.
            const Rgb c = box(p, s, 2 * pair + 1.0, 2 * y + 1.0, 2, s.chroma_taps);
            const double l = luma(c);
            int* row = &out[std::size_t(h + y) * w];
            // 1.8556 is 2 * (1 - 0.0722) and 1.5748 is 2 * (1 - 0.2126), which bring the
            // differences into -0.5..0.5. Pure blue has luma 0.0722, so Cb is 128 + 224 * 0.5 =
            // 240 and Cr rounds to 118.
            row[2 * pair] = int(std::lround(128 + 224 * (c.b - l) / 1.8556));
            row[2 * pair + 1] = int(std::lround(128 + 224 * (c.r - l) / 1.5748));
        }
    return out;
}

// The expected taps match the box width in source pixels rounded up, until a limit. At ratio 1.5 a
// luma box is 1.5 wide and takes 2, and a chroma box is 3 wide and takes 3. At ratio 12 the widths
// of 12 and 24 stop at 4 and 8.
TEST(Nv12Scale, RatioAndTapsOfTheBoxFilter) {
    const Nv12Scale down = nv12_scale(1920, 1080, 1280, 720);
    EXPECT_DOUBLE_EQ(down.ratio_x, 1.5);
    EXPECT_DOUBLE_EQ(down.ratio_y, 1.5);
    EXPECT_EQ(down.luma_taps, 2u);
    EXPECT_EQ(down.chroma_taps, 3u);
    const Nv12Scale same = nv12_scale(1280, 720, 1280, 720);
    EXPECT_EQ(same.luma_taps, 1u);
    EXPECT_EQ(same.chroma_taps, 2u);
    const Nv12Scale up = nv12_scale(1280, 720, 1920, 1080);
    EXPECT_EQ(up.luma_taps, 1u);
    EXPECT_EQ(up.chroma_taps, 2u);
    const Nv12Scale far = nv12_scale(7680, 4320, 640, 360);  // ratio 12
    EXPECT_EQ(far.luma_taps, 4u);
    EXPECT_EQ(far.chroma_taps, 8u);
}

using FrameGrabberTest = CaptureGlTest;

TEST_F(FrameGrabberTest, CpuPathDeliversEveryFrameTopRowFirstWithItsTime) {
    const Picture pictures[3] = {test_picture(320, 200, 1), test_picture(320, 200, 2), test_picture(320, 200, 3)};
    KeepingSink sink;
    sink.width = 320;
    sink.height = 200;
    FrameGrabber grabber;
    // Three different pictures take turns, so a repeated, lost or reordered frame shows up. Round
    // 1 with i = 2 has time 5 and must come back as pictures[5 % 3], the third.
    for (int round = 0; round < 4; ++round)
        for (int i = 0; i < 3; ++i) grabber.grab_cpu(show(pictures[i]), round * 3 + i, sink);
    grabber.drain(sink);
    ASSERT_EQ(sink.frames.size(), 12u);
    for (std::size_t i = 0; i < 12; ++i) {
        EXPECT_EQ(sink.frames[i].seconds, double(i));
        EXPECT_TRUE(sink.frames[i].bytes == rgba_of(pictures[i % 3])) << "frame " << i;
    }
    // 12 frames of 256000 bytes, so each frame is read back exactly once.
    EXPECT_EQ(grabber.bytes_read_back(), 12u * 320 * 200 * 4);
    // A second drain finds nothing in flight and must not deliver old frames again.
    grabber.drain(sink);
    EXPECT_EQ(sink.frames.size(), 12u);
}

TEST_F(FrameGrabberTest, BgraReadOrderIsSwizzledBackToRgba) {
    const Picture p = test_picture(360, 220);
    KeepingSink sink;
    sink.width = 360;
    sink.height = 220;
    FrameGrabber grabber;
    FrameSource source = show(p);
    // Changes only the order asked of the read-back; the texture keeps its contents, so the sink
    // must still get plain RGBA.
    source.read_order = GL_BGRA;
    grabber.grab_cpu(source, 0.5, sink);
    grabber.drain(sink);
    ASSERT_EQ(sink.frames.size(), 1u);
    EXPECT_TRUE(sink.frames[0].bytes == p.rgba);
    // Shows that this picture can tell the two orders apart.
    EXPECT_FALSE(sink.frames[0].bytes == swapped_red_blue(p));
}

TEST_F(FrameGrabberTest, CpuPathTakesNoFrameWhileTheWindowHasAnotherSize) {
    const Picture normal = test_picture(320, 200, 4), other = test_picture(400, 240, 5);
    KeepingSink sink;
    sink.width = 320;
    sink.height = 200;
    FrameGrabber grabber;
    grabber.grab_cpu(show(normal), 0.0, sink);
    grabber.grab_cpu(show(normal), 0.1, sink);
    // The change of size reads the copies still in flight before the ring is remade.
    grabber.grab_cpu(show(other), 0.2, sink);
    // The two frames of the right size have arrived; the 400x240 one that flushed them has not.
    EXPECT_EQ(sink.frames.size(), 2u);
    grabber.grab_cpu(show(other), 0.3, sink);
    grabber.grab_cpu(show(normal), 0.4, sink);
    grabber.drain(sink);
    // The frames at 0.2 and 0.3 are left out, and grabbing resumes at 0.4 once the size fits the
    // sink again.
    ASSERT_EQ(sink.frames.size(), 3u);
    EXPECT_EQ(sink.frames[2].seconds, 0.4);
    EXPECT_TRUE(sink.frames[2].bytes == normal.rgba);
}

TEST_F(FrameGrabberTest, Nv12PassMatchesTheCpuReferenceWithinOne) {
    struct Case {
        std::uint32_t sw, sh, w, h;
    };
    // Reduction by 1.5, equal size, enlargement, reduction by 4, and an odd-sized source whose
    // ratios, 3.7 and about 3.72, differ between the axes.
    for (const Case c : {Case{1920, 1080, 1280, 720}, Case{320, 200, 320, 200}, Case{640, 360, 960, 540},
                         Case{1000, 600, 250, 150}, Case{333, 201, 90, 54}}) {
        SCOPED_TRACE(std::to_string(c.sw) + "x" + std::to_string(c.sh) + " -> " + std::to_string(c.w) + "x" +
                     std::to_string(c.h));
        const Picture p = test_picture(c.sw, c.sh, c.sw);
        KeepingSink sink;
        sink.gpu = true;
        sink.width = c.w;
        sink.height = c.h;
        FrameGrabber grabber;
        ASSERT_TRUE(grabber.converter_ready(renderer.context()));
        ASSERT_TRUE(grabber.grab_gpu(show(p), 0.25, sink));
        grabber.drain(sink);
        ASSERT_EQ(sink.frames.size(), 1u);
        ASSERT_TRUE(sink.frames[0].nv12);
        EXPECT_EQ(sink.frames[0].seconds, 0.25);
        // One and a half bytes per output pixel: 1280x720 reads back 1382400 bytes, whatever the
        // source size.
        EXPECT_EQ(grabber.bytes_read_back(), std::uint64_t(c.w) * c.h * 3 / 2);
        const std::vector<int> want = reference_nv12(p, c.w, c.h);
        ASSERT_EQ(sink.frames[0].bytes.size(), want.size());
        int worst = 0;
        std::size_t at = 0;
        for (std::size_t i = 0; i < want.size(); ++i) {
            const int d = std::abs(int(sink.frames[0].bytes[i]) - want[i]);
            if (d > worst) {
                worst = d;
                at = i;
            }
        }
        // Rows from c.h on lie in the chroma plane: at 1280x720, row 720 is the first row of Cb
        // and Cr pairs.
        EXPECT_LE(worst, 1) << "at byte " << at << " row " << at / c.w << " column " << at % c.w;
    }
}

TEST_F(FrameGrabberTest, GpuPathRemakesItsTargetsOnAResizeAndKeepsTheOutputSize) {
    KeepingSink sink;
    sink.gpu = true;
    sink.width = 320;
    sink.height = 200;
    FrameGrabber grabber;
    const Picture a = test_picture(640, 400, 7), b = test_picture(480, 300, 8);
    ASSERT_TRUE(grabber.grab_gpu(show(a), 0.0, sink));
    ASSERT_TRUE(grabber.grab_gpu(show(a), 0.1, sink));
    // How many of the first two grabs have arrived by now is left open, so the later check counts
    // from here.
    const std::size_t before = sink.frames.size();
    // The copies in flight are dropped with the old ring.
    ASSERT_TRUE(grabber.grab_gpu(show(b), 0.2, sink));
    ASSERT_TRUE(grabber.grab_gpu(show(b), 0.3, sink));
    grabber.drain(sink);
    // Both grabs after the resize must arrive, in addition to those delivered before it.
    ASSERT_GE(sink.frames.size(), before + 2);
    const Received& last = sink.frames.back();
    EXPECT_EQ(last.seconds, 0.3);
    // Still 320 x 300 bytes for the 320x200 output, although the source went from 640x400 to
    // 480x300.
    EXPECT_EQ(last.bytes.size(), 320u * 300);
    const std::vector<int> want = reference_nv12(b, 320, 200);
    int worst = 0;
    for (std::size_t i = 0; i < want.size(); ++i) worst = std::max(worst, std::abs(int(last.bytes[i]) - want[i]));
    EXPECT_LE(worst, 1);
}

// The sink's gpu flag stays false here, so the grab must be refused and nothing pushed. A null
// context must likewise give no converter.
TEST_F(FrameGrabberTest, GpuGrabRefusesARecordingOfTheCpuPath) {
    KeepingSink sink;
    sink.width = 320;
    sink.height = 200;
    FrameGrabber grabber;
    EXPECT_FALSE(grabber.grab_gpu(show(test_picture(320, 200)), 0.0, sink));
    EXPECT_FALSE(grabber.converter_ready(nullptr));
    EXPECT_TRUE(sink.frames.empty());
}

}  // namespace
}  // namespace pel::capture_test
