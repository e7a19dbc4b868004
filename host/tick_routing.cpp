/*
 * Offers one tick's input to its claimants in a fixed order and returns at the first that takes
 * it, so photo mode comes before a movie, and both come before the level loop and the menus. Key
 * repeat is applied only to input that gets past those three.
 */
#include "host/tick_routing.h"

#include "input/pad_state.h"

namespace pel {

TickRoute route_tick(TickRouting& r, const PadEdges& edges) {
    if (r.photo_active) {
        if ((edges.pressed & kPadStart) != 0 && r.leave_photo) r.leave_photo();
        return TickRoute::photo;
    }
    if (r.movie_playing) {
        if ((edges.pressed & kMovieSkipButtons) != 0 && r.skip_movie) r.skip_movie();
        return TickRoute::movie;
    }
    Frontend& screens = r.screens;
    const auto on_gameplay = [&] { return screens.screen == FrontendScreen::level_bootstrap; };
    // handle_input stands last so that it runs only when the other conditions hold; false from it
    // means the tick is taken.
    if (on_gameplay() && !r.inspector_open && r.hero_placed && !r.free_camera && !r.gameplay_script &&
        !r.level_loop.handle_input(edges, r.world))
        return TickRoute::level_loop;

    // Kept from before the handlers, which may change the screen: a menu that enters gameplay
    // still ends this tick as menu.
    const bool was_gameplay = on_gameplay();
    std::uint32_t buttons = r.key_repeat.apply(edges);
    if (screens.screen == FrontendScreen::display) buttons &= kPadB;
    if (r.ui_popup_open) buttons = 0;
    if (!r.inspector_open) {
        if (screens.screen == FrontendScreen::pause) {
            const PauseResult result = r.pause_menu.handle_input(buttons, r.world, r.text);
            if (r.pause_result) r.pause_result(result);
        } else {
            // From gameplay, only start gets through to the front end.
            screens.handle_input(was_gameplay ? buttons & kPadStart : buttons);
        }
    }
    if (!was_gameplay) {
        // The inputs that confirmed the menu are no press for the world until released.
        if (on_gameplay() && r.hold_input) r.hold_input();
        return TickRoute::menu;
    }
    if (!on_gameplay() || r.gameplay_script) return TickRoute::menu;
    if (!r.hero_placed || r.free_camera || r.inspector_open || !r.world_input) return TickRoute::none;
    return TickRoute::gameplay;
}

}  // namespace pel
