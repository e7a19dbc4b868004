/*
 * Copies a GL texture into a top-down RGBA byte array by attaching it to a temporary framebuffer
 * and reading that with glReadPixels. The caller's read framebuffer, pack buffer and pack settings
 * are saved first and put back before any result is returned. The outputs are written only once
 * the read has succeeded.
 */
#include "capture/screenshot.h"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>

#include "capture/capture_error.h"
#include "capture/frame_grabber.h"

namespace pel {
namespace {

constexpr std::uint32_t kFailure = 0x80004005u;  // a failure without a GL error code

bool fail(std::string* error, const char* step, std::uint32_t code) {
    if (error != nullptr) *error = hresult_message(step, code);
    return false;
}

}  // namespace

bool read_back_buffer(std::uint32_t texture, std::vector<std::uint8_t>& rgba, std::uint32_t& width,
                      std::uint32_t& height, std::string* error) {
    const FrameSource source = describe_frame_source(texture);
    if (source.width == 0 || source.height == 0) return fail(error, "Creating the screenshot buffer", kFailure);
    // Errors left by earlier GL calls are drained, so that the codes read below belong to this
    // function.
    while (glGetError() != GL_NO_ERROR) {
    }
    GLint read_fbo = 0, pack_buffer = 0, pack_alignment = 4, pack_row_length = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read_fbo);
    glGetIntegerv(GL_PIXEL_PACK_BUFFER_BINDING, &pack_buffer);
    glGetIntegerv(GL_PACK_ALIGNMENT, &pack_alignment);
    glGetIntegerv(GL_PACK_ROW_LENGTH, &pack_row_length);
    GLuint fbo = 0;
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    const GLenum status = glCheckFramebufferStatus(GL_READ_FRAMEBUFFER);
    GLenum code = glGetError();
    std::vector<std::uint8_t> rows;
    const std::size_t row = std::size_t{source.width} * 4;
    const bool created = status == GL_FRAMEBUFFER_COMPLETE && code == GL_NO_ERROR;
    if (created) {
        rows.resize(row * source.height);
        // With a pack buffer bound, GL would take the pointer as an offset into that buffer
        // instead of client memory.
        glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
        // Rows of 4-byte pixels are already multiples of 4, so this adds no padding and `row` is
        // the true stride.
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        glPixelStorei(GL_PACK_ROW_LENGTH, 0);
        glReadPixels(0, 0, GLsizei(source.width), GLsizei(source.height), GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
        code = glGetError();
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(read_fbo));
    glBindBuffer(GL_PIXEL_PACK_BUFFER, GLuint(pack_buffer));
    glPixelStorei(GL_PACK_ALIGNMENT, pack_alignment);
    glPixelStorei(GL_PACK_ROW_LENGTH, pack_row_length);
    glDeleteFramebuffers(1, &fbo);
    // An incomplete framebuffer need not raise a GL error; kFailure then stands in for the code.
    if (!created) return fail(error, "Creating the screenshot buffer", code != GL_NO_ERROR ? code : kFailure);
    if (code != GL_NO_ERROR) return fail(error, "Reading the screenshot", code);

    // GL rows run bottom-up.
    rgba.resize(rows.size());
    for (std::uint32_t y = 0; y < source.height; ++y) {
        // With height 3, y = 0 copies row 2 and y = 2 copies row 0.
        const std::uint8_t* from = &rows[(source.height - 1 - y) * row];
        std::uint8_t* to = &rgba[y * row];
        for (std::size_t x = 0; x < row; x += 4) {
            to[x] = from[x];
            to[x + 1] = from[x + 1];
            to[x + 2] = from[x + 2];
            to[x + 3] = 255;
        }
    }
    width = source.width;
    height = source.height;
    return true;
}

}  // namespace pel
