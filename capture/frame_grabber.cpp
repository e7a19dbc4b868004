/*
 * Copies finished frames from OpenGL textures to a FrameSink, mostly without waiting for the GPU.
 * grab_gpu first draws the frame as packed NV12 into a texture of its own, while grab_cpu reads
 * the source's texels directly. Both queue the read into a shared ring of three pixel-pack
 * buffers, each with a fence, and collect() later maps the finished ones, oldest first. Frames
 * therefore usually reach the sink some calls after their grab, and drain() delivers the rest at
 * the end. The GL context has to be current for all of this, including the release of the GL
 * objects.
 */
#include "capture/frame_grabber.h"

// Makes glcorearb.h declare the functions themselves and not just their pointer types, so it has
// to stand before the include.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace pel {
namespace {

// Up to three frames can be in flight. More slots would hide longer GPU delays, at the price of
// memory and of frames arriving later.
constexpr int kSlots = 3;
// The timeout is in nanoseconds; the largest 64-bit value is more than 500 years.
constexpr std::uint64_t kWaitForever = ~std::uint64_t{0};

// The scaling and NV12 pass, drawn as two programs without branches (a
// software rasteriser runs both sides of a branch): one over the luma rows,
// one over the chroma rows. Each fragment of the RGBA8 target writes four
// bytes of a row: four luma values, or two U, V pairs. The box filters' sample
// counts are compile-time constants of each program. The target's GL rows are
// the NV12 rows in order (row 0 read back first), so the source, whose rows
// run bottom-up, is sampled upside down: every position below counts rows
// from the top.
constexpr const char* kNv12Common = R"(#version 330 core
layout(std140) uniform Frame {
    vec2 source_size;
    vec2 out_size;
    vec2 ratio;
    float luma_taps;
    float chroma_taps;
};
)";

// One triangle covers the whole viewport without any vertex data: the ids 0, 1 and 2 give the clip
// positions (-1, 1), (3, 1) and (-1, -3). This order runs clockwise, which GL treats as a back
// face by default, so face culling has to be off when it is drawn.
constexpr const char* kNv12Vertex = R"(
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    gl_Position = vec4(2.0 * p.x - 1.0, 1.0 - 2.0 * p.y, 0.0, 1.0);
}
)";

// Texel 5 of a row holds the luma columns 20 to 23, or the U, V pairs 10 and 11. The weights are
// those of BT.709 in limited range: black gives luma 16 and white 16 + 219 = 235. The divisors
// 1.8556 and 1.5748 are twice 1 - 0.0722 and twice 1 - 0.2126, which brings each colour difference
// into -0.5..0.5, so chroma spans 16 to 240 and any grey gives 128. The chroma rows lie after the
// luma rows in the target, so their shader subtracts out_size.y from the fragment's row.
constexpr const char* kNv12Fragment = R"(
uniform sampler2D source;
out vec4 value;

// Mean of TAPS x TAPS samples over extent output pixels around centre.
#define BOX(name, TAPS)                                                   \
vec3 name(vec2 centre, vec2 extent) {                                     \
    vec2 e = extent * ratio;                                              \
    vec2 step = e / float(TAPS);                                          \
    vec2 first = centre * ratio - 0.5 * e + 0.5 * step;                   \
    vec3 sum = vec3(0.0);                                                 \
    for (int j = 0; j < TAPS; ++j) {                                      \
        for (int i = 0; i < TAPS; ++i) {                                  \
            vec2 uv = (first + step * vec2(float(i), float(j))) / source_size; \
            sum += textureLod(source, vec2(uv.x, 1.0 - uv.y), 0.0).rgb;   \
        }                                                                 \
    }                                                                     \
    return sum / float(TAPS * TAPS);                                      \
}

const vec3 k = vec3(0.2126, 0.7152, 0.0722);

#ifdef LUMA_PLANE
float luma_of(vec3 c) { return (16.0 + 219.0 * dot(clamp(c, 0.0, 1.0), k)) / 255.0; }
#ifdef UNSCALED
// Unscaled, a luma value's one sample sits on a texel's centre: the texel (the
// columns past a row's end, which are not read back, repeat its last one).
float luma(int x, int y) {
    ivec2 t = ivec2(min(x, int(source_size.x) - 1), int(source_size.y) - 1 - y);
    return luma_of(texelFetch(source, t, 0).rgb);
}
#else
BOX(luma_box, LUMA_TAPS)
float luma(int x, int y) { return luma_of(luma_box(vec2(float(x) + 0.5, float(y) + 0.5), vec2(1.0))); }
#endif

