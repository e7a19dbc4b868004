#pragma once
// The front end's screens drawn as one Dear ImGui window each frame.
#include <cstdint>
#include <string>

#include "formats/loc_data.h"
#include "session/display_settings.h"
#include "ui/frontend.h"

namespace pel {

struct GameSession;

// Before ImGui's new frame: on the graphics screen Enter selects as its footer
// says (ImGui's keyboard navigation would open and choose with Space only). An
// Enter held since before the screen came is no press there.
void frontend_enter_selects(const Frontend& frontend);

// The session's front-end screen; nothing on the gameplay screen. May change the
// screen, and the display settings with the message ("Apply and save" on the
// graphics screen, which edits `edit`, goes through the session's apply_display).
void draw_frontend(GameSession& session, DisplaySettings& edit, bool pad_hints, std::string& message);

// One full-width row button; a click selects the row and accepts it.
void frontend_row(Frontend& frontend, std::uint32_t row, const std::string& label, bool enabled);

// The text of an id from the first language in UTF-8; the id in decimal when absent.
std::string frontend_text(const LocTable& text, std::uint32_t id);

}  // namespace pel
