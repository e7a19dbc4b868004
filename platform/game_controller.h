#pragma once
// Game controllers, read in the XInput gamepad layout.
#include <array>
#include <cstdint>

namespace pel::platform {

// Button word bits of ControllerState, as an XInput gamepad reports them.
inline constexpr std::uint16_t kControllerDpadUp = 0x0001;
inline constexpr std::uint16_t kControllerDpadDown = 0x0002;
inline constexpr std::uint16_t kControllerDpadLeft = 0x0004;
inline constexpr std::uint16_t kControllerDpadRight = 0x0008;
inline constexpr std::uint16_t kControllerStart = 0x0010;
inline constexpr std::uint16_t kControllerBack = 0x0020;
inline constexpr std::uint16_t kControllerLeftThumb = 0x0040;
inline constexpr std::uint16_t kControllerRightThumb = 0x0080;
inline constexpr std::uint16_t kControllerLeftShoulder = 0x0100;
inline constexpr std::uint16_t kControllerRightShoulder = 0x0200;
inline constexpr std::uint16_t kControllerA = 0x1000;
inline constexpr std::uint16_t kControllerB = 0x2000;
inline constexpr std::uint16_t kControllerX = 0x4000;
inline constexpr std::uint16_t kControllerY = 0x8000;

// One controller slot: buttons, thumb sticks (-32768..32767, positive Y is up)
// and triggers (0..255).
struct ControllerState {
    bool connected = false;
    std::uint16_t buttons = 0;  // held now
    std::uint16_t pressed = 0;  // went down since the previous poll, also when up again
    std::int16_t left_x = 0;
    std::int16_t left_y = 0;
    std::int16_t right_x = 0;
    std::int16_t right_y = 0;
    std::uint8_t left_trigger = 0;
    std::uint8_t right_trigger = 0;
};

inline constexpr std::size_t kControllerSlots = 4;

// Reads the attached controllers into slots 0..3, in the order they were
// attached; empty slots read as not connected. False when the controller
// subsystem is unavailable (every slot then reads as not connected).
bool poll_game_controllers(std::array<ControllerState, kControllerSlots>& slots);

// Notes a button press of an open controller among the window's events (an
// SDL_Event), so that a press and release between two polls is seen; the event
// pump hands every event here. A lost window focus drops the presses noted.
void note_controller_event(const void* sdl_event);

}  // namespace pel::platform
