#pragma once
// The 8-byte pad word every input source produces and every consumer reads.
#include <cstdint>

namespace pel {

struct PadState {
    std::uint32_t buttons = 0;  // 1 = held
    std::uint8_t left_x = 0x80;   // 0 full left, 255 full right
    std::uint8_t left_y = 0x80;   // 0 full up, 255 full down
    std::uint8_t right_x = 0x80;
    std::uint8_t right_y = 0x80;

    friend bool operator==(const PadState&, const PadState&) = default;
};

static_assert(sizeof(PadState) == 8, "PadState is the 8-byte pad word");

inline constexpr std::uint8_t kPadStickCentre = 0x80;

// Button bits of PadState::buttons.
inline constexpr std::uint32_t kPadBack = 0x1;
inline constexpr std::uint32_t kPadStart = 0x8;
inline constexpr std::uint32_t kPadUp = 0x10;
inline constexpr std::uint32_t kPadRight = 0x20;
inline constexpr std::uint32_t kPadDown = 0x40;
inline constexpr std::uint32_t kPadLeft = 0x80;
inline constexpr std::uint32_t kPadL1 = 0x100;         // left shoulder
inline constexpr std::uint32_t kPadR1 = 0x200;         // right shoulder
inline constexpr std::uint32_t kPadL2 = 0x400;         // left trigger: strafe
inline constexpr std::uint32_t kPadR2 = 0x800;         // right trigger
inline constexpr std::uint32_t kPadY = 0x1000;         // next weapon, interact
inline constexpr std::uint32_t kPadB = 0x2000;         // fire; back in menus
inline constexpr std::uint32_t kPadA = 0x4000;         // jump; accept in menus
inline constexpr std::uint32_t kPadX = 0x8000;         // wrench
inline constexpr std::uint32_t kPadL3 = 0x40000;       // left stick click
inline constexpr std::uint32_t kPadR3 = 0x80000;       // right stick click
inline constexpr std::uint32_t kPadThrow = kPadL2 | kPadX;  // wrench throw combination

}  // namespace pel
