#pragma once
// Drawing of the armour-power effects (kind-8 and kind-9 shots).
#include <cstdint>
#include <vector>

#include "formats/pose_math.h"

namespace pel {

struct DrawList;
struct ObjectModel;
struct PlayerAssets;
struct Shot;
struct World;

// The effect at its drawing position p, seen from the eye; nothing while it waits out its delay.
void draw_power_effect(const World& world, const PlayerAssets& player, const Shot& shot, const Float3& p,
                       const Float3& eye, DrawList& list);
// The effect's model m at p, turned to the shot's yaw and the pitch; false when nothing was drawn.
bool draw_power_model(std::int32_t m, const std::vector<ObjectModel>& models, const Shot& shot, const Float3& p,
                      DrawList& list, float fade, float scale, float pitch);

// The status effects of the armour powers.
inline constexpr float kStatusTime = 1.5000001f;
inline constexpr float kHotBurn = 39.999f;
inline constexpr float kPoisonCap = 60.000004f;

// p raised by dy.
inline Float3 raised(const Float3& p, float dy) { return {p[0], p[1] + dy, p[2]}; }

}  // namespace pel
