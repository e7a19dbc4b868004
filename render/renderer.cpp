/*
 * Draws frames with OpenGL into an off-screen target, then stretches that target onto the window.
 * init makes the context, programs, samplers and target; the upload calls supply geometry and
 * textures; render_frame queues, sorts and draws the commands; present copies the result to the
 * window and capture_bmp writes it to a file. They share one Impl, whose GL names sit in move-only
 * owners. Level uploads and resizes build their objects in locals and move them into Impl after
 * the last GL check. The calls that reach the GL need the context current on their thread.
 */
#include "render/renderer.h"

// Makes the header declare the GL entry points as functions, so it must stand before the include.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

#include "formats/water.h"
#include "platform/file_replace.h"
#include "platform/gl_window.h"
#include "render/bmp_capture.h"
#include "render/draw_queues.h"
#include "render/scene_shader.h"
#include "scene/water_animation.h"

namespace pel {
namespace {

// Owned GL object names, deleted with the context current.
template <void (*Release)(GLuint)>
struct GlName {
    // The GL does not hand out 0 as an object name, so 0 marks an empty owner.
    GLuint id = 0;

    GlName() = default;
    GlName(const GlName&) = delete;
    GlName& operator=(const GlName&) = delete;
    // The source is left with 0, so a name is deleted by one owner only.
    GlName(GlName&& other) noexcept : id(std::exchange(other.id, 0)) {}
    GlName& operator=(GlName&& other) noexcept {
        // Without this test a self-move would delete the name it is meant to keep.
        if (this != &other) {
            reset();
            id = std::exchange(other.id, 0);
        }
        return *this;
    }
    ~GlName() { reset(); }
    // Deletes the held name before taking the new one; without an argument it just empties the
    // owner. Do not pass the name already held: it would be deleted and then kept.
    void reset(GLuint name = 0) {
        if (id != 0) Release(id);
        id = name;
    }
};

void release_texture(GLuint n) { glDeleteTextures(1, &n); }
void release_buffer(GLuint n) { glDeleteBuffers(1, &n); }
void release_sampler(GLuint n) { glDeleteSamplers(1, &n); }
void release_framebuffer(GLuint n) { glDeleteFramebuffers(1, &n); }
void release_renderbuffer(GLuint n) { glDeleteRenderbuffers(1, &n); }
void release_vertex_array(GLuint n) { glDeleteVertexArrays(1, &n); }
void release_program(GLuint n) { glDeleteProgram(n); }
void release_shader(GLuint n) { glDeleteShader(n); }

using Texture = GlName<release_texture>;
using Buffer = GlName<release_buffer>;
using Sampler = GlName<release_sampler>;
using Framebuffer = GlName<release_framebuffer>;
using Renderbuffer = GlName<release_renderbuffer>;
using VertexArray = GlName<release_vertex_array>;
using Program = GlName<release_program>;
using Shader = GlName<release_shader>;

constexpr std::uint32_t kMaxTextureSide = 16384;
constexpr std::uint64_t kMaxGpuBufferBytes = 4294967294ull;
constexpr std::size_t kMaxActorVertices = 1000000;
constexpr std::size_t kMaxActorIndices = 3000000;
constexpr std::size_t kActorBufferStep = 65536;
constexpr float kClearColor[4] = {0.025f, 0.035f, 0.06f, 1.0f};
constexpr GLenum kTextureMaxAnisotropy = 0x84FE;  // EXT/ARB_texture_filter_anisotropic
constexpr std::uint32_t kFailedCall = 0x80004005u;  // a failure without a GL error code

// Returns false so that callers can report and leave in one statement. A null `error` drops the
// message, and the result still tells of the failure.
bool fail(std::string* error, std::string_view message) {
    if (error != nullptr) *error = std::string(message);
    return false;
}

// "step (HRESULT XXXXXXXX)" with the platform's code in the HRESULT's place.
bool fail_step(std::string* error, const char* step, std::uint32_t code) {
    // The code is padded to eight digits: GL_INVALID_OPERATION (0x502) reads "HRESULT 00000502". A
    // text longer than the array is cut short by snprintf.
    char text[160];
    std::snprintf(text, sizeof text, "%s (HRESULT %08X)", step, code);
    return fail(error, text);
}

// Fails the step when the GL reports an error since the last check.
bool check_gl(const char* step, std::string* error) {
    // The first error is the one reported. The rest are drained, so the next step does not get
    // blamed for them; for the same reason the public calls empty the error queue before they
    // start.
    const GLenum code = glGetError();
    if (code == GL_NO_ERROR) return true;
    while (glGetError() != GL_NO_ERROR) {
    }
    return fail_step(error, step, code);
}

// Asks for the names one by one, since a core profile has no single extension string. Comparing
// whole names also keeps a short name from matching a longer one that starts with it.
bool has_extension(const char* name) {
    GLint count = 0;
    glGetIntegerv(GL_NUM_EXTENSIONS, &count);
    for (GLint i = 0; i < count; ++i) {
        const GLubyte* ext = glGetStringi(GL_EXTENSIONS, GLuint(i));
        if (ext != nullptr && std::strcmp(reinterpret_cast<const char*>(ext), name) == 0) return true;
    }
    return false;
}

// For 4.3, a 4.6 context passes on the minor number, 5.0 passes on the major alone and 3.3 fails.
bool gl_version_at_least(int major, int minor) {
    GLint ma = 0, mi = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &ma);
    glGetIntegerv(GL_MINOR_VERSION, &mi);
    return ma > major || (ma == major && mi >= minor);
}

// `user` is the address of Impl's debug_errors, registered in init; the cast only removes the
// const that the callback's signature adds. Output is set to synchronous there, so the count
// changes inside the GL call that caused it and needs no lock.
void APIENTRY count_debug_error(GLenum, GLenum type, GLuint, GLenum, GLsizei, const GLchar*, const void* user) {
    if (type == GL_DEBUG_TYPE_ERROR) ++*static_cast<std::size_t*>(const_cast<void*>(user));
}

// Factors for apply_blend. draw_queues tells states apart by address, so it must be handed the
// shared constants below and not temporary copies.
struct BlendState {
    bool enabled = false;
    GLenum src_rgb = GL_ONE, dst_rgb = GL_ZERO, src_alpha = GL_ONE, dst_alpha = GL_ZERO;
};

struct DepthState {
    bool test = false;
    bool write = false;
};

constexpr BlendState kOpaqueBlend{};
// At source alpha 0.25 the colour becomes a quarter source and three quarters target. The target's
// alpha builds up separately, as source alpha plus the remainder of what was there.
constexpr BlendState kAlphaBlend{true, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA};
// Mixes colour as kAlphaBlend does, but the factors zero and one leave the target's alpha as it
// was.
constexpr BlendState kUnderwaterBlend{true, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE};
// Adds light without dimming the target: a source of 0.4 at alpha 0.5 adds 0.2.
constexpr BlendState kAdditiveBlend{true, GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE};
constexpr DepthState kDepth{true, true};
// Tested but not written: solid geometry hides a blended surface, while blended surfaces do not
// cut each other out of the picture.
constexpr DepthState kAlphaDepth{true, false};
// With neither test nor write the sky leaves the cleared depth alone, so whatever is drawn later
// covers it. The underwater pass uses this state too, to reach the whole picture.
constexpr DepthState kSkyDepth{false, false};

// The Draw block as the shaders read it (std140, row-major matrices).
struct DrawBlock {
    // Two matrices of 64 bytes and six groups of 16 make 224 bytes without padding. Each member
    // starts on a multiple of 16, as std140 wants for matrices and four-component vectors.
    float view_projection[16];
    float model[16];
    float material[4];
    float presentation[4];
    float presentation_flags[4];
    float fog_color[4];
    float fog_range[4];
    float camera_eye[4];
};
// link compares the same constant with the block size the driver reports, so a new field has to be
// added here, in the shader's block and in the constant together.
static_assert(sizeof(DrawBlock) == kDrawBlockBytes);

// One slot of the level-zero list: the texture and whether it is sampled from
// level 0 only (every texture but the "\sfx\" ones).
struct LevelZeroView {
    // Borrowed from level_textures, which owns the name; 0 means the slot has no image.
    GLuint texture = 0;
    bool level_zero = false;
};

// Matches in either case, but needs both backslashes: "a\SFX\b" is found, "sfx\b" is not. Going
// through unsigned char matters because tolower is undefined for negative char values.
bool names_sfx_texture(const std::string& name) {
    std::string lower = name;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return lower.find("\\sfx\\") != std::string::npos;
}

// Records in the vertex array how a DrawVertex is read: three floats at byte 0, two floats at 12
// and four bytes at 20. Those offsets must follow the struct. The record holds buffer names, so it
// has to be made again when a buffer is replaced.
void set_vertex_layout(GLuint vao, GLuint vertex_buffer, GLuint index_buffer) {
    glBindVertexArray(vao);
    glBindBuffer(GL_ARRAY_BUFFER, vertex_buffer);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(DrawVertex), reinterpret_cast<void*>(0));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(DrawVertex), reinterpret_cast<void*>(12));
    glEnableVertexAttribArray(2);
    // Normalised, so the shader sees 255 as 1.0 and 51 as 0.2.
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(DrawVertex), reinterpret_cast<void*>(20));
    // The index buffer binding belongs to the bound vertex array, so it is made before the array
    // is unbound. The vertex buffer was already captured by the glVertexAttribPointer calls.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, index_buffer);
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