void main() {
    ivec2 p = ivec2(gl_FragCoord.xy);
    int x = 4 * p.x;
    value = vec4(luma(x, p.y), luma(x + 1, p.y), luma(x + 2, p.y), luma(x + 3, p.y));
}
#else
// U and V of a chroma sample from the mean of its 2 x 2 output pixels.
vec2 chroma_of(vec3 mean) {
    vec3 c = clamp(mean, 0.0, 1.0);
    float y = dot(c, k);
    return (128.0 + 224.0 * vec2((c.b - y) / 1.8556, (c.r - y) / 1.5748)) / 255.0;
}
#ifdef UNSCALED
// Unscaled, the 2 x 2 samples of a chroma value sit on the centres of four
// texels: their mean.
vec2 chroma(int pair, int row) {
    ivec2 t = ivec2(min(2 * pair, int(source_size.x) - 2), int(source_size.y) - 2 - 2 * row);
    vec3 sum = texelFetch(source, t, 0).rgb + texelFetch(source, t + ivec2(1, 0), 0).rgb +
               texelFetch(source, t + ivec2(0, 1), 0).rgb + texelFetch(source, t + ivec2(1, 1), 0).rgb;
    return chroma_of(0.25 * sum);
}
#else
BOX(chroma_box, CHROMA_TAPS)
vec2 chroma(int pair, int row) {
    return chroma_of(chroma_box(vec2(2.0 * float(pair) + 1.0, 2.0 * float(row) + 1.0), vec2(2.0)));
}
#endif

void main() {
    ivec2 p = ivec2(gl_FragCoord.xy);
    int row = p.y - int(out_size.y);
    value = vec4(chroma(2 * p.x, row), chroma(2 * p.x + 1, row));
}
#endif
)";

// Target texels per row: four output bytes each.
std::uint32_t packed_width(std::uint32_t w) { return (w + 3) / 4; }

// The bytes of the shader's std140 block: three vec2 at offsets 0, 8 and 16, then two floats at 24
// and 28. In this order std140 adds no padding, so the struct is uploaded as it is. A change here
// has to be made in kNv12Common as well.
struct FrameBlock {
    float source_size[2];
    float out_size[2];
    float ratio[2];
    float luma_taps;
    float chroma_taps;
};
static_assert(sizeof(FrameBlock) == 32);

// This and the next three helpers reset the handle after deleting, so releasing twice is harmless
// and a zero handle tells that nothing is there.
void delete_buffer(GLuint& b) {
    if (b != 0) glDeleteBuffers(1, &b);
    b = 0;
}
void delete_texture(GLuint& t) {
    if (t != 0) glDeleteTextures(1, &t);
    t = 0;
}
void delete_framebuffer(GLuint& f) {
    if (f != 0) glDeleteFramebuffers(1, &f);
    f = 0;
}
void delete_fence(GLsync& s) {
    if (s != nullptr) glDeleteSync(s);
    s = nullptr;
}

// GL errors stay set until they are read. Emptying them first makes a later glGetError speak only
// of the calls made in between.
void clear_gl_errors() {
    while (glGetError() != GL_NO_ERROR) {
    }
}

