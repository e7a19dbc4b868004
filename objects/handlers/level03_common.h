#pragma once
// Small pieces that several level-3 handlers share: the eased progress, the
// standing test of a platform and the commands other handlers give a Lvl3Door.
#include <cstdint>

#include "objects/object_world.h"

namespace pel {

// 3t^2 - 2t^3, flat at both ends.
inline float level3_smoothstep(float t) {
    if (!(t > 0.0001f)) return 0.0f;
    if (t >= 0.999f) return 1.0f;
    return t * t * (3.0f - 2.0f * t);
}

// The hero (the object system's copy of his position) stands on the platform:
// horizontally within the radius and between 0.35 below and 0.6 above its
// height plus the offset.
inline bool hero_on_platform(const ObjectWorld& objects, const LevelObject& platform, float radius,
                             float height_offset) {
    const Float3& h = objects.hero_position;
    const float dx = h[0] - platform.matrix[12], dz = h[2] - platform.matrix[14];
    if (!(dx * dx + dz * dz < radius * radius)) return false;
    const float above = h[1] - (platform.matrix[13] + height_offset);
    return above > -0.35f && above < 0.6f;
}

// Moves the object to p.
inline void set_position(LevelObject& o, const Float3& p) {
    o.matrix[12] = p[0];
    o.matrix[13] = p[1];
    o.matrix[14] = p[2];
}

// Lvl3Door: its state byte and, in word 0, its progress along the path.
inline constexpr std::uint8_t kLvl3DoorClosed = 0;
inline constexpr std::uint8_t kLvl3DoorOpening = 1;
inline constexpr std::uint8_t kLvl3DoorClosing = 2;
inline constexpr std::uint8_t kLvl3DoorInert = 255;
inline constexpr std::size_t kLvl3DoorProgress = 0;

// Starts the door of that uid opening or closing from the beginning. A door that
// never became a door (a template, or one without its two-point path) is left
// alone so that it is not moved to the origin.
inline void command_lvl3_door(ObjectWorld& objects, std::uint32_t uid, std::uint8_t state) {
    LevelObject* door = objects.find_object(uid);
    if (!door || door->kind == kObjectInert || door->state == kLvl3DoorInert) return;
    door->state = state;
    door->set_word_f32(kLvl3DoorProgress, 0.0f);
}

}  // namespace pel
