#pragma once
// A window run built as the driver builds it, on a level loaded with a
// LevelSession, driven frame by frame by its caller (benchmarks and tests).
#include <filesystem>
#include <optional>
#include <string>

#include "host/window_run.h"
#include "tools/level_session.h"

namespace pel::tools {

struct WindowSession {
    LevelSession s;
    OptionValues options;
    std::filesystem::path& pause_path = s.pause_path;
    PhotoUi& photo = s.photo;
    std::string level_path = "/WAD/01.WAD";
    std::optional<WindowRunner> runner;
    std::string error;

    WindowSession() { pause_path = "window_session_pause_options.ini"; }
    WindowSession(const WindowSession&) = delete;
    WindowSession& operator=(const WindowSession&) = delete;

    // A run of level 01 at the display settings (hidden unless asked), set up; false with `error`.
    bool start(const std::string& image, const DisplaySettings& display, bool hidden = true) {
        try {
            s.open(image);
            const SessionResult loaded = s.load(level_path);
            if (!loaded) {
                error = loaded.message;
                return false;
            }
            s.settings.display = display;
            s.hidden = options.hidden = hidden;
            s.screens.enter_gameplay();
            runner.emplace(s, options);
            runner->setup();
        } catch (const std::exception& e) {
            error = e.what();
            return false;
        }
        return true;
    }
};

}  // namespace pel::tools
