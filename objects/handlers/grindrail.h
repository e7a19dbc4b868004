#pragma once
// The Dozar Ured lock: its rail network, switches, gates and bombs. Other level
// handlers read and write a few of the lock's words.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "world/grind_state.h"
#include "world/sound_ids.h"

namespace pel {

struct LevelObject;
struct ObjectWorld;

// GrindrailLock handler words (the state byte is 0 idle, 1 entering, 2 riding, 3 leaving).
inline constexpr std::size_t kLockEntryX = 0;  // words 0 to 2: hero position at entry
inline constexpr std::size_t kLockEntryHeading = 3;
inline constexpr std::size_t kLockTimer = 4;
inline constexpr std::size_t kLockBombCooldown = 5;
inline constexpr std::size_t kLockGateCooldown = 6;
inline constexpr std::size_t kLockLocked = 9;   // i32: 1 until the ride was completed
inline constexpr std::size_t kLockTries = 10;
inline constexpr std::size_t kLockCompletions = 11;
inline constexpr std::size_t kLockBlocked = 12;  // i32: not 0, the lock is not offered
// The lock's link word holds the index + 1 of the controller of the current ride.

// GrindrailGate words (state 0 closed, 1 open).
inline constexpr std::size_t kGateOpening = 0;
inline constexpr std::size_t kGateRequired = 1;
inline constexpr std::size_t kGateMembers = 2;

// GrindrailSwitch words (state 0 off, 1 on).
inline constexpr std::size_t kSwitchSpent = 0;
inline constexpr std::size_t kSwitchLastAttack = 1;

inline constexpr std::uint32_t kZezozuDuzSlot = 20;

// The GrindrailController whose main path passes nearest to the point, or null.
// With a winner, rails becomes its main path followed by its further paths.
LevelObject* nearest_grindrail_path(ObjectWorld& objects, const Float3& point, std::vector<Rail>& rails);

}  // namespace pel
