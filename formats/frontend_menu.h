#pragma once
// The SNR2 front-end module: the title menu and the New Game profile, read at the
// fixed offsets of the one supported build after its version words were checked.
#include <cstdint>
#include <string>

#include "formats/byte_span.h"
#include "formats/menu_list.h"

namespace pel {

struct NewGameProfile {
    std::uint32_t level = 0;          // the level New Game starts
    std::uint32_t reset_address = 0;  // loaded by the module's New Game reset code
};

inline constexpr std::uint32_t kSnr2Magic = 0x32524E53;  // "SNR2"

// Fixed offsets of the supported front-end module.
inline constexpr std::uint64_t kFrontendStartLevelAt = 12232;
inline constexpr std::uint64_t kFrontendResetHighAt = 12248;
inline constexpr std::uint64_t kFrontendResetLowAt = 12260;
inline constexpr std::uint64_t kFrontendResetCheckAt = 12336;
inline constexpr std::uint64_t kFrontendMenuCheck1At = 106396;
inline constexpr std::uint64_t kFrontendMenuCheck2At = 107344;
inline constexpr std::uint64_t kFrontendMenuTableAt = 199152;
inline constexpr std::uint64_t kFrontendMenuCountAt = 199156;
inline constexpr std::uint64_t kFrontendMenuDefaultAt = 199160;
inline constexpr std::uint64_t kFrontendMenuMinSize = 199168;
inline constexpr std::uint64_t kFrontendProfileMinSize = 12340;
inline constexpr std::uint64_t kFrontendItemSize = 212;
inline constexpr std::uint32_t kFrontendMaxItems = 64;

// The words those offsets carry in the supported build.
inline constexpr std::uint32_t kFrontendStartLevelWord = 0x24100001;
inline constexpr std::uint32_t kFrontendResetHighWord = 0x3C060001;
inline constexpr std::uint32_t kFrontendResetLowWord = 0x34C63F60;
inline constexpr std::uint32_t kFrontendResetCheckWord = 0xAC701C6C;
inline constexpr std::uint32_t kFrontendMenuCheck1Word = 0x244509F0;
inline constexpr std::uint32_t kFrontendMenuCheck2Word = 0x0C004880;

bool read_frontend_menu(ByteSpan module, MenuList& out, std::string* error = nullptr);
bool read_new_game_profile(ByteSpan module, NewGameProfile& out, std::string* error = nullptr);

}  // namespace pel
