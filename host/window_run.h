#pragma once
// The window run: the game in one window on the 30 Hz clock, from its set-up
// through the main loop to the summary line and the exit code.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "camera/scene_camera.h"
#include "host/command_line.h"
#include "platform/gl_window.h"

namespace pel {

struct GameSession;

// Sets up the window, renderer, audio output and Dear ImGui, runs the main loop
// until it ends and returns the exit code (1 when GL debug output recorded
// errors). Failures are thrown as std::runtime_error with their text.
int run_window(GameSession& session, const OptionValues& options);

// The same run a frame at a time, for measuring it.
class WindowRunner {
public:
    WindowRunner(GameSession& session, const OptionValues& options);
    ~WindowRunner();
    WindowRunner(const WindowRunner&) = delete;
    WindowRunner& operator=(const WindowRunner&) = delete;

    void setup();
    bool running() const;
    // One frame; without pacing it does not sleep to the frame cap.
    void frame(bool pacing = true);
    // From now on each frame is exactly this long on a clock of the run's own, for the simulation
    // clock and Dear ImGui alike, and no frame sleeps (tests).
    void step_clock(std::chrono::nanoseconds frame);
    // The last frame's scene drawn and presented again by the renderer alone.
    void render_again();
    // The summary line and the exit code.
    int shutdown();
    // The game window and the run's camera.
    const platform::GlWindow& window() const;
    SceneCamera& camera();

    struct Loop;

private:
    std::unique_ptr<Loop> loop_;
};

}  // namespace pel