GLuint compile(GLenum stage, const char* defines, const char* body) {
    const GLuint shader = glCreateShader(stage);
    if (shader == 0) return 0;
    // GLSL wants the #version line first, so the common part leads; the defines come next, since
    // the body tests them.
    const char* parts[3] = {kNv12Common, defines, body};
    glShaderSource(shader, 3, parts, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok != GL_TRUE) {
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

// The program of the luma or the chroma plane with the given box filter
// sample counts (`unscaled`: the output has the source's size); 0 on failure.
GLuint make_nv12_program(bool luma, std::uint32_t luma_taps, std::uint32_t chroma_taps, bool unscaled) {
    std::string defines =
        "#define LUMA_TAPS " + std::to_string(luma_taps) + "\n#define CHROMA_TAPS " + std::to_string(chroma_taps) + "\n";
    if (unscaled) defines += "#define UNSCALED 1\n";
    if (luma) defines += "#define LUMA_PLANE 1\n";
    const GLuint vs = compile(GL_VERTEX_SHADER, "", kNv12Vertex);
    const GLuint fs = compile(GL_FRAGMENT_SHADER, defines.c_str(), kNv12Fragment);
    if (vs == 0 || fs == 0) {
        if (vs != 0) glDeleteShader(vs);
        if (fs != 0) glDeleteShader(fs);
        return 0;
    }
    const GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    // A shader attached to a program lives on until the program is deleted, so these calls only
    // give up this function's hold on it.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint linked = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    const GLuint block = glGetUniformBlockIndex(program, "Frame");
    if (linked != GL_TRUE || block == GL_INVALID_INDEX) {
        glDeleteProgram(program);
        return 0;
    }
    // Binding point 0 is where run_converter attaches the constants.
    glUniformBlockBinding(program, block, 0);
    // glUniform1i acts on the program in use, so the new one is made current for a moment and the
    // caller's is put back.
    GLint current = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    glUseProgram(program);
    glUniform1i(glGetUniformLocation(program, "source"), 0);
    glUseProgram(GLuint(current));
    return program;
}

// The pack state and framebuffer bindings a read-back changes.
struct ReadState {
    // Read on construction and put back on destruction, so an object has to be declared before the
    // bindings are changed. The read buffer needs no entry here: it belongs to the framebuffer
    // object, and the grabber sets it only on its own framebuffers.
    GLint read_fbo = 0, pack_buffer = 0, pack_alignment = 4, pack_row_length = 0;
    ReadState() {
        glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read_fbo);
        glGetIntegerv(GL_PIXEL_PACK_BUFFER_BINDING, &pack_buffer);
        glGetIntegerv(GL_PACK_ALIGNMENT, &pack_alignment);
        glGetIntegerv(GL_PACK_ROW_LENGTH, &pack_row_length);
    }
    ~ReadState() {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(read_fbo));
        glBindBuffer(GL_PIXEL_PACK_BUFFER, GLuint(pack_buffer));
        glPixelStorei(GL_PACK_ALIGNMENT, pack_alignment);
        glPixelStorei(GL_PACK_ROW_LENGTH, pack_row_length);
    }
    ReadState(const ReadState&) = delete;
    ReadState& operator=(const ReadState&) = delete;
};

}  // namespace

// One read-back. The buffer is reused for many frames, whereas the fence belongs to a single read;
// queue_read sets pending and map_slot clears it. The frame's time travels here because the sink
// gets the frame in a later call.
struct StagingSlot {
    GLuint buffer = 0;  // pixel-pack buffer
    GLsync fence = nullptr;
    double seconds = 0;
    bool pending = false;
};

// Owns all GL objects, so replacing the Impl drops everything at once. One that has not grabbed
// anything holds only zero names, and destroying it makes no GL call.
struct FrameGrabber::Impl {
    StagingSlot slots[kSlots];
    // The slot that the next read goes into. Reads go round the ring, so walking on from here
    // meets the pending ones from the oldest to the newest.
    int next = 0;
    // Describes the frames now in the ring: map_slot works out row sizes from these values, so
    // they may change only once the old frames are delivered or dropped.
    std::uint32_t width = 0, height = 0, format = 0, read_order = 0;
    std::vector<std::uint8_t> scratch;  // a B, G, R, A picture swizzled, rows from the top
    // Tells which layout the ring's buffers hold, NV12 or four-byte texels.
    bool nv12 = false;
    int converter = 0;  // 0 not tried, -1 failed, 1 ready
    GLuint programs[2] = {};  // the luma plane's and the chroma plane's
    GLuint sampler = 0, constants = 0, layout = 0;
    std::uint32_t program_luma_taps = 0, program_chroma_taps = 0;  // the programs' sample counts
    bool program_unscaled = false;
    GLuint read_fbo = 0;  // reads the source on the CPU path
    GLuint target = 0, target_fbo = 0;
    GLuint source_texture = 0;  // the frame the converter reads
    std::uint32_t out_width = 0, out_height = 0;
    std::uint64_t bytes_read = 0;

    Impl() = default;
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;
    ~Impl() {
        release_ring();
        release_targets();
        delete_programs();
        if (sampler != 0) glDeleteSamplers(1, &sampler);
        if (layout != 0) glDeleteVertexArrays(1, &layout);
        delete_buffer(constants);
        delete_framebuffer(read_fbo);
    }

