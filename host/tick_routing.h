#pragma once
// Where one tick's pad input goes in the window run: photo mode, a movie, the
// level loop's gate, the pause menu or the front end, and whether the world
// ticks. The edges come without the inputs of the input hold (MenuInput).
#include <cstdint>
#include <functional>

#include "formats/loc_data.h"
#include "input/menu_pad.h"
#include "level_loop/level_loop.h"
#include "ui/frontend.h"
#include "ui/pause_menu.h"
#include "world/world.h"

namespace pel {

enum class TickRoute : std::uint8_t {
    photo,      // photo mode took the tick
    movie,      // a playing movie took it (skipped when start, back or accept was pressed)
    level_loop, // the level loop's gate took it
    menu,       // the front end or pause menu had it and the tick ends
    gameplay,   // the world ticks
    none,       // the gameplay screen, but nothing of the world runs
};

struct TickRouting {
    Frontend& screens;
    PauseMenu& pause_menu;
    LevelLoop& level_loop;
    World& world;
    const LocTable& text;
    KeyRepeat& key_repeat;

    bool photo_active = false;
    bool movie_playing = false;
    bool inspector_open = false;
    bool hero_placed = false;
    bool free_camera = false;
    bool gameplay_script = false;
    bool ui_popup_open = false;       // a Dear ImGui popup is open
    bool world_input = false;         // the window is in front or a pilot plays
    std::function<void()> leave_photo = {};  // start pressed in photo mode
    std::function<void()> skip_movie = {};   // start, back or accept during a movie
    std::function<void(PauseResult)> pause_result = {};
    std::function<void()> hold_input = {};   // entering the gameplay screen holds the inputs down
};

inline constexpr std::uint32_t kMovieSkipButtons = 0x6008;

// Routes the tick's edges; TickRoute::gameplay means the world and the level
// loop tick next (the caller counts the level tick for gameplay and none).
TickRoute route_tick(TickRouting& r, const PadEdges& edges);

}  // namespace pel
