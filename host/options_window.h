#pragma once
// The host's own Dear ImGui windows: the options window (F1) with its level
// inspector, and the level status overlay shown beside it on the gameplay screen.
#include <functional>
#include <string>

namespace pel {

struct WindowLoop;
struct SceneCamera;

// Both drawn into the current ImGui frame while the options window is open.
void draw_level_status(WindowLoop& loop);
// Nothing while the capture controller hides overlays. `upload_level` hands a
// freshly loaded level to the renderer (false with its message).
void draw_options_window(WindowLoop& loop, SceneCamera& camera, const std::function<bool(std::string*)>& upload_level);

}  // namespace pel