// Checks every command's index range against the list's indices.
bool commands_fit(const DrawList& list, const char* message, std::string* error) {
    // The sum is taken in 64 bits: a first index of 4294967290 plus 10 would wrap to 4 in 32 bits
    // and pass. A range ending exactly at the list's size fits.
    for (const DrawCommand& c : list.commands)
        if (std::uint64_t(c.first_index) + c.index_count > list.indices.size()) return fail(error, message);
    return true;
}

void copy4(float* out, float a, float b, float c, float d) {
    out[0] = a;
    out[1] = b;
    out[2] = c;
    out[3] = d;
}

}  // namespace

// Members are destroyed in reverse order, so `context` must stay first: the GL names after it are
// then deleted while it still exists.
struct Renderer::Impl {
    platform::GlContext context;
    Framebuffer frame;
    Texture frame_color;
    Renderbuffer frame_depth;
    Shader vs_main, vs_overlay, ps_main, ps_effect, ps_overlay;
    Program main_program, effect_program, overlay_program;
    VertexArray level_layout, actor_layout, overlay_layout;
    Buffer level_vertices, level_indices;
    Buffer draw_constants;
    // Bytes from one constant block to the next; init raises it to the driver's offset alignment.
    std::size_t constants_stride = kDrawBlockBytes;
    Buffer actor_vertices, actor_indices;
    std::vector<DrawCommand> actor_commands;
    // Both capacities are in bytes, not in vertices or indices.
    std::size_t actor_vertex_capacity = 0, actor_index_capacity = 0;
    Sampler repeat_sampler, level_zero_sampler, effect_sampler, presentation_sampler;
    // The settings presentation_sampler was built with; render_frame compares them to decide
    // whether to build another.
    std::uint32_t presentation_filter = 0;
    float presentation_bias = 0;
    bool anisotropy = false;
    WaterParams water;
    bool debug_output = false;
    std::size_t debug_errors = 0;
    std::vector<Texture> level_textures;  // owners of both lists' textures
    // This list and full_mip_views have one slot a level texture and are indexed by a command's
    // `texture`, so they must keep the same length and order.
    std::vector<LevelZeroView> level_zero_views;
    std::vector<GLuint> full_mip_views;
    Texture white;
    // Grows with upload_image and is emptied only with the Impl, which keeps the names handed out
    // usable until then.
    std::vector<Texture> images;
    std::vector<DrawCommand> level_commands;
    // Size of the off-screen target, 0 x 0 while there is none.
    std::uint32_t width = 0, height = 0;
    Texture movie;
    std::uint32_t movie_width = 0, movie_height = 0;
    // Neither 0 nor 1, so the first present sets the interval whichever is asked for.
    int swap_interval = -1;
    // Per-frame scratch, kept for its capacity.
    DrawQueues queues;
    std::vector<unsigned char> constants;

    Impl() = default;
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;
    ~Impl() {
        // The names below are deleted by their members, in the context.
        if (context.handle != nullptr) {
            // Deletion acts on the current context, so this one is made current first. Unbinding
            // then lets the GL free the program at once; a program still in use would only be
            // marked for deletion.
            platform::make_gl_context_current(context);
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
            glUseProgram(0);
            glBindVertexArray(0);
        }
        movie.reset();
    }

    bool create_texture(const GimImage& picture, Texture& out, std::string* error, bool updatable, bool mip_mapped);
    bool link(Program& program, GLuint vs, GLuint ps, const char* step, std::string* error);
    bool upload_dynamic(const void* data, std::size_t bytes, Buffer& buffer, std::size_t& capacity,
                        std::string* error);
    bool make_presentation_sampler(const PresentationSettings& p, std::string* error);
};

