#pragma once
// The game window and its OpenGL 3.3 core context (SDL2).
#include <cstdint>
#include <string>

namespace pel::platform {

// A window that can carry an OpenGL context. Move-only; closes on destruction.
struct GlWindow {
    void* handle = nullptr;  // SDL_Window

    GlWindow() = default;
    GlWindow(const GlWindow&) = delete;
    GlWindow& operator=(const GlWindow&) = delete;
    GlWindow(GlWindow&& other) noexcept;
    GlWindow& operator=(GlWindow&& other) noexcept;
    ~GlWindow();
};

struct GlWindowOptions {
    std::string title;
    int width = 1280;
    int height = 720;
    bool hidden = false;
    bool needs_display = false;  // to be shown: fails where no display would show it
    bool resizable = true;
};

// Starts the video system once; false with SDL's reason (tried again at the
// next call). The display libraries start children of their own as it starts
// (a session bus launcher): started before any thread of ours, those children
// are forked while this process has one thread, so that none of them can
// inherit a lock another thread held.
bool start_video_system(std::string* error);

// Opens the window, starting the video system first; false with SDL's reason on
// failure (the caller names the step).
bool open_gl_window(const GlWindowOptions& options, GlWindow& out, std::string* error);
void close_gl_window(GlWindow& window);

// The window's title in UTF-8 (empty without a window), and a new one.
std::string gl_window_title(const GlWindow& window);
void set_gl_window_title(const GlWindow& window, const std::string& title);

// Size of the window's own framebuffer in pixels (0 x 0 without a window).
void gl_drawable_size(const GlWindow& window, int& width, int& height);

// An OpenGL 3.3 core context of a window, current on the creating thread.
// Move-only; deleted on destruction.
struct GlContext {
    void* handle = nullptr;  // SDL_GLContext
    void* window = nullptr;  // SDL_Window it draws to

    GlContext() = default;
    GlContext(const GlContext&) = delete;
    GlContext& operator=(const GlContext&) = delete;
    GlContext(GlContext&& other) noexcept;
    GlContext& operator=(GlContext&& other) noexcept;
    ~GlContext();
};

// Creates the context (with the debug-output flag when `debug` is set) and makes
// it current. False with SDL's message on failure.
bool create_gl_context(const GlWindow& window, bool debug, GlContext& out, std::string* error);
void destroy_gl_context(GlContext& context);
bool make_gl_context_current(const GlContext& context);

// Swap interval of the current context: 1 waits for the vertical blank, 0 does not.
bool set_gl_swap_interval(int interval);
// Size of the framebuffer of the context's window in pixels.
void gl_context_drawable_size(const GlContext& context, int& width, int& height);
// Shows the window's back buffer.
void swap_gl_window(const GlContext& context);

}  // namespace pel::platform
