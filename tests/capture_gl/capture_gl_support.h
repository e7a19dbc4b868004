/*
 * Supplies known pixels at one end of a capture and tightly packed bytes at the other, so a test
 * can compare the two directly. A picture goes through show(), which sizes the renderer, uploads
 * the rows flipped and returns the source to grab from. Whatever is grabbed lands in the sink,
 * which strips the row pitch. The sink's size and path must be set before grabbing, as it copies
 * by its own width and height.
 */
#pragma once
// A renderer on the hidden test window whose frame texture the capture tests
// fill with their own pictures, and a sink that keeps every picture it gets.
#include <gtest/gtest.h>

// Must come before the GL header, which declares its functions, glBindTexture among them, only
// when this is defined.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>

#include <cstdint>
#include <string>
#include <vector>

#include "capture/frame_grabber.h"
#include "render/renderer.h"
#include "tests/render/render_test_support.h"

namespace pel::capture_test {

// R, G, B, A pixels with rows from the top.
struct Picture {
    std::uint32_t width = 0, height = 0;
    std::vector<std::uint8_t> rgba;
    // Points at the pixel's four bytes without a range check, so x and y must lie inside the
    // picture.
    const std::uint8_t* at(std::uint32_t x, std::uint32_t y) const { return &rgba[(std::size_t(y) * width + x) * 4]; }
};

// A deterministic picture: smooth gradients with a little noise, alpha varying.
inline Picture test_picture(std::uint32_t w, std::uint32_t h, std::uint32_t seed = 1) {
    Picture p;
    p.width = w;
    p.height = h;
    p.rgba.resize(std::size_t(w) * h * 4);
    std::uint32_t state = seed;
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x) {
            // The state runs on from pixel to pixel, so one seed gives the same picture each time.
            // Noise lies in -16..15: seed 1 starts with noise -10, and the first pixel is 0, 10,
            // 30, 0 after clamping.
            state = state * 1103515245u + 12345u;
            const int noise = int((state >> 16) & 31) - 16;
            std::uint8_t* px = &p.rgba[(std::size_t(y) * w + x) * 4];
            // The inner max keeps a picture one pixel wide from dividing by zero.
            px[0] = std::uint8_t(std::clamp(int(x * 255 / std::max(w - 1, 1u)) + noise, 0, 255));
            px[1] = std::uint8_t(std::clamp(int(y * 255 / std::max(h - 1, 1u)) - noise, 0, 255));
            px[2] = std::uint8_t(((x / 8 + y / 8) & 1) != 0 ? 220 : 30);
            px[3] = std::uint8_t((x * 7 + y) & 255);
        }
    return p;
}

// Writes the picture into the texture, top row last (GL rows run bottom-up).
inline void fill_texture(std::uint32_t texture, const Picture& p) {
    std::vector<std::uint8_t> rows(p.rgba.size());
    const std::size_t row = std::size_t(p.width) * 4;
    for (std::uint32_t y = 0; y < p.height; ++y)
        std::copy_n(&p.rgba[std::size_t(y) * row], row, &rows[std::size_t(p.height - 1 - y) * row]);
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    // Replaces texels but allocates nothing, so the texture must already be at least as large as
    // the picture.
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, GLsizei(p.width), GLsizei(p.height), GL_RGBA, GL_UNSIGNED_BYTE,
                    rows.data());
    glBindTexture(GL_TEXTURE_2D, 0);
}

struct Received {
    std::vector<std::uint8_t> bytes;
    double seconds = 0;
    bool nv12 = false;
};

struct KeepingSink : FrameSink {
    bool gpu = false;
    std::uint32_t width = 0, height = 0;
    std::vector<Received> frames;

    bool uses_gpu_path() const override { return gpu; }
    std::uint32_t input_width() const override { return width; }
    std::uint32_t input_height() const override { return height; }
    void push_rgba_frame(const std::uint8_t* rgba, std::ptrdiff_t pitch, double seconds) override {
        Received r;
        // Row by row, since the pitch may exceed the width; the signed offset also allows a
        // negative pitch.
        for (std::uint32_t y = 0; y < height; ++y)
            r.bytes.insert(r.bytes.end(), rgba + std::ptrdiff_t(y) * pitch, rgba + std::ptrdiff_t(y) * pitch + width * 4);
        r.seconds = seconds;
        frames.push_back(std::move(r));
    }
    void push_nv12_frame(const std::uint8_t* nv12, std::ptrdiff_t pitch, double seconds) override {
        Received r;
        // Full-height luma rows, then half as many rows of paired chroma, each width bytes:
        // 320x200 gives 300 rows, 96000 bytes.
        for (std::uint32_t y = 0; y < height + height / 2; ++y)
            r.bytes.insert(r.bytes.end(), nv12 + std::ptrdiff_t(y) * pitch, nv12 + std::ptrdiff_t(y) * pitch + width);
        r.seconds = seconds;
        r.nv12 = true;
        frames.push_back(std::move(r));
    }
};

class CaptureGlTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(renderer.init(render_test::test_window(), render_test::kWidth, render_test::kHeight, true, &error))
            << error;
    }
    void TearDown() override { EXPECT_EQ(renderer.debug_error_count(), 0u); }

    // The frame resized to w x h and filled with the picture.
    FrameSource show(const Picture& p) {
        std::string error;
        if (renderer.width() != p.width || renderer.height() != p.height) {
            EXPECT_TRUE(renderer.resize(p.width, p.height, &error)) << error;
        }
        // The texture is asked for after the resize, so the upload and the returned source both
        // use the current one.
        fill_texture(renderer.back_buffer(), p);
        return describe_frame_source(renderer.back_buffer());
    }

    Renderer renderer;
};

}  // namespace pel::capture_test