// Returns a shader name that the caller must delete, or 0 with the compiler's log, or a fixed text
// when there is no log, in `error`.
std::uint32_t compile_shader(const char* entry, std::string* error) {
    const ShaderEntry* e = find_scene_shader_entry(entry);
    if (e == nullptr) {
        fail(error, "Native shader compilation failed");
        return 0;
    }
    const GLuint shader = glCreateShader(e->stage == ShaderStage::vertex ? GL_VERTEX_SHADER : GL_FRAGMENT_SHADER);
    if (shader == 0) {
        fail(error, "Native shader compilation failed");
        return 0;
    }
    // The GL joins the two strings in this order, so the bodies can use what the common text
    // declares. Passing lengths means neither string needs a terminating zero.
    const GLchar* parts[2] = {kSceneShaderCommon.data(), e->body.data()};
    const GLint lengths[2] = {GLint(kSceneShaderCommon.size()), GLint(e->body.size())};
    glShaderSource(shader, 2, parts, lengths);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok != GL_TRUE) {
        GLint length = 0;
        glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
        // The length is 0 when there is no log; one byte still leaves room for the terminator. The
        // resize below then trims the text to what was written.
        std::string log(std::size_t(std::max(length, 1)), '\0');
        glGetShaderInfoLog(shader, GLsizei(log.size()), nullptr, log.data());
        log.resize(std::strlen(log.c_str()));
        glDeleteShader(shader);
        fail(error, log.empty() ? std::string_view("Native shader compilation failed") : std::string_view(log));
        return 0;
    }
    return shader;
}

// Links a pair of shaders and fixes where the program finds its inputs: the Draw block at uniform
// binding 0 and `albedo` on texture unit 0, the places draw_queues binds to. The new program
// replaces the old one before linking, so a failure leaves `program` holding one that is not
// usable.
bool Renderer::Impl::link(Program& program, GLuint vs, GLuint ps, const char* step, std::string* error) {
    program.reset(glCreateProgram());
    if (program.id == 0) return fail_step(error, step, kFailedCall);
    glAttachShader(program.id, vs);
    glAttachShader(program.id, ps);
    glLinkProgram(program.id);
    GLint ok = GL_FALSE;
    glGetProgramiv(program.id, GL_LINK_STATUS, &ok);
    if (ok != GL_TRUE) {
        GLint length = 0;
        glGetProgramiv(program.id, GL_INFO_LOG_LENGTH, &length);
        std::string log(std::size_t(std::max(length, 1)), '\0');
        glGetProgramInfoLog(program.id, GLsizei(log.size()), nullptr, log.data());
        log.resize(std::strlen(log.c_str()));
        if (log.empty()) return fail_step(error, step, kFailedCall);
        return fail(error, log);
    }
    const GLuint block = glGetUniformBlockIndex(program.id, "Draw");
    // A program that does not use the block reports no index for it, which is no error.
    if (block != GL_INVALID_INDEX) {
        // The block must match DrawBlock byte for byte.
        GLint bytes = 0;
        glGetActiveUniformBlockiv(program.id, block, GL_UNIFORM_BLOCK_DATA_SIZE, &bytes);
        if (bytes != GLint(kDrawBlockBytes)) return fail_step(error, "Create draw constants", kFailedCall);
        glUniformBlockBinding(program.id, block, 0);
    }
    const GLint albedo = glGetUniformLocation(program.id, "albedo");
    if (albedo >= 0) {
        // glUniform1i writes to the program in use, hence the short binding. The value is stored
        // in the program and need not be set again for later frames.
        glUseProgram(program.id);
        glUniform1i(albedo, 0);
        glUseProgram(0);
    }
    return check_gl(step, error);
}