    void delete_programs() {
        for (GLuint& p : programs) {
            if (p != 0) glDeleteProgram(p);
            p = 0;
        }
    }
    // Both planes' programs for these sample counts; false (the old ones kept) on failure.
    bool make_programs(std::uint32_t luma_taps, std::uint32_t chroma_taps, bool unscaled) {
        const GLuint luma = make_nv12_program(true, luma_taps, chroma_taps, unscaled);
        // The chroma program is not tried when the luma one failed, so chroma == 0 covers both
        // failures. The old pair is deleted only once both new programs exist.
        const GLuint chroma = luma != 0 ? make_nv12_program(false, luma_taps, chroma_taps, unscaled) : 0;
        if (chroma == 0) {
            if (luma != 0) glDeleteProgram(luma);
            return false;
        }
        delete_programs();
        programs[0] = luma;
        programs[1] = chroma;
        program_luma_taps = luma_taps;
        program_chroma_taps = chroma_taps;
        program_unscaled = unscaled;
        return true;
    }
    // A frame still pending is lost here; a caller that wants it calls collect() first.
    void release_ring() {
        for (StagingSlot& s : slots) {
            delete_buffer(s.buffer);
            delete_fence(s.fence);
            s.seconds = 0;
            s.pending = false;
        }
    }
    void release_targets() {
        delete_framebuffer(target_fbo);
        delete_texture(target);
    }
    // Three pack buffers of the given size; false (ring released) on failure.
    bool make_ring(std::size_t bytes) {
        release_ring();
        clear_gl_errors();
        for (StagingSlot& s : slots) {
            glGenBuffers(1, &s.buffer);
            glBindBuffer(GL_PIXEL_PACK_BUFFER, s.buffer);
            glBufferData(GL_PIXEL_PACK_BUFFER, GLsizeiptr(bytes), nullptr, GL_STREAM_READ);
        }
        glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
        // One failed allocation, such as GL_OUT_OF_MEMORY, gives up the whole ring. There are
        // either three buffers or none, so testing slots[0] is enough elsewhere.
        if (glGetError() == GL_NO_ERROR) return true;
        release_ring();
        return false;
    }
    // Starts the asynchronous read of the bound read framebuffer into the slot.
    void queue_read(int index, GLenum format_read, std::uint32_t w, std::uint32_t h, int alignment, double t) {
        StagingSlot& s = slots[index];
        glBindBuffer(GL_PIXEL_PACK_BUFFER, s.buffer);
        glPixelStorei(GL_PACK_ALIGNMENT, alignment);
        glPixelStorei(GL_PACK_ROW_LENGTH, 0);
        // With a pack buffer bound, the null pointer means offset 0 in that buffer, and the call
        // returns without waiting for the pixels.
        glReadPixels(0, 0, GLsizei(w), GLsizei(h), format_read, GL_UNSIGNED_BYTE, nullptr);
        delete_fence(s.fence);
        // The fence follows the read in the command stream, so once it is signalled the buffer
        // holds the complete frame.
        s.fence = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
        s.seconds = t;
        s.pending = true;
        next = (index + 1) % kSlots;
    }
};

// The level queries work on the bound texture, so the caller's binding is put back after them. A
// zero texture gives a default FrameSource without any GL call.
FrameSource describe_frame_source(std::uint32_t texture) {
    FrameSource f;
    if (texture == 0) return f;
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    glBindTexture(GL_TEXTURE_2D, texture);
    GLint w = 0, h = 0, format = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
    glBindTexture(GL_TEXTURE_2D, GLuint(bound));
    f.texture = texture;
    f.width = std::uint32_t(std::max(w, 0));
    f.height = std::uint32_t(std::max(h, 0));
    f.format = std::uint32_t(format);
    f.read_order = GL_RGBA;
    return f;
}

// Searches within the string, because Mesa adds details after the name, as in "llvmpipe (LLVM
// ...)".
bool is_software_renderer(std::string_view renderer) {
    for (const std::string_view name : {"llvmpipe", "softpipe", "Software Rasterizer", "swrast"})
        if (renderer.find(name) != std::string_view::npos) return true;
    return false;
}

bool renders_in_software() {
    const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    // glGetString returns null when it fails; that counts as not being a software renderer.
    return name != nullptr && is_software_renderer(name);
}

