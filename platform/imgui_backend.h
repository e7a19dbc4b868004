#pragma once
// Dear ImGui on the game window: its SDL2 back end for input and its OpenGL 3
// back end for drawing, with the one ImGui context of the program.
#include <string>

#include "platform/gl_window.h"

namespace pel::platform {

// Dear ImGui's allocations from the C library's heap; one that fails throws
// OutOfMemory ("Out of memory for Dear ImGui (<bytes> bytes)"), so that no part of
// ImGui goes on with a null block. imgui_backend_init installs it.
void install_imgui_allocator();

// Creates the ImGui context (no settings file, keyboard and gamepad navigation,
// the dark style) and starts both back ends on the window and its current
// context. False with a message when a back end does not start; no context is
// left behind then.
bool imgui_backend_init(const GlWindow& window, const GlContext& context, std::string* error);
// True between a successful init and the shutdown.
bool imgui_backend_running();
// Starts both back ends' frame and gives ImGui this frame's input; ImGui::NewFrame
// follows. A positive delta is the frame's time, else the SDL back end measures it.
void imgui_backend_new_frame(float delta_seconds = 0.0f);
// Draws the frame ImGui::Render finished into the bound framebuffer.
void imgui_backend_render();
// At a change of screen: the input still waiting for its frame was made on the screen
// that is gone and is never shown; every key and button down now shows up to ImGui
// until it is released.
void imgui_backend_hold_inputs();
// Hands one SDL_Event to ImGui: the input it reads waits for its frame, in order;
// true when ImGui took it.
bool imgui_backend_process_event(const void* sdl_event);
// ImGui's key index of function key F1..F12 (as the SDL back end fills io.KeysDown).
int imgui_function_key(int number);
// Stops the back ends and destroys the context; nothing when not running.
void imgui_backend_shutdown();

}  // namespace pel::platform
