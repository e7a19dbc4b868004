/*
 * Gives the render tests what they share: one hidden window, a fixture that starts a renderer on
 * it, builders for rectangles and textures, and helpers that compare colours. A test fills a
 * DrawList with add_rect, passes it to upload, then calls render, which draws a frame, writes it
 * to a capture file in a temporary folder and parses that file into a Frame. Colours travel as
 * 0xAABBGGRR words on the way in and as 0..255 integers on the way out, so near_colour converts
 * the expected value to bytes. The fixture must have uploaded a level before render can show one.
 */
#pragma once
// A hidden window, a renderer on it, hand-made draw lists and the frame read back.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/gl_window.h"
#include "platform/process.h"
#include "render/draw_queues.h"
#include "render/renderer.h"

namespace pel::render_test {

inline constexpr std::uint32_t kWidth = 320;
inline constexpr std::uint32_t kHeight = 200;

// One hidden window for the whole test program, never closed, so that the
// display libraries stay loaded until exit.
inline platform::GlWindow& test_window() {
    static platform::GlWindow* window = [] {
        auto* w = new platform::GlWindow;
        std::string error;
        platform::GlWindowOptions options;
        options.title = "pel render test";
        options.width = int(kWidth);
        options.height = int(kHeight);
        options.hidden = true;
        // A failed open is recorded as a test failure but does not stop the run; later calls
        // return the same window without trying again.
        if (!platform::open_gl_window(options, *w, &error)) ADD_FAILURE() << error;
        return w;
    }();
    return *window;
}

class TempFolder {
public:
    TempFolder() {
        static int counter = 0;
        // The process id keeps test programs that run at the same time apart, and the counter
        // separates folders within one process. A folder left behind by an earlier process with
        // the same id is removed first.
        path_ = std::filesystem::temp_directory_path() /
                ("pel_render_test_" + std::to_string(platform::process_id()) + "_" + std::to_string(counter++));
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~TempFolder() {
        std::error_code ec;
        // The error_code form reports failure without throwing, which matters because an exception
        // leaving a destructor ends the program.
        std::filesystem::remove_all(path_, ec);
    }
    // A copy would delete the same folder a second time, while the other object might still be
    // using it.
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

struct Rgb {
    double r = 0, g = 0, b = 0;  // 0..1
};

// The frame as read from a capture file: rows from the top, R, G, B.
struct Frame {
    std::uint32_t width = 0, height = 0;
    std::vector<std::uint8_t> rgb;
    std::array<int, 3> at(std::uint32_t x, std::uint32_t y) const {
        // There is no bounds check: x must be below width and y below height, so a Frame of width
        // 0 has no valid pixel.
        const std::size_t i = (std::size_t(y) * width + x) * 3;
        return {rgb[i], rgb[i + 1], rgb[i + 2]};
    }
};

// Each byte is widened before its shift, so a top byte of 0x80 or more does not overflow a signed
// int. Bytes 40 01 00 00 give 320.
inline std::uint32_t le32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8 | std::uint32_t(b[at + 2]) << 16 |
           std::uint32_t(b[at + 3]) << 24;
}

// Parses a capture file; width 0 when it is not one.
inline Frame read_capture(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<std::uint8_t> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Frame f;
    // 54 bytes are the 14-byte BMP file header and the 40-byte info header; width lies at offset
    // 18 and height at 22.
    if (b.size() < 54 || b[0] != 'B' || b[1] != 'M') return f;
    const std::uint32_t w = le32(b, 18);
    // A BMP with its top row first stores a negative height, so -200 becomes 200. A positive
    // height turns into a huge number and fails the size check below.
    const std::uint32_t h = std::uint32_t(-std::int32_t(le32(b, 22)));
    if (b.size() != 54 + std::size_t(w) * h * 4) return f;
    f.width = w;
    f.height = h;
    f.rgb.resize(std::size_t(w) * h * 3);
    for (std::size_t i = 0; i < std::size_t(w) * h; ++i) {
        // BMP pixels are stored blue, green, red and a fourth byte, which is dropped here.
        f.rgb[i * 3 + 0] = b[54 + i * 4 + 2];
        f.rgb[i * 3 + 1] = b[54 + i * 4 + 1];
        f.rgb[i * 3 + 2] = b[54 + i * 4 + 0];
    }
    return f;
}

inline int to_byte(double v) { return int(std::lround(std::clamp(v, 0.0, 1.0) * 255.0)); }

// Within 2 in 255 of the expected colour.
inline ::testing::AssertionResult near_colour(const std::array<int, 3>& got, const Rgb& want) {
    const int w[3] = {to_byte(want.r), to_byte(want.g), to_byte(want.b)};
    for (int i = 0; i < 3; ++i)
        if (std::abs(got[i] - w[i]) > 2)
            return ::testing::AssertionFailure() << "got (" << got[0] << ", " << got[1] << ", " << got[2]
                                                 << ") want (" << w[0] << ", " << w[1] << ", " << w[2] << ")";
    return ::testing::AssertionSuccess();
}

// In bytes this is (6, 9, 15), the colour expected wherever nothing was drawn.
inline constexpr Rgb kClear{0.025, 0.035, 0.06};

inline Rgb rgb_of(std::uint32_t rgba) {
    return {(rgba & 0xFF) / 255.0, ((rgba >> 8) & 0xFF) / 255.0, ((rgba >> 16) & 0xFF) / 255.0};
}
inline double alpha_of(std::uint32_t rgba) { return (rgba >> 24) / 255.0; }

// A solid picture of one colour word (0xAABBGGRR).
inline GimImage solid_image(std::uint32_t w, std::uint32_t h, std::uint32_t rgba) {
    GimImage g;
    g.width = w;
    g.height = h;
    for (std::uint32_t i = 0; i < w * h; ++i)
        g.rgba.insert(g.rgba.end(), {std::uint8_t(rgba), std::uint8_t(rgba >> 8), std::uint8_t(rgba >> 16),
                                     std::uint8_t(rgba >> 24)});
    return g;
}

inline LevelContent textures_of(std::vector<GimImage> images, std::vector<std::string> names = {}) {
    LevelContent c;
    for (std::size_t i = 0; i < images.size(); ++i) {
        NamedImage n;
        n.name = i < names.size() ? names[i] : "tex" + std::to_string(i);
        n.image = std::move(images[i]);
        c.textures.push_back(std::move(n));
    }
    return c;
}

// An axis-aligned rectangle in clip space (x0..x1, y0..y1 at depth z) with
// texture coordinates u0..u1 left to right and v0..v1 top to bottom; appended
// with its own command, returned for adjusting.
inline DrawCommand& add_rect(DrawList& list, float x0, float y0, float x1, float y1, float z, std::uint32_t colour,
                             std::int32_t texture = -1, float u0 = 0, float v0 = 0, float u1 = 1, float v1 = 1) {
    const std::uint32_t base = std::uint32_t(list.vertices.size());
    const std::uint32_t first = std::uint32_t(list.indices.size());
    // The order is top left, top right, bottom right, bottom left. Clip-space y points up, so the
    // top edge y1 takes v0.
    const float corners[4][4] = {{x0, y1, u0, v0}, {x1, y1, u1, v0}, {x1, y0, u1, v1}, {x0, y0, u0, v1}};
    for (const auto& c : corners) {
        DrawVertex v;
        v.position = {c[0], c[1], z};
        v.uv = {c[2], c[3]};
        set_color(v, colour);
        list.vertices.push_back(v);
    }
    for (std::uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) list.indices.push_back(base + i);
    DrawCommand cmd;
    cmd.first_index = first;
    cmd.index_count = 6;
    cmd.texture = texture;
    cmd.centre = {(x0 + x1) / 2, (y0 + y1) / 2, z};
    list.commands.push_back(cmd);
    // The reference points into list.commands and the next add_rect may move that storage, so set
    // the flags at once.
    return list.commands.back();
}

// Pixel centre of clip-space point (x, y) in capture rows from the top.
inline std::uint32_t px(float x) { return std::uint32_t((x + 1) / 2 * kWidth); }
// Clip y is flipped because capture rows count downwards: 0.5 gives row 50 and -0.5 gives row 150.
// An input of -1 gives 200, one past the last row.
inline std::uint32_t py(float y) { return std::uint32_t((1 - y) / 2 * kHeight); }

class RendererTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(renderer.init(test_window(), kWidth, kHeight, true, &error)) << error;
    }
    // Debug output is on in SetUp, so a GL error counted during a test fails it even when the
    // pixels are right.
    void TearDown() override { EXPECT_EQ(renderer.debug_error_count(), 0u); }

    // Renders with identity view-projection (clip space = world space) and reads the frame back.
    Frame render(const FrameParams& frame = {}, const Mat4& view_projection = kIdentityMatrix) {
        std::string error;
        EXPECT_TRUE(renderer.render_frame(view_projection, frame, &error)) << error;
        return capture();
    }
    Frame capture() {
        // A new file name for each capture keeps a failed write from being hidden by the previous
        // frame's file.
        const auto path = temp / ("frame" + std::to_string(captures++) + ".bmp");
        std::string error;
        EXPECT_TRUE(renderer.capture_bmp(path.string(), &error)) << error;
        return read_capture(path);
    }
    void upload(const DrawList& level, const LevelContent& textures = {}) {
        std::string error;
        // A failed assertion here leaves only this helper; the calling test goes on.
        ASSERT_TRUE(renderer.upload_level(level, textures, &error)) << error;
    }

    Renderer renderer;
    TempFolder temp;
    int captures = 0;
};

}  // namespace pel::render_test