// The larger ratio sets the sample count of both axes. 1920x1080 to 1280x720 has the ratio 1.5,
// giving 2 luma taps and, since a chroma sample spans two output pixels, 3 chroma taps. Enlarging
// to twice the size gives 1 and 1. The upper limits keep the cost at 16 and 64 samples per value
// when a huge window is shrunk.
Nv12Scale nv12_scale(std::uint32_t source_width, std::uint32_t source_height, std::uint32_t width,
                     std::uint32_t height) {
    Nv12Scale s;
    s.ratio_x = double(source_width) / width;
    s.ratio_y = double(source_height) / height;
    const double larger = std::max(s.ratio_x, s.ratio_y);
    s.luma_taps = std::uint32_t(std::clamp(std::ceil(larger), 1.0, 4.0));
    s.chroma_taps = std::uint32_t(std::clamp(std::ceil(2 * larger), 1.0, 8.0));
    return s;
}

FrameGrabber::FrameGrabber() : impl(std::make_unique<Impl>()) {}
FrameGrabber::~FrameGrabber() = default;

std::uint64_t FrameGrabber::bytes_read_back() const { return impl->bytes_read; }

// Frames in flight are dropped without reaching a sink, and a converter that had failed may be
// tried again.
void FrameGrabber::reset() { impl = std::make_unique<Impl>(); }

// False means only that the slot is not finished yet. After a failed wait or a failed mapping the
// frame is lost but the result is still true, because the slot is free again and collect() can go
// on to the next one.
bool FrameGrabber::map_slot(int index, bool wait, FrameSink& sink) {
    Impl& g = *impl;
    StagingSlot& s = g.slots[index];
    // The flush bit makes sure that the fence reaches the GPU; without it a long wait could be for
    // a command that was not sent yet. A timeout of 0 only asks for the state.
    const GLenum status =
        s.fence != nullptr ? glClientWaitSync(s.fence, GL_SYNC_FLUSH_COMMANDS_BIT, wait ? kWaitForever : 0) : GL_WAIT_FAILED;
    if (status == GL_TIMEOUT_EXPIRED) return false;
    s.pending = false;
    delete_fence(s.fence);
    if (status == GL_WAIT_FAILED) return true;

    // NV12 rows are read as whole texels of four bytes.
    const std::size_t row = g.nv12 ? std::size_t{packed_width(g.out_width)} * 4 : std::size_t{g.width} * 4;
    // At 1920x1080, NV12 has 1080 + 540 = 1620 rows of 480 texels, or 1920 bytes; the other layout
    // has 1080 rows of 7680 bytes.
    const std::size_t rows = g.nv12 ? std::size_t{g.out_height} + g.out_height / 2 : g.height;
    GLint bound = 0;
    glGetIntegerv(GL_PIXEL_PACK_BUFFER_BINDING, &bound);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, s.buffer);
    const auto* bytes =
        static_cast<const std::uint8_t*>(glMapBufferRange(GL_PIXEL_PACK_BUFFER, 0, GLsizeiptr(row * rows), GL_MAP_READ_BIT));
    if (bytes != nullptr) {
        // Counts an NV12 row without its padding: a width of 1282 is read as 321 texels, or 1284
        // bytes, and counts as 1282.
        g.bytes_read += (g.nv12 ? g.out_width : row) * rows;
        const auto pitch = static_cast<std::ptrdiff_t>(row);
        if (g.nv12) {
            // The mapped bytes are gone after glUnmapBuffer below, so the sink has to take what it
            // needs during the call.
            sink.push_nv12_frame(bytes, pitch, s.seconds);
        } else if (g.read_order != GL_BGRA) {
            // GL rows run bottom-up: the recorder's copy turns them over.
            sink.push_rgba_frame(bytes + (rows - 1) * row, -pitch, s.seconds);
        } else {
            // B, G, R, A texels become R, G, B, A, rows from the top.
            g.scratch.resize(row * rows);
            for (std::size_t y = 0; y < rows; ++y) {
                const std::uint8_t* from = bytes + (rows - 1 - y) * row;
                std::uint8_t* to = g.scratch.data() + y * row;
                for (std::size_t x = 0; x < row; x += 4) {
                    to[x] = from[x + 2];
                    to[x + 1] = from[x + 1];
                    to[x + 2] = from[x];
                    to[x + 3] = from[x + 3];
                }
            }
            sink.push_rgba_frame(g.scratch.data(), pitch, s.seconds);
        }
        glUnmapBuffer(GL_PIXEL_PACK_BUFFER);
    }
    glBindBuffer(GL_PIXEL_PACK_BUFFER, GLuint(bound));
    return true;
}

