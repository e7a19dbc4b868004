/*
 * Opens SDL2 windows and OpenGL 3.3 core contexts, each held by a move-only owner of a raw SDL
 * handle. Opening a window starts the video system first; a context is then created from that
 * window, and finished frames are shown through the context. A context keeps a plain pointer to
 * its window without owning it, so destroy the context before its window closes. A null handle
 * marks an empty owner, which the functions here accept.
 */
#include "platform/gl_window.h"

#include <SDL.h>

#include <utility>

namespace pel::platform {
namespace {

void set_error(std::string* error, const char* step) {
    // SDL keeps only its latest error text, so call this right after the failing step, before
    // another SDL call can replace it.
    if (error != nullptr) *error = std::string(step) + ": " + SDL_GetError();
}

// SDL's own words only: the caller names the step.
void set_reason(std::string* error) {
    if (error != nullptr) *error = SDL_GetError();
}

// Video drivers whose windows nobody sees.
bool shows_windows(const char* driver) {
    if (driver == nullptr) return false;
    const std::string name = driver;
    // True for a driver outside this list: "x11" gives true, "dummy" gives false.
    return name != "offscreen" && name != "dummy" && name != "evdev";
}

}  // namespace

// Taking the handle leaves null in the source, so its destructor closes nothing and the window has
// one owner.
GlWindow::GlWindow(GlWindow&& other) noexcept : handle(std::exchange(other.handle, nullptr)) {}

GlWindow& GlWindow::operator=(GlWindow&& other) noexcept {
    // Without this test a self-move would close the window and then keep null.
    if (this != &other) {
        close_gl_window(*this);
        handle = std::exchange(other.handle, nullptr);
    }
    return *this;
}

GlWindow::~GlWindow() { close_gl_window(*this); }

bool start_video_system(std::string* error) {
    // The video system stays up once started: closing it unloads the display
    // libraries, whose allocations are kept until exit.
    static bool video_started = false;
    if (!video_started) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            set_reason(error);
            return false;
        }
        // Set only on success, so a failed start is tried again at the next call.
        video_started = true;
    }
    return true;
}

bool open_gl_window(const GlWindowOptions& options, GlWindow& out, std::string* error) {
    // A window already in out is closed first, so after any failure below out is empty.
    close_gl_window(out);
    if (!start_video_system(error)) return false;
    // Without a display SDL falls back to drivers that draw nowhere: a window
    // the player is to see cannot open there.
    if (options.needs_display && !shows_windows(SDL_GetCurrentVideoDriver())) {
        if (error != nullptr) *error = std::string("no display; SDL's video driver is ") + SDL_GetCurrentVideoDriver();
        return false;
    }
    Uint32 flags = SDL_WINDOW_OPENGL;
    if (options.hidden) flags |= SDL_WINDOW_HIDDEN;
    if (options.resizable) flags |= SDL_WINDOW_RESIZABLE;
    SDL_Window* window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                          options.width, options.height, flags);
    if (window == nullptr) {
        set_reason(error);
        return false;
    }
    out.handle = window;
    return true;
}

// Clearing the handle makes a second call harmless, which the destructor relies on after an
// explicit close.
void close_gl_window(GlWindow& window) {
    if (window.handle == nullptr) return;
    SDL_DestroyWindow(static_cast<SDL_Window*>(window.handle));
    window.handle = nullptr;
}

std::string gl_window_title(const GlWindow& window) {
    if (window.handle == nullptr) return {};
    return SDL_GetWindowTitle(static_cast<SDL_Window*>(window.handle));
}

void set_gl_window_title(const GlWindow& window, const std::string& title) {
    if (window.handle != nullptr) SDL_SetWindowTitle(static_cast<SDL_Window*>(window.handle), title.c_str());
}

void gl_drawable_size(const GlWindow& window, int& width, int& height) {
    width = 0;
    height = 0;
    if (window.handle != nullptr) SDL_GL_GetDrawableSize(static_cast<SDL_Window*>(window.handle), &width, &height);
}

GlContext::GlContext(GlContext&& other) noexcept
    : handle(std::exchange(other.handle, nullptr)), window(std::exchange(other.window, nullptr)) {}

GlContext& GlContext::operator=(GlContext&& other) noexcept {
    if (this != &other) {
        // The old context goes while its own window pointer is still stored, since destroying it
        // may need that pointer.
        destroy_gl_context(*this);
        handle = std::exchange(other.handle, nullptr);
        window = std::exchange(other.window, nullptr);
    }
    return *this;
}

GlContext::~GlContext() { destroy_gl_context(*this); }

bool create_gl_context(const GlWindow& window, bool debug, GlContext& out, std::string* error) {
    destroy_gl_context(out);
    if (window.handle == nullptr) {
        if (error != nullptr) *error = "No window for the OpenGL context";
        return false;
    }
    // These attributes are global SDL state that SDL_GL_CreateContext reads, so version, profile
    // and flags must be set before that call.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, debug ? SDL_GL_CONTEXT_DEBUG_FLAG : 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    SDL_Window* w = static_cast<SDL_Window*>(window.handle);
    SDL_GLContext context = SDL_GL_CreateContext(w);
    if (context == nullptr) {
        set_error(error, "Cannot create the OpenGL 3.3 context");
        return false;
    }
    out.handle = context;
    // Kept so that making current, swapping and measuring need only the context.
    out.window = w;
    return true;
}

void destroy_gl_context(GlContext& context) {
    if (context.handle == nullptr) return;
    // A current context is detached from the calling thread before it is deleted.
    if (SDL_GL_GetCurrentContext() == context.handle) SDL_GL_MakeCurrent(static_cast<SDL_Window*>(context.window), nullptr);
    SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context.handle));
    context.handle = nullptr;
    context.window = nullptr;
}

bool make_gl_context_current(const GlContext& context) {
    if (context.handle == nullptr) return false;
    return SDL_GL_MakeCurrent(static_cast<SDL_Window*>(context.window), static_cast<SDL_GLContext>(context.handle)) == 0;
}

// Acts on whichever context is current, so make_gl_context_current comes first when there are
// several.
bool set_gl_swap_interval(int interval) { return SDL_GL_SetSwapInterval(interval) == 0; }

void gl_context_drawable_size(const GlContext& context, int& width, int& height) {
    width = 0;
    height = 0;
    if (context.window != nullptr) SDL_GL_GetDrawableSize(static_cast<SDL_Window*>(context.window), &width, &height);
}

void swap_gl_window(const GlContext& context) {
    if (context.window != nullptr) SDL_GL_SwapWindow(static_cast<SDL_Window*>(context.window));
}

}  // namespace pel::platform
