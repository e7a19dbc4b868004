/*
 * Plays a script of tokens against the session's menus and prints the screen, selection and tick
 * count after each one. run_flow_script turns a token into a pad sample and a number of ticks, and
 * flow_tick passes that sample through edge detection and key repeat to the pause menu or the
 * front end. The load token skips the pad: it loads the level directly, and only while the loading
 * screen waits for it.
 */
#include "host/flow_script.h"

#include <cstdio>
#include <stdexcept>

#include "input/menu_pad.h"
#include "formats/text_number.h"
#include "host/menu_script.h"
#include "input/pad_state.h"
#include "session/game_session.h"

namespace pel {
namespace {

constexpr std::uint32_t kMaxWaitTicks = 100000;

// No buttons, sticks centred.
PadState neutral_pad() { return PadState{}; }

void print_flow_trace(const char* step, const GameSession& session) {
    const Frontend& f = session.screens;
    const std::uint32_t selection = f.screen == FrontendScreen::title ? f.title_menu.selected : f.row;
    std::printf("%s: screen=%s selection=%u level_ticks=%llu\n", step, frontend_screen_name(f.screen),
                static_cast<unsigned>(selection), static_cast<unsigned long long>(session.level_ticks));
}

// The screen is tested before any input is handled, so the press that opens the pause menu is not
// also read by that menu in the same tick. The level tick is counted last, so a tick that ends on
// the pause screen adds nothing.
void flow_tick(GameSession& session, MenuPad& pad, KeyRepeat& repeat, const PadState& sample) {
    pad.feed(sample);
    const PadEdges edges = pad.take();
    Frontend& screens = session.screens;
    if (screens.screen == FrontendScreen::pause) {
        const PauseResult result =
            session.pause_menu.handle_input(repeat.apply(edges), session.world, session.frontend.text);
        if (result == kPauseResume) screens.activate_row(0);
        else if (result == kPauseQuitToTitle) screens.activate_row(2);
        else if (result == kPauseExtrasChanged || result == kPauseSkinChosen) session.pending_pause_result = result;
    } else {
        screens.handle_input(repeat.apply(edges));
        if (screens.screen == FrontendScreen::pause) session.open_pause_menu();
    }
    if (screens.screen == FrontendScreen::level_bootstrap) ++session.level_ticks;
}

// The bits alone cannot report an unknown name, because idle is valid and also has 0 bits; hence
// the separate flag.
std::uint32_t button_of(const std::string& token, bool& known) {
    struct Button { const char* name; std::uint32_t bits; };
    static constexpr Button kButtons[] = {
        {"up", kPadUp},     {"down", kPadDown}, {"left", kPadLeft}, {"right", kPadRight},
        {"accept", kPadA}, {"back", kPadB},     {"start", kPadStart}, {"idle", 0},
    };
    for (const Button& b : kButtons)
        if (token == b.name) {
            known = true;
            return b.bits;
        }
    known = false;
    return 0;
}

}  // namespace

void run_flow_script(const std::string& script, GameSession& session) {
    MenuPad pad;
    KeyRepeat repeat;
    std::printf("Native frontend flow; 30 Hz level bootstrap; gameplay actors and progress saves pending\n");
    print_flow_trace("initial", session);
    for (const std::string& token : split_script(script)) {
        if (token == "load") {
            if (session.screens.screen != FrontendScreen::loading)
                throw script_refusal("load requires a pending New Game request", token);
            const std::string& level = session.frontend.new_game_level;
            const SessionResult loaded = session.load_level(level);
            // The front end is told the outcome before a failure is thrown, and the session's
            // level path and tick count change only after a success.
            session.screens.finish_loading(loaded.ok, loaded.message);
            if (!loaded) throw std::runtime_error(loaded.message);
            session.level_path = level;
            session.level_ticks = 0;
            print_flow_trace(token.c_str(), session);
            continue;
        }
        PadState sample = neutral_pad();
        std::uint64_t ticks = 1;
        if (token.rfind("wait:", 0) == 0) {
            std::uint32_t n = 0;
            try {
                n = text_stoul(std::string_view(token).substr(5));
            } catch (const std::exception& e) {
                throw script_refusal(e.what(), token);
            }
            if (n < 1 || n > kMaxWaitTicks) throw script_refusal("Headless wait must be 1..100000 ticks", token);
            ticks = n;
        } else {
            bool known = false;
            sample.buttons = button_of(token, known);
            if (!known) throw script_refusal("Flow script supports up,down,accept,back,start,idle,load,wait:N", token);
        }
        // A button token lasts one tick; wait:30 feeds 30 neutral samples, one second at 30 Hz.
        for (std::uint64_t i = 0; i < ticks; ++i) flow_tick(session, pad, repeat, sample);
        // Release the token's button before the next one.
        pad.feed(neutral_pad());
        (void)pad.take();
        // With the neutral sample above and a fresh repeat state, the tokens up,up are two
        // separate presses and not one held button.
        repeat = KeyRepeat{};
        print_flow_trace(token.c_str(), session);
    }
}

}  // namespace pel
