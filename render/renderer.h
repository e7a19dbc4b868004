#pragma once
// The OpenGL renderer of the level and actor draw lists: an off-screen frame of
// the requested size, blitted to the window on present.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "formats/gde_model.h"
#include "formats/gim.h"
#include "formats/level_wad.h"
#include "scene/draw_list.h"
#include "scene/presentation_settings.h"

namespace pel {

namespace platform {
struct GlWindow;
struct GlContext;
}  // namespace platform

inline constexpr std::uint32_t kRenderMinWidth = 320;
inline constexpr std::uint32_t kRenderMinHeight = 200;
inline constexpr std::uint32_t kRenderMaxWidth = 7680;
inline constexpr std::uint32_t kRenderMaxHeight = 4320;

// Every fallible call returns false (or 0) and leaves its message in `error`
// (which may be null). Main thread only; the GL context stays current.
struct Renderer {
    struct Impl;

    Renderer();
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Creates the context, program, states and white texture, then the frame.
    bool init(const platform::GlWindow& window, std::uint32_t width, std::uint32_t height, bool debug,
              std::string* error);
    bool resize(std::uint32_t width, std::uint32_t height, std::string* error);

    // Level geometry and the texture list (only `textures` of the source is
    // read). After a failure the previous level stays in place.
    bool upload_level(const DrawList& level, const LevelContent& texture_source, std::string* error);
    bool upload_actors(const DrawList& actors, std::string* error);
    // GL texture names, kept alive by the renderer; 0 on failure.
    std::uint32_t upload_image(const GimImage& picture, std::string* error);
    std::uint32_t upload_movie_frame(const GimImage& picture, std::string* error);

    bool render_frame(const Mat4& view_projection, const FrameParams& frame, std::string* error);
    // Binds the frame's target at its full size, for drawing over the scene.
    void bind_frame_target();
    bool present(bool vsync, std::string* error);
    // Writes the frame as a 32-bit top-down BMP, whole or not at all; refuses an
    // existing path ("Capture file already exists: <path>", then " (a folder)" and
    // so on when it is not a file); any other failure is
    // "Cannot write native frame capture: <path>: <reason>".
    bool capture_bmp(const std::string& path, std::string* error);

    // The frame's colour texture (0 before init or without a frame).
    std::uint32_t back_buffer() const;
    // The context the renderer draws with; null before init.
    const platform::GlContext* context() const;
    // Size of the frame's targets; 0 x 0 while there are none.
    std::uint32_t width() const;
    std::uint32_t height() const;
    // GL debug-output messages of type error so far; 0 without debug output.
    std::size_t debug_error_count() const;

    std::unique_ptr<Impl> impl;
};

// Compiles one entry of the scene program into a shader object (0 on failure,
// with the compiler's log, or "Native shader compilation failed").
// Needs a current context.
std::uint32_t compile_shader(const char* entry, std::string* error);

}  // namespace pel