// Stops at the first unfinished slot even if a later one is ready, so the sink receives frames in
// the order of their grabs. With next at 2 the slots are visited as 2, 0, 1.
void FrameGrabber::collect(FrameSink& sink, bool wait) {
    for (int k = 0; k < kSlots; ++k) {
        const int index = (impl->next + k) % kSlots;
        if (impl->slots[index].pending && !map_slot(index, wait, sink)) return;
    }
}

void FrameGrabber::drain(FrameSink& sink) { collect(sink, true); }

// The new read is queued before the finished ones are collected, so the call normally returns
// without waiting for its own frame.
void FrameGrabber::grab_cpu(const FrameSource& source, double seconds, FrameSink& sink) {
    Impl& g = *impl;
    if (source.texture == 0 || source.width == 0 || source.height == 0) return;
    if (g.nv12 || g.slots[0].buffer == 0 || source.width != g.width || source.height != g.height ||
        source.format != g.format || source.read_order != g.read_order) {
        // The old frames have to go out before the fields below change, since map_slot would
        // otherwise read them with the new size and layout.
        collect(sink, true);
        g.nv12 = false;
        g.width = source.width;
        g.height = source.height;
        g.format = source.format;
        g.read_order = source.read_order;
        // After a failure slots[0] has no buffer, so the next grab comes back here and tries
        // again.
        if (!g.make_ring(std::size_t{source.width} * source.height * 4)) return;
    }
    // This path does not scale: while the window's size differs from the one the sink was set up
    // for, frames are skipped.
    if (source.width != sink.input_width() || source.height != sink.input_height()) return;
    // All three slots are in flight, so this waits for the oldest frame instead of losing it to
    // the new read.
    if (g.slots[g.next].pending) map_slot(g.next, true, sink);

    ReadState saved;
    if (g.read_fbo == 0) glGenFramebuffers(1, &g.read_fbo);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, g.read_fbo);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, source.texture, 0);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    // Rows of four-byte texels meet the alignment of 4 without padding, which matches the row size
    // map_slot computes.
    g.queue_read(g.next, source.read_order == GL_BGRA ? GL_BGRA : GL_RGBA, source.width, source.height, 4, seconds);
    // An attached texture would stay alive in this framebuffer after its owner deleted it. The
    // read already queued is not affected.
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    collect(sink, false);
}

// The null test comes first, so no GL call is made without a context.
bool FrameGrabber::converter_ready(const platform::GlContext* context) { return context != nullptr && init_converter(); }

