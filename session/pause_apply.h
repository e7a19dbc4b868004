#pragma once
// Carrying the pause menu's extras and skin choices into the running game, the
// settings files and the renderer.
namespace pel {

struct GameSession;

inline constexpr const char* kBorrowedHeroNeedsDisc = "That Vandrel needs the original disc of its game.";

void apply_pause_extras(GameSession& session);
void apply_skin_choice(GameSession& session);

}  // namespace pel