bool Renderer::Impl::create_texture(const GimImage& picture, Texture& out, std::string* error, bool updatable,
                                    bool mip_mapped) {
    // glTexImage2D reads width x height x 4 bytes whatever the vector holds, so the size must
    // match exactly: a 2 x 2 picture needs 16 bytes.
    if (picture.width < 1 || picture.width > kMaxTextureSide || picture.height < 1 ||
        picture.height > kMaxTextureSide || picture.rgba.size() != std::size_t(picture.width) * picture.height * 4)
        return fail(error, "Invalid decoded GIM upload");
    Texture texture;
    glGenTextures(1, &texture.id);
    glBindTexture(GL_TEXTURE_2D, texture.id);
    // Unpack settings are shared by the whole context. A row length left by other code would make
    // the GL step through this picture wrongly.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, GLsizei(picture.width), GLsizei(picture.height), 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, picture.rgba.data());
    if (mip_mapped) {
        glGenerateMipmap(GL_TEXTURE_2D);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    } else {
        // The texture has level 0 only. Without this limit a mipmapping sampler such as
        // repeat_sampler would find it incomplete, and `white` and other single-level textures
        // would not sample properly.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    (void)updatable;  // every GL texture can be rewritten
    glBindTexture(GL_TEXTURE_2D, 0);
    if (!check_gl("Create GIM texture", error)) return false;
    // `out` changes only here, so on failure the caller's texture is untouched and the local one
    // is deleted.
    out = std::move(texture);
    return true;
}

// Copies actor geometry into a buffer that grows but does not shrink. `buffer` and `capacity` must
// be a matching pair from Impl, and `bytes` must not be 0, as a mapping of no bytes is a GL error;
// upload_actors returns early for empty lists.
bool Renderer::Impl::upload_dynamic(const void* data, std::size_t bytes, Buffer& buffer, std::size_t& capacity,
                                    std::string* error) {
    if (bytes > capacity) {
        // Rounds up to whole steps: 70000 bytes get 131072, while exactly 65536 stay 65536. Small
        // changes in size from one upload to the next then need no new buffer.
        const std::size_t size = (bytes + kActorBufferStep - 1) / kActorBufferStep * kActorBufferStep;
        Buffer grown;
        glGenBuffers(1, &grown.id);
        // The copy target is used because binding to the element array target would change the
        // bound vertex array.
        glBindBuffer(GL_COPY_WRITE_BUFFER, grown.id);
        glBufferData(GL_COPY_WRITE_BUFFER, GLsizeiptr(size), nullptr, GL_STREAM_DRAW);
        if (!check_gl("Create actor buffer", error)) return false;
        buffer = std::move(grown);
        capacity = size;
        // The layout still names the buffer just replaced. On the first upload the vertex call
        // records index buffer 0, and the index call that follows puts in the real one.
        set_vertex_layout(actor_layout.id, actor_vertices.id, actor_indices.id);
    }
    glBindBuffer(GL_COPY_WRITE_BUFFER, buffer.id);
    // Invalidating lets the driver hand out fresh memory instead of waiting for draws that still
    // read the old contents. Those contents are lost, so the data must be complete and cannot be
    // patched in part.
    void* mapped = glMapBufferRange(GL_COPY_WRITE_BUFFER, 0, GLsizeiptr(bytes),
                                    GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT);
    if (mapped == nullptr) {
        const GLenum code = glGetError();
        return fail_step(error, "Map actor geometry", code != GL_NO_ERROR ? code : kFailedCall);
    }
    std::memcpy(mapped, data, bytes);
    glUnmapBuffer(GL_COPY_WRITE_BUFFER);
    glBindBuffer(GL_COPY_WRITE_BUFFER, 0);
    return check_gl("Map actor geometry", error);
}

// Filter 1 picks the nearest texel and level, the other values blend linearly, and 2 adds 16x
// anisotropy where the driver has it. Filter 0 also gets here, when only the mip bias is set.
bool Renderer::Impl::make_presentation_sampler(const PresentationSettings& p, std::string* error) {
    Sampler s;
    glGenSamplers(1, &s.id);
    if (p.texture_filter == 1) {
        glSamplerParameteri(s.id, GL_TEXTURE_MIN_FILTER, GL_NEAREST_MIPMAP_NEAREST);
        glSamplerParameteri(s.id, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    } else {
        glSamplerParameteri(s.id, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
        glSamplerParameteri(s.id, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        if (p.texture_filter == 2 && anisotropy) glSamplerParameterf(s.id, kTextureMaxAnisotropy, 16.0f);
    }
    glSamplerParameteri(s.id, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glSamplerParameteri(s.id, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glSamplerParameteri(s.id, GL_TEXTURE_WRAP_R, GL_REPEAT);
    glSamplerParameterf(s.id, GL_TEXTURE_LOD_BIAS, p.mip_bias);
    glSamplerParameterf(s.id, GL_TEXTURE_MIN_LOD, 0.0f);
    glSamplerParameterf(s.id, GL_TEXTURE_MAX_LOD, 3.4028235e38f);
    if (!check_gl("Create presentation sampler", error)) return false;
    // The sampler and its settings change together after the check, so a failed attempt is made
    // again on the next frame that needs it.
    presentation_sampler = std::move(s);
    presentation_filter = p.texture_filter;
    presentation_bias = p.mip_bias;
    return true;
}

namespace {

bool make_sampler(Sampler& out, GLenum wrap, bool level_zero, const char* step, std::string* error) {
    glGenSamplers(1, &out.id);
    glSamplerParameteri(out.id, GL_TEXTURE_MIN_FILTER, level_zero ? GL_LINEAR : GL_LINEAR_MIPMAP_LINEAR);
    glSamplerParameteri(out.id, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glSamplerParameteri(out.id, GL_TEXTURE_WRAP_S, GLint(wrap));
    glSamplerParameteri(out.id, GL_TEXTURE_WRAP_T, GLint(wrap));
    glSamplerParameteri(out.id, GL_TEXTURE_WRAP_R, GLint(wrap));
    glSamplerParameterf(out.id, GL_TEXTURE_LOD_BIAS, 0.0f);
    glSamplerParameterf(out.id, GL_TEXTURE_MIN_LOD, 0.0f);
    // A maximum of 0 holds sampling at the full-size level even when the texture has a mip chain;
    // the large value sets no practical limit.
    glSamplerParameterf(out.id, GL_TEXTURE_MAX_LOD, level_zero ? 0.0f : 3.4028235e38f);
    return check_gl(step, error);
}

void apply_blend(const BlendState& b) {
    // The factors have no effect while blending is off, so they are left as they are.
    if (!b.enabled) {
        glDisable(GL_BLEND);
        return;
    }
    glEnable(GL_BLEND);
    glBlendEquation(GL_FUNC_ADD);
    glBlendFuncSeparate(b.src_rgb, b.dst_rgb, b.src_alpha, b.dst_alpha);
}

void apply_depth(const DepthState& d) {
    if (d.test) {
        glEnable(GL_DEPTH_TEST);
        // Less-or-equal lets a surface drawn again at the same depth show, which a strict
        // comparison would reject.
        glDepthFunc(GL_LEQUAL);
    } else {
        glDisable(GL_DEPTH_TEST);
    }
    // The mask also governs glClear, so render_frame turns it back on before clearing.
    glDepthMask(d.write ? GL_TRUE : GL_FALSE);
}

}  // namespace

// An Impl exists from the start, so methods called before init test its context handle or target
// and not the pointer.
Renderer::Renderer() : impl(std::make_unique<Impl>()) {}
// Defined here because unique_ptr needs the complete Impl to delete it.
Renderer::~Renderer() = default;

bool Renderer::init(const platform::GlWindow& window, std::uint32_t width, std::uint32_t height, bool debug,
                    std::string* error) {
    // A repeated init starts from nothing: uploaded levels, actors and images are gone, and names
    // received earlier are no longer valid.
    impl.reset();
    impl = std::make_unique<Impl>();
    Impl& r = *impl;
    std::string context_error;
    if (!platform::create_gl_context(window, debug, r.context, &context_error))
        return fail_step(error, "Create native DX11 device", kFailedCall);
    while (glGetError() != GL_NO_ERROR) {
    }
    if (debug && (gl_version_at_least(4, 3) || has_extension("GL_KHR_debug"))) {
        GLint flags = 0;
        glGetIntegerv(GL_CONTEXT_FLAGS, &flags);
        // Messages are promised only by a context made with the debug flag, so the request alone
        // is not enough.
        if ((flags & GL_CONTEXT_FLAG_DEBUG_BIT) != 0) {
            glEnable(GL_DEBUG_OUTPUT);
            glEnable(GL_DEBUG_OUTPUT_SYNCHRONOUS);
            // The driver keeps this address. Impl lives on the heap and cannot be copied or moved,
            // so the counter stays put for the context's life.
            glDebugMessageCallback(count_debug_error, &r.debug_errors);
            glDebugMessageControl(GL_DONT_CARE, GL_DONT_CARE, GL_DONT_CARE, 0, nullptr, GL_TRUE);
            r.debug_output = glGetError() == GL_NO_ERROR;
        }
    }
    r.anisotropy = gl_version_at_least(4, 6) || has_extension("GL_EXT_texture_filter_anisotropic") ||
                   has_extension("GL_ARB_texture_filter_anisotropic");

    // Shaders are compiled once and kept, as vs_main is linked into both the main and the effect
    // program.
    const std::pair<const char*, Shader*> shaders[] = {{"vs_main", &r.vs_main},
                                                       {"ps_main", &r.ps_main},
                                                       {"ps_effect", &r.ps_effect},
                                                       {"vs_overlay", &r.vs_overlay},
                                                       {"ps_overlay", &r.ps_overlay}};
    for (const auto& [entry, shader] : shaders) {
        shader->reset(compile_shader(entry, error));
        if (shader->id == 0) return false;
    }
    if (!r.link(r.overlay_program, r.vs_overlay.id, r.ps_overlay.id, "Create underwater pixel shader", error) ||
        !r.link(r.effect_program, r.vs_main.id, r.ps_effect.id, "Create effect shader", error) ||
        !r.link(r.main_program, r.vs_main.id, r.ps_main.id, "Create pixel shader", error))
        return false;

    glGenVertexArrays(1, &r.level_layout.id);
    glGenVertexArrays(1, &r.actor_layout.id);
    // The overlay reads no vertex data, but a core profile refuses to draw without a vertex array
    // bound.
    glGenVertexArrays(1, &r.overlay_layout.id);
    if (!check_gl("Create native vertex layout", error)) return false;

    GLint alignment = 0;
    glGetIntegerv(GL_UNIFORM_BUFFER_OFFSET_ALIGNMENT, &alignment);
    const std::size_t align = std::size_t(std::max(alignment, 1));
    // glBindBufferRange accepts only offsets that are multiples of the alignment. For the 224-byte
    // block, an alignment of 256 or 64 gives a stride of 256, and 32 gives 224.
    r.constants_stride = (kDrawBlockBytes + align - 1) / align * align;
    glGenBuffers(1, &r.draw_constants.id);
    glBindBuffer(GL_UNIFORM_BUFFER, r.draw_constants.id);
    glBufferData(GL_UNIFORM_BUFFER, GLsizeiptr(kDrawBlockBytes), nullptr, GL_STREAM_DRAW);
    glBindBuffer(GL_UNIFORM_BUFFER, 0);
    if (!check_gl("Create draw constants", error)) return false;

    if (!make_sampler(r.repeat_sampler, GL_REPEAT, false, "Create texture sampler", error) ||
        !make_sampler(r.level_zero_sampler, GL_REPEAT, true, "Create texture sampler", error) ||
        !make_sampler(r.effect_sampler, GL_CLAMP_TO_EDGE, false, "Create effect sampler", error))
        return false;

    GimImage white;
    white.width = 1;
    white.height = 1;
    white.rgba = {255, 255, 255, 255};
    // draw_queues binds this single white texel when a command has no usable image, so the shader
    // has a texture to read.
    if (!r.create_texture(white, r.white, error, false, false)) return false;

    return resize(width, height, error);
}

// Replaces the off-screen target. The old one is dropped before the new one is made, so two large
// sets are not held at once; the price is that a failure past the size and context checks leaves
// no target, and render_frame refuses until a later resize succeeds.
bool Renderer::resize(std::uint32_t width, std::uint32_t height, std::string* error) {
    if (width < kRenderMinWidth || width > kRenderMaxWidth || height < kRenderMinHeight || height > kRenderMaxHeight)
        return fail(error, "Render dimensions are outside 320x200 to 7680x4320");
    Impl& r = *impl;
    if (r.context.handle == nullptr) return fail(error, "Native backbuffer is unavailable");
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    r.frame.reset();
    r.frame_color.reset();
    r.frame_depth.reset();
    // The stored size follows the targets: none until the new ones exist.
    r.width = 0;
    r.height = 0;
    while (glGetError() != GL_NO_ERROR) {
    }

    Texture color;
    glGenTextures(1, &color.id);
    glBindTexture(GL_TEXTURE_2D, color.id);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, GLsizei(width), GLsizei(height), 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glBindTexture(GL_TEXTURE_2D, 0);
    if (!check_gl("Resize native backbuffer", error)) return false;

    Framebuffer frame;
    glGenFramebuffers(1, &frame.id);
    glBindFramebuffer(GL_FRAMEBUFFER, frame.id);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color.id, 0);
    if (!check_gl("Create render target", error)) {
        // Goes back to the window's framebuffer before the locals delete the unfinished objects;
        // the later failure paths do the same.
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        return false;
    }

    Renderbuffer depth;
    glGenRenderbuffers(1, &depth.id);
    glBindRenderbuffer(GL_RENDERBUFFER, depth.id);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, GLsizei(width), GLsizei(height));
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    if (!check_gl("Create depth buffer", error)) {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        return false;
    }
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth.id);
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    // glCheckFramebufferStatus returns 0 when it raises an error, so the error is looked at before
    // the status.
    if (!check_gl("Create depth view", error)) {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        return false;
    }
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        return fail_step(error, "Create depth view", status);
    }
    // Only a complete target is stored. It also stays bound, so drawing that follows goes to it.
    r.frame = std::move(frame);
    r.frame_color = std::move(color);
    r.frame_depth = std::move(depth);
    r.width = width;
    r.height = height;
    return true;
}

// Replaces the level as a whole or leaves the old one drawable. An empty vertex or index list is
// refused here, unlike in upload_actors, where it means that there is nothing to draw.
bool Renderer::upload_level(const DrawList& level, const LevelContent& texture_source, std::string* error) {
    Impl& r = *impl;
    if (r.context.handle == nullptr) return fail(error, "Native backbuffer is unavailable");
    const std::uint64_t vertex_bytes = std::uint64_t(level.vertices.size()) * sizeof(DrawVertex);
    const std::uint64_t index_bytes = std::uint64_t(level.indices.size()) * 4;
    if (vertex_bytes == 0 || vertex_bytes > kMaxGpuBufferBytes || index_bytes == 0 || index_bytes > kMaxGpuBufferBytes)
        return fail(error, "Native GPU buffer size is invalid");
    // No draw may read outside the buffers.
    const std::size_t vertex_count = level.vertices.size();
    for (std::uint32_t i : level.indices)
        if (i >= vertex_count) return fail(error, "Native mesh index exceeds vertices");
    if (!commands_fit(level, "Native draw command exceeds indices", error)) return false;

    while (glGetError() != GL_NO_ERROR) {
    }
    Buffer vertices, indices;
    glGenBuffers(1, &vertices.id);
    glBindBuffer(GL_COPY_WRITE_BUFFER, vertices.id);
    glBufferData(GL_COPY_WRITE_BUFFER, GLsizeiptr(vertex_bytes), level.vertices.data(), GL_STATIC_DRAW);
    if (!check_gl("Upload native geometry", error)) return false;
    glGenBuffers(1, &indices.id);
    glBindBuffer(GL_COPY_WRITE_BUFFER, indices.id);
    glBufferData(GL_COPY_WRITE_BUFFER, GLsizeiptr(index_bytes), level.indices.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_COPY_WRITE_BUFFER, 0);
    if (!check_gl("Upload native geometry", error)) return false;

    const std::size_t count = texture_source.textures.size();
    std::vector<Texture> textures(count);
    std::vector<LevelZeroView> level_zero(count);
    std::vector<GLuint> full_mip(count, 0);
    for (std::size_t i = 0; i < count; ++i) {
        const NamedImage& t = texture_source.textures[i];
        // An image without pixels keeps its slot with name 0. Skipping the slot itself would shift
        // the later textures away from the numbers the commands use.
        if (t.image.rgba.empty()) continue;
        // Leaving here deletes the textures made so far, as they still belong to the local vector.
        if (!r.create_texture(t.image, textures[i], error, false, true)) return false;
        full_mip[i] = textures[i].id;
        // Textures outside "\sfx\" have mipmaps too, but use them only when the presentation
        // filter is on or an effect draws them.
        level_zero[i] = {textures[i].id, !names_sfx_texture(t.name)};
    }

    // A new vertex array is filled instead of the one in use, which still describes the old
    // level's buffers should the check fail.
    VertexArray layout;
    glGenVertexArrays(1, &layout.id);
    set_vertex_layout(layout.id, vertices.id, indices.id);
    if (!check_gl("Create native vertex layout", error)) return false;

    // From here on nothing is checked. Each move deletes the object it replaces, so buffers,
    // layout, textures and commands change over together.
    r.level_vertices = std::move(vertices);
    r.level_indices = std::move(indices);
    r.level_layout = std::move(layout);
    r.level_textures = std::move(textures);
    r.level_zero_views = std::move(level_zero);
    r.full_mip_views = std::move(full_mip);
    r.level_commands = level.commands;
    r.water = level.water_params;
    return true;
}

// Replaces the actors' geometry; render_frame goes on drawing it until the next upload.
bool Renderer::upload_actors(const DrawList& actors, std::string* error) {
    Impl& r = *impl;
    if (actors.vertices.size() > kMaxActorVertices || actors.indices.size() > kMaxActorIndices)
        return fail(error, "Excessive actor geometry");
    // Dropping the commands is enough to draw no actors. The buffers and their capacity stay for
    // the next upload.
    if (actors.vertices.empty() || actors.indices.empty()) {
        r.actor_commands.clear();
        return true;
    }
    const std::size_t vertex_count = actors.vertices.size();
    // An index equal to the vertex count is already one too far: with 100 vertices, 99 is the last
    // valid value.
    for (std::uint32_t i : actors.indices)
        if (i >= vertex_count) return fail(error, "Actor index exceeds vertices");
    if (!commands_fit(actors, "Actor draw command exceeds indices", error)) return false;
    if (r.context.handle == nullptr) return fail(error, "Native backbuffer is unavailable");
    while (glGetError() != GL_NO_ERROR) {
    }
    if (!r.upload_dynamic(actors.vertices.data(), actors.vertices.size() * sizeof(DrawVertex), r.actor_vertices,
                          r.actor_vertex_capacity, error) ||
        !r.upload_dynamic(actors.indices.data(), actors.indices.size() * 4, r.actor_indices, r.actor_index_capacity,
                          error))
        return false;
    r.actor_commands.assign(actors.commands.begin(), actors.commands.end());
    return true;
}

// Gives out a GL texture name that `images` goes on owning, so the caller must not delete it. 0
// means failure. The texture has no mipmaps.
std::uint32_t Renderer::upload_image(const GimImage& picture, std::string* error) {
    Impl& r = *impl;
    if (r.context.handle == nullptr) {
        fail(error, "Native backbuffer is unavailable");
        return 0;
    }
    Texture texture;
    if (!r.create_texture(picture, texture, error, false, false)) return 0;
    r.images.push_back(std::move(texture));
    return r.images.back().id;
}

// Keeps one texture for the movie and returns its name, or 0 on failure. A frame of a new size can
// bring a new name, so callers should use the returned one and not a stored one.
std::uint32_t Renderer::upload_movie_frame(const GimImage& picture, std::string* error) {
    Impl& r = *impl;
    if (picture.width == 0 || picture.height == 0 ||
        picture.rgba.size() != std::size_t(picture.width) * picture.height * 4) {
        fail(error, "Invalid movie frame");
        return 0;
    }
    if (r.context.handle == nullptr) {
        fail(error, "Native backbuffer is unavailable");
        return 0;
    }
    // Same size: the pixels are overwritten in place. After a 640 x 480 frame another of that size
    // takes this path, while 480 x 640 does not, though its byte count is equal.
    if (r.movie.id != 0 && r.movie_width == picture.width && r.movie_height == picture.height) {
        glBindTexture(GL_TEXTURE_2D, r.movie.id);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, GLsizei(picture.width), GLsizei(picture.height), GL_RGBA,
                        GL_UNSIGNED_BYTE, picture.rgba.data());
        glBindTexture(GL_TEXTURE_2D, 0);
        return r.movie.id;
    }
    r.movie.reset();
    // Cleared before the attempt, so the stored size does not describe a texture that failed to be
    // made.
    r.movie_width = 0;
    r.movie_height = 0;
    if (!r.create_texture(picture, r.movie, error, true, false)) return 0;
    r.movie_width = picture.width;
    r.movie_height = picture.height;
    return r.movie.id;
}

namespace {

// The fixed pipeline of the frame.
void set_fixed_pipeline() {
    // This state belongs to the context and may have been changed by other drawing since the last
    // frame, so it is set again for each frame that draws a level.
    glDepthRange(0.0, 1.0);
    glDisable(GL_CULL_FACE);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glDisable(GL_DEPTH_CLAMP);
    glDisable(GL_MULTISAMPLE);
    glDisable(GL_POLYGON_OFFSET_FILL);
    glDisable(GL_STENCIL_TEST);
    // Unit 0 is where link points `albedo` and where draw_queues binds the sampler.
    glActiveTexture(GL_TEXTURE0);
}

// The level's commands (the sky spun, the water on its tiles) and the actors', sorted.
void queue_draws(Renderer::Impl& r, const FrameParams& frame) {
    DrawQueues& q = r.queues;
    // Must come before the pushes, which measure from this eye. It also drops the last frame's
    // pointers into the command lists, which an upload may have replaced.
    q.clear(frame.eye);
    const std::vector<WaterTile> tiles =
        build_water_tiles(r.water, frame.focus[0], frame.focus[1], frame.focus[2], frame.time);
    for (const DrawCommand& c : r.level_commands) {
        if (c.sky != 0) {
            if (frame.draw_sky != 0)
                q.push(c, spin_matrix(r.water, c.model_index, frame.eye[0], frame.eye[1], frame.eye[2], frame.time),
                       DrawSource::level);
        } else if (c.water != 0) {
            // A water command is queued once for each tile of its level of detail. With nine
            // tiles, three of them distant, a command with water_lod 1 is queued three times and
            // one with 0 six times.
            if (frame.draw_water != 0)
                for (const WaterTile& t : tiles)
                    if (std::uint8_t(t.distant ? 1 : 0) == c.water_lod) q.push(c, t.matrix, DrawSource::level);
        } else {
            // The identity leaves the vertices where they were uploaded, so they must already be
            // in the space that view_projection expects.
            q.push(c, kIdentityMatrix, DrawSource::level);
        }
    }
    for (const DrawCommand& c : r.actor_commands) q.push(c, kIdentityMatrix, DrawSource::actors);
    q.sort_transparent();
}

// One constant block a queued draw, in draw order; the underwater pass's block stays all zero.
void write_draw_blocks(Renderer::Impl& r, const Mat4& view_projection, const FrameParams& frame,
                       const PresentationSettings& p) {
    const DrawQueues& q = r.queues;
    const WaterUv scroll = water_uv_scroll(frame.time);
    // With all five at 1 the controls change nothing, and the flag in the block stays 0.
    const bool colour_controls = p.color_scale != 1 || p.vertex_color_strength != 1 || p.saturation != 1 ||
                                 p.contrast != 1 || p.gamma != 1;
    const std::size_t item_count = q.sky.size() + q.opaque.size() + q.transparent.size();
    const std::size_t block_count = item_count + (frame.underwater != 0 ? 1 : 0);
    // The fill also clears the gaps between blocks and the spare block at the end that the
    // underwater pass reads.
    r.constants.assign(block_count * r.constants_stride, 0);
    std::size_t block = 0;
    auto write_block = [&](const DrawItem& item) {
        const DrawCommand& c = *item.command;
        DrawBlock b{};
        std::memcpy(b.view_projection, view_projection.data(), sizeof b.view_projection);
        std::memcpy(b.model, item.matrix.data(), sizeof b.model);
        const bool water = c.water != 0;
        // Water takes its texture offset from the time-based scroll, in place of the command's
        // own.
        copy4(b.material, c.alpha_clip, water ? 0.5f : 1.0f, water ? scroll.u : c.uv_offset[0],
              water ? scroll.v : c.uv_offset[1]);
        copy4(b.presentation, p.color_scale, p.vertex_color_strength, p.saturation, p.contrast);
        // Fog and colour controls are kept off sky, effect and additive draws. Water and
        // alpha-blended surfaces still count as plain. draw_queues uses the same test for
        // filtering.
        const bool plain = c.sky == 0 && c.effect == 0 && c.additive == 0;
        // The reciprocal is stored: a gamma of 2 becomes 0.5.
        copy4(b.presentation_flags, 1.0f / p.gamma, plain && p.fog ? 1.0f : 0.0f, p.smooth_effects ? 1.0f : 0.0f,
              plain && colour_controls ? 1.0f : 0.0f);
        copy4(b.fog_color, p.fog_r, p.fog_g, p.fog_b, p.fog_strength);
        copy4(b.fog_range, p.fog_near, p.fog_far, 0, 0);
        copy4(b.camera_eye, frame.eye[0], frame.eye[1], frame.eye[2], 0);
        // With a stride of 256 the fourth block starts at byte 768. Only the block itself is
        // copied, not the padding after it.
        std::memcpy(r.constants.data() + block * r.constants_stride, &b, sizeof b);
        ++block;
    };
    // draw_queues must walk the lists in this same order, since a draw finds its block by position
    // alone.
    for (const DrawItem& item : q.sky) write_block(item);
    for (const DrawItem& item : q.opaque) write_block(item);
    for (const DrawItem& item : q.transparent) write_block(item);
    glBindBuffer(GL_UNIFORM_BUFFER, r.draw_constants.id);
    // Giving the buffer new storage lets draws already submitted keep the old data. At least one
    // block is reserved, so an empty frame does not ask for a buffer of no bytes.
    glBufferData(GL_UNIFORM_BUFFER, GLsizeiptr(std::max<std::size_t>(r.constants.size(), kDrawBlockBytes)),
                 r.constants.empty() ? nullptr : r.constants.data(), GL_STREAM_DRAW);
    glBindBuffer(GL_UNIFORM_BUFFER, 0);
}

// Draws the queues in order, changing only the state that differs from the last draw's;
// returns the number of blocks used.
std::size_t draw_queues(const Renderer::Impl& r, bool filtering) {
    const DrawQueues& q = r.queues;
    // 0 and null stand for "not set yet", so the first draw sets all the state and nothing is
    // assumed from earlier drawing.
    GLuint bound_program = 0, bound_layout = 0, bound_texture = 0, bound_sampler = 0;
    const BlendState* bound_blend = nullptr;
    const DepthState* bound_depth = nullptr;
    std::size_t block = 0;
    auto draw = [&](const DrawItem& item) {
        const DrawCommand& c = *item.command;
        const bool plain = c.sky == 0 && c.effect == 0 && c.additive == 0;
        const bool filtered = plain && filtering;
        GLuint texture = r.white.id;
        GLuint sampler = r.repeat_sampler.id;
        // A negative or too large number fails this test and the draw keeps the white texture.
        const bool in_list = c.texture >= 0 && std::size_t(c.texture) < r.full_mip_views.size();
        // For an ordinary texture with filtering off, the level-zero sampler is used, or
        // repeat_sampler for a "\sfx\" one. With filtering on, both take presentation_sampler and
        // the full mip chain. Effects read the full chain in either case.
        if (filtered || c.effect != 0) {
            if (in_list && r.full_mip_views[std::size_t(c.texture)] != 0) texture = r.full_mip_views[std::size_t(c.texture)];
        } else if (in_list && r.level_zero_views[std::size_t(c.texture)].texture != 0) {
            const LevelZeroView& v = r.level_zero_views[std::size_t(c.texture)];
            texture = v.texture;
            if (v.level_zero) sampler = r.level_zero_sampler.id;
        }
        // Effects are tested first, so the presentation filter does not reach them. One that does
        // not repeat is clamped at its edges; a repeating one keeps repeat_sampler.
        if (c.effect != 0 && c.effect_repeat == 0)
            sampler = r.effect_sampler.id;
        else if (filtered)
            sampler = r.presentation_sampler.id;
        const GLuint program = c.effect != 0 ? r.effect_program.id : r.main_program.id;
        // Additive wins over alpha blending when a command sets both.
        const BlendState* blend = c.additive != 0                      ? &kAdditiveBlend
                                  : (c.alpha_blend != 0 || c.water != 0) ? &kAlphaBlend
                                                                         : &kOpaqueBlend;
        const DepthState* depth = c.sky != 0                              ? &kSkyDepth
                                  : (c.alpha_blend != 0 || c.water != 0) ? &kAlphaDepth
                                                                         : &kDepth;
        const GLuint layout = item.source == DrawSource::level ? r.level_layout.id : r.actor_layout.id;
        if (program != bound_program) glUseProgram(bound_program = program);
        if (texture != bound_texture) glBindTexture(GL_TEXTURE_2D, bound_texture = texture);
        if (sampler != bound_sampler) glBindSampler(0, bound_sampler = sampler);
        // Comparing addresses is enough, as `blend` and `depth` point to the shared constants.
        if (blend != bound_blend) apply_blend(*(bound_blend = blend));
        if (depth != bound_depth) apply_depth(*(bound_depth = depth));
        if (layout != bound_layout) glBindVertexArray(bound_layout = layout);
        glBindBufferRange(GL_UNIFORM_BUFFER, 0, r.draw_constants.id, GLintptr(block * r.constants_stride),
                          GLsizeiptr(kDrawBlockBytes));
        // Counted for empty draws too, because write_draw_blocks wrote a block for them; skipping
        // one would give later draws their neighbour's constants.
        ++block;
        // The GL takes the start as a byte offset into the index buffer: index 30 is byte 120.
        if (c.index_count != 0)
            glDrawElements(GL_TRIANGLES, GLsizei(c.index_count), GL_UNSIGNED_INT,
                           reinterpret_cast<const void*>(std::uintptr_t(c.first_index) * 4));
    };
    for (const DrawItem& item : q.sky) draw(item);
    for (const DrawItem& item : q.opaque) draw(item);
    for (const DrawItem& item : q.transparent) draw(item);
    return block;
}

}  // namespace

// Runs the frame in a fixed order: sampler, clear, queue, constants, draws, underwater pass. The
// queues hold pointers to the commands and the blocks follow queue order, so nothing may upload or
// sort between those steps.
bool Renderer::render_frame(const Mat4& view_projection, const FrameParams& frame, std::string* error) {
    Impl& r = *impl;
    const PresentationSettings p = clamp_presentation(frame.presentation);
    if (r.frame.id == 0) return fail(error, "Native backbuffer is unavailable");
    while (glGetError() != GL_NO_ERROR) {
    }
    const bool filtering = p.texture_filter != 0 || p.mip_bias != 0;
    // The sampler is built again only when a setting has changed, and before the clear, so a
    // failure leaves the previous picture in the target.
    if (filtering && (r.presentation_sampler.id == 0 || r.presentation_filter != p.texture_filter ||
                      r.presentation_bias != p.mip_bias))
        if (!r.make_presentation_sampler(p, error)) return false;

    glBindFramebuffer(GL_FRAMEBUFFER, r.frame.id);
    glViewport(0, 0, GLsizei(r.width), GLsizei(r.height));
    // glClear obeys the scissor box and the write masks, so they are opened first; otherwise parts
    // of the last frame could remain.
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    glStencilMask(0xFF);
    glClearColor(kClearColor[0], kClearColor[1], kClearColor[2], kClearColor[3]);
    glClearDepth(1.0);
    glClearStencil(0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    // Without a level the cleared picture is the result and counts as success. Actors are not
    // drawn either.
    if (r.level_vertices.id == 0) return true;

    set_fixed_pipeline();
    queue_draws(r, frame);
    write_draw_blocks(r, view_projection, frame, p);
    const std::size_t block = draw_queues(r, filtering);

    // The underwater pass draws with an all-zero block.
    if (frame.underwater != 0) {
        glUseProgram(r.overlay_program.id);
        apply_blend(kUnderwaterBlend);
        apply_depth(kSkyDepth);
        glBindVertexArray(r.overlay_layout.id);
        // `block` is the number of queued draws and so the index of the spare block: 2 sky, 5
        // opaque and 3 transparent draws put it at 10.
        glBindBufferRange(GL_UNIFORM_BUFFER, 0, r.draw_constants.id, GLintptr(block * r.constants_stride),
                          GLsizeiptr(kDrawBlockBytes));
        glDrawArrays(GL_TRIANGLES, 0, 3);
    }
    // Leaves no bindings behind for other drawing code. The sampler matters most, as a bound
    // sampler object overrides the settings of whatever texture is put on unit 0. The target
    // itself stays bound.
    glBindVertexArray(0);
    glUseProgram(0);
    glBindSampler(0, 0);
    glBindTexture(GL_TEXTURE_2D, 0);
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    return true;
}

// Sends later drawing to the off-screen target, so that it shows up in present and capture_bmp.
// Does nothing while there is no target.
void Renderer::bind_frame_target() {
    Impl& r = *impl;
    if (r.frame.id == 0) return;
    glBindFramebuffer(GL_FRAMEBUFFER, r.frame.id);
    glViewport(0, 0, GLsizei(r.width), GLsizei(r.height));
}

bool Renderer::present(bool vsync, std::string* error) {
    Impl& r = *impl;
    if (r.context.handle == nullptr) return fail_step(error, "Present native frame", kFailedCall);
    while (glGetError() != GL_NO_ERROR) {
    }
    const int interval = vsync ? 1 : 0;
    // The interval is passed on only when it changes, not with each frame.
    if (interval != r.swap_interval) {
        platform::set_gl_swap_interval(interval);
        r.swap_interval = interval;
    }
    if (r.frame.id != 0) {
        int w = 0, h = 0;
        // The window may have another size than the target, so the copy stretches to fit, without
        // keeping the aspect ratio. At equal sizes it is an exact copy.
        platform::gl_context_drawable_size(r.context, w, h);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, r.frame.id);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        // A window without area gets no copy, but the swap below still takes place.
        if (w > 0 && h > 0) {
            const bool same = std::uint32_t(w) == r.width && std::uint32_t(h) == r.height;
            glBlitFramebuffer(0, 0, GLint(r.width), GLint(r.height), 0, 0, w, h, GL_COLOR_BUFFER_BIT,
                              same ? GL_NEAREST : GL_LINEAR);
        }
    }
    platform::swap_gl_window(r.context);
    // Puts the off-screen target back, so drawing after the swap does not land in the window's
    // buffer.
    if (r.frame.id != 0) glBindFramebuffer(GL_FRAMEBUFFER, r.frame.id);
    return check_gl("Present native frame", error);
}

// Saves the off-screen target and not the window, so the picture has the render size and can be
// taken before or after present. A name already in use is refused before any pixels are read.
bool Renderer::capture_bmp(const std::string& path, std::string* error) {
    const auto refused = [&](const std::string& reason) {
        return fail(error, "Cannot write native frame capture: " + path + ": " + reason);
    };
    const auto taken = [&](const platform::NameInUse& use) {
        return fail(error, "Capture file already exists: " + path + platform::kind_suffix(use));
    };
    const platform::NameInUse use = platform::name_in_use(path);
    if (use.error != 0) return refused(platform::system_reason(use.error));
    if (use.taken) return taken(use);
    Impl& r = *impl;
    if (r.frame.id == 0) return fail(error, "Native backbuffer is unavailable");
    while (glGetError() != GL_NO_ERROR) {
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, r.frame.id);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    if (!check_gl("Read capture backbuffer", error)) return false;
    // The rows have no padding, as encode_capture_bmp expects: 1280 x 720 takes 3686400 bytes.
    std::vector<std::uint8_t> pixels(std::size_t(r.width) * r.height * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glReadPixels(0, 0, GLsizei(r.width), GLsizei(r.height), GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glBindFramebuffer(GL_FRAMEBUFFER, r.frame.id);
    if (!check_gl("Map frame capture", error)) return false;
    const std::vector<std::uint8_t> file = encode_capture_bmp(pixels.data(), r.width, r.height);
    const int written = platform::write_file_whole(
        path, std::string_view(reinterpret_cast<const char*>(file.data()), file.size()), false);
    // The name can come into use between the first test and the write, so this case gets the same
    // message as the early one.
    if (written == EEXIST) return taken(platform::name_in_use(path));
    if (written != 0) return refused(platform::system_reason(written));
    return true;
}

// Name of the target's colour texture, 0 without a target. A resize replaces the texture, so ask
// again afterwards.
std::uint32_t Renderer::back_buffer() const { return impl->frame_color.id; }
// Points into Impl, so the pointer ends with the next init or with the Renderer. Null means that
// there is no context.
const platform::GlContext* Renderer::context() const {
    return impl->context.handle != nullptr ? &impl->context : nullptr;
}
std::uint32_t Renderer::width() const { return impl->width; }
std::uint32_t Renderer::height() const { return impl->height; }
// Also 0 when the debug callback could not be set up, so 0 alone does not prove that the GL raised
// no errors.
std::size_t Renderer::debug_error_count() const { return impl->debug_output ? impl->debug_errors : 0; }

}  // namespace pel