bool FrameGrabber::init_converter() {
    Impl& g = *impl;
    if (g.converter != 0) return g.converter > 0;
    // Marked as failed before any work, so each early return below leaves it that way and later
    // grabs do not compile the shaders again.
    g.converter = -1;
    // The unscaled pass; a scaled one gets its own programs with its targets.
    if (!g.make_programs(1, 2, true)) return false;

    clear_gl_errors();
    // A sampler object overrides the source texture's own filter and wrap settings, so that
    // texture stays unchanged. Linear filtering blends neighbouring texels when a box sample falls
    // between their centres, and clamping keeps the opposite edge from bleeding in.
    glGenSamplers(1, &g.sampler);
    glSamplerParameteri(g.sampler, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glSamplerParameteri(g.sampler, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glSamplerParameteri(g.sampler, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glSamplerParameteri(g.sampler, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glSamplerParameteri(g.sampler, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_EDGE);

    GLint bound = 0;
    glGetIntegerv(GL_UNIFORM_BUFFER_BINDING, &bound);
    glGenBuffers(1, &g.constants);
    glBindBuffer(GL_UNIFORM_BUFFER, g.constants);
    glBufferData(GL_UNIFORM_BUFFER, sizeof(FrameBlock), nullptr, GL_DYNAMIC_DRAW);
    glBindBuffer(GL_UNIFORM_BUFFER, GLuint(bound));
    // The core profile refuses to draw without a vertex array object, even though this one has no
    // attributes.
    glGenVertexArrays(1, &g.layout);
    if (glGetError() != GL_NO_ERROR) return false;
    g.converter = 1;
    return true;
}

bool FrameGrabber::prepare_converter_targets(const FrameSource& source, std::uint32_t w, std::uint32_t h) {
    Impl& g = *impl;
    if (g.nv12 && g.target != 0 && source.width == g.width && source.height == g.height && source.format == g.format &&
        w == g.out_width && h == g.out_height)
        return true;
    // From here until the new target is made, target is 0, so a failed attempt cannot pass the
    // shortcut above on the next call.
    g.release_targets();
    if (w == 0 || h == 0 || source.width == 0 || source.height == 0) return false;
    // A target the GL cannot make or draw to is refused before any call that would fail.
    GLint max_size = 0;
    GLint max_viewport[2] = {};
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max_size);
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, max_viewport);
    const auto limit_x = std::uint32_t(std::max(0, std::min(max_size, max_viewport[0])));
    const auto limit_y = std::uint32_t(std::max(0, std::min(max_size, max_viewport[1])));
    // The packed target is a quarter as wide and half as tall again: 3840x2160 needs 960 x 3240.
    // The sum is taken in 64 bits so a huge height cannot wrap below the limit.
    if (packed_width(w) > limit_x || std::uint64_t{h} + h / 2 > limit_y) return false;
    const Nv12Scale scale = nv12_scale(source.width, source.height, w, h);
    const bool unscaled = source.width == w && source.height == h;
    // Equal sizes give 1 and 2 taps, the very programs init_converter made, so an unscaled
    // recording compiles nothing more here. Going from 1920x1080 to 1280x720 needs 2 and 3 and
    // builds a new pair.
    if ((scale.luma_taps != g.program_luma_taps || scale.chroma_taps != g.program_chroma_taps ||
         unscaled != g.program_unscaled) &&
        !g.make_programs(scale.luma_taps, scale.chroma_taps, unscaled))
        return false;
    clear_gl_errors();
    GLint texture = 0, draw_fbo = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw_fbo);
    glGenTextures(1, &g.target);
    glBindTexture(GL_TEXTURE_2D, g.target);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, GLsizei(packed_width(w)), GLsizei(h + h / 2), 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glBindTexture(GL_TEXTURE_2D, GLuint(texture));
    glGenFramebuffers(1, &g.target_fbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, g.target_fbo);
    glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, g.target, 0);
    const GLenum status = glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER);
    // The caller's framebuffer is put back before the result is judged, so both outcomes leave it
    // bound.
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(draw_fbo));
    if (glGetError() != GL_NO_ERROR || status != GL_FRAMEBUFFER_COMPLETE) {
        g.release_targets();
        return false;
    }
    // New buffers drop the copies still in the ring unread.
    if (!g.make_ring(std::size_t{packed_width(w)} * 4 * (h + h / 2))) {
        g.release_targets();
        return false;
    }
    // The new sizes are recorded only after every step has succeeded, because the shortcut at the
    // top relies on them. The ring is new and empty, so it starts at slot 0.
    g.nv12 = true;
    g.width = source.width;
    g.height = source.height;
    g.format = source.format;
    g.read_order = source.read_order;
    g.out_width = w;
    g.out_height = h;
    g.next = 0;
    return true;
}

