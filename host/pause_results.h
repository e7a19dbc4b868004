#pragma once
// What the window run does with a result of the pause menu.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "host/display_settings.h"
#include "host/pause_apply.h"
#include "ui/frontend.h"
#include "ui/pause_menu.h"

namespace pel {

struct PauseResultContext {
    Frontend& screens;
    PauseMenu& menu;
    DisplaySettings& display;  // the run's requested display settings
    const std::filesystem::path& display_path;
    PauseApplyContext& apply;
    // Resizes the renderer's frame; false with the message.
    std::function<bool(std::uint32_t width, std::uint32_t height, std::string* error)> resize;
};

// 1 resumes, 2 quits to the title, 4 applies and saves the graphics page,
// 5 and 6 carry out the extras and the skin; anything else does nothing.
void carry_out_pause_result(PauseResultContext& ctx, PauseResult result);

}  // namespace pel