// Relies on grab_gpu having prepared the targets and set source_texture. The scale is computed
// from the same sizes as in prepare_converter_targets, so the ratios uploaded here fit the sample
// counts compiled into the programs.
void FrameGrabber::run_converter() {
    Impl& g = *impl;
    const Nv12Scale scale = nv12_scale(g.width, g.height, g.out_width, g.out_height);
    FrameBlock f{};
    f.source_size[0] = float(g.width);
    f.source_size[1] = float(g.height);
    f.out_size[0] = float(g.out_width);
    f.out_size[1] = float(g.out_height);
    f.ratio[0] = float(scale.ratio_x);
    f.ratio[1] = float(scale.ratio_y);
    f.luma_taps = float(scale.luma_taps);
    f.chroma_taps = float(scale.chroma_taps);

    // Everything the pass changes is put back afterwards.
    GLint program = 0, layout = 0, active = 0, texture = 0, sampler = 0, uniform = 0, uniform0 = 0, draw_fbo = 0;
    GLint viewport[4] = {};
    GLboolean mask[4] = {};
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &layout);
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    // The texture and sampler queries below answer for the active unit, so unit 0 is selected
    // first, after the caller's unit has been saved.
    glActiveTexture(GL_TEXTURE0);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
    glGetIntegerv(GL_SAMPLER_BINDING, &sampler);
    glGetIntegerv(GL_UNIFORM_BUFFER_BINDING, &uniform);
    // The indexed binding is separate from the general one read above, and glBindBufferBase
    // changes both.
    glGetIntegeri_v(GL_UNIFORM_BUFFER_BINDING, 0, &uniform0);
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw_fbo);
    glGetIntegerv(GL_VIEWPORT, viewport);
    glGetBooleanv(GL_COLOR_WRITEMASK, mask);
    // Left on by the game's drawing, any of these could mix, cut or discard the written bytes;
    // culling would remove the clockwise triangle.
    const GLenum switches[] = {GL_BLEND, GL_DEPTH_TEST, GL_STENCIL_TEST, GL_CULL_FACE, GL_SCISSOR_TEST};
    GLboolean enabled[std::size(switches)];
    for (std::size_t i = 0; i < std::size(switches); ++i) {
        enabled[i] = glIsEnabled(switches[i]);
        glDisable(switches[i]);
    }

    glBindBuffer(GL_UNIFORM_BUFFER, g.constants);
    glBufferSubData(GL_UNIFORM_BUFFER, 0, sizeof f, &f);
    glBindBufferBase(GL_UNIFORM_BUFFER, 0, g.constants);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, g.target_fbo);
    // All four channels carry picture bytes, so a masked alpha would lose every fourth luma value.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glBindVertexArray(g.layout);
    glBindTexture(GL_TEXTURE_2D, g.source_texture);
    glBindSampler(0, g.sampler);
    // The luma rows, then the chroma rows below them.
    const GLsizei columns = GLsizei(packed_width(g.out_width));
    glViewport(0, 0, columns, GLsizei(g.out_height));
    glUseProgram(g.programs[0]);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    // At 1920x1080 the first pass fills rows 0 to 1079 and this one rows 1080 to 1619, both 480
    // texels wide.
    glViewport(0, GLint(g.out_height), columns, GLsizei(g.out_height / 2));
    glUseProgram(g.programs[1]);
    glDrawArrays(GL_TRIANGLES, 0, 3);

    for (std::size_t i = 0; i < std::size(switches); ++i)
        if (enabled[i]) glEnable(switches[i]);
    glColorMask(mask[0], mask[1], mask[2], mask[3]);
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(draw_fbo));
    glBindSampler(0, GLuint(sampler));
    // Unit 0 is still active here; the caller's unit comes back only after its texture and
    // sampler.
    glBindTexture(GL_TEXTURE_2D, GLuint(texture));
    glActiveTexture(GLenum(active));
    glBindVertexArray(GLuint(layout));
    glUseProgram(GLuint(program));
    glBindBufferBase(GL_UNIFORM_BUFFER, 0, GLuint(uniform0));
    // Has to come last, since glBindBufferBase also replaces the general binding.
    glBindBuffer(GL_UNIFORM_BUFFER, GLuint(uniform));
}

// False tells the caller that this frame was not taken on the GPU path.
bool FrameGrabber::grab_gpu(const FrameSource& source, double seconds, FrameSink& sink) {
    Impl& g = *impl;
    if (!sink.uses_gpu_path() || !init_converter()) return false;
    // The sink's input size is the converter's output size here, so unlike in grab_cpu the source
    // may have any other size and is scaled.
    if (source.texture == 0 || !prepare_converter_targets(source, sink.input_width(), sink.input_height())) {
        // Delivers what the ring still holds, so those frames reach the sink before any that the
        // caller grabs in another way.
        collect(sink, true);
        return false;
    }
    if (g.slots[g.next].pending) map_slot(g.next, true, sink);
    g.source_texture = source.texture;
    run_converter();
    ReadState saved;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, g.target_fbo);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    // The target's first row is the top luma row, so nothing has to be turned over afterwards. At
    // 1920x1080 this reads 3110400 bytes, against 8294400 for the four-byte texels.
    g.queue_read(g.next, GL_RGBA, packed_width(g.out_width), g.out_height + g.out_height / 2, 4, seconds);
    collect(sink, false);
    return true;
}

}  // namespace pel
