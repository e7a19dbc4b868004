#pragma once
// The runtime record of one placement of the level.
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "formats/col.h"
#include "formats/name_hash.h"
#include "formats/pose_math.h"
#include "formats/property_block.h"
#include "objects/object_class_handler.h"

namespace pel {

enum ObjectKind : std::uint8_t {
    kObjectNone = 0,
    kObjectInert = 1,  // also a dormant template that ObjectWorld::spawn may wake
    kObjectCrate = 2,
    kObjectAmmoCrate = 3,
    kObjectHealthCrate = 4,
    kObjectExplosiveCrate = 5,
    kObjectTitaniumBolt = 6,
    kObjectArmorPickup = 7,
};

// Thirteen 32-bit handler words, each class giving them its own meaning. A few
// words are shared by every class so that one handler can drive another object.
inline constexpr std::size_t kHandlerWords = 13;
inline constexpr std::size_t kWordTriggerCounter = 7;  // f32, raised by buttons and ports
inline constexpr std::size_t kWordDeathSkip = 8;       // DeathTrigger skips its next update
inline constexpr std::size_t kWordSpeedOverride = 9;   // MovePlayerHack uses word 0 as its speed
inline constexpr std::size_t kWordOverrideSpeed = 0;
inline constexpr std::size_t kWordHookshotOff = 11;    // Hookshot offers no target

struct LevelObject {
    std::uint32_t uid = 0;
    std::uint32_t class_id = 0;
    std::uint32_t type_word = 0;
    std::string class_name;
    PropertyBlock properties;
    std::uint8_t kind = kObjectNone;
    const ObjectClassHandler* handler = nullptr;
    std::int32_t model = -1;
    std::int32_t variant = 0;   // byte 0 of the subtype word
    std::uint32_t subtype = 0;  // byte 1: movie letter index or teleporter state
    const ColModel* own_collision = nullptr;
    Mat4 spawn_matrix = identity_mat4();
    Mat4 matrix = identity_mat4();
    Mat4 previous_matrix = identity_mat4();
    std::uint8_t visible = 1;
    std::uint8_t solid = 0;
    std::uint8_t active = 1;
    std::uint8_t falling = 0;
    std::uint8_t respawnable = 0;
    std::uint8_t targetable = 0;
    std::uint8_t no_collider = 0;
    std::uint8_t top_only_collider = 0;
    const ObjectClassHandler* matched_handler = nullptr;
    std::uint32_t link = 0;
    std::int32_t clip = -1;
    std::uint8_t loop = 1;
    float clip_time = 0.0f;
    float fuse = -1.0f;  // negative: not lit
    float fall_speed = 0.0f;
    std::uint8_t state = 0;
    std::array<std::uint32_t, kHandlerWords> words{};
    std::vector<std::uint32_t> members;

    Float3 position() const { return {matrix[12], matrix[13], matrix[14]}; }
    float word_f32(std::size_t i) const {
        float f;
        std::memcpy(&f, &words[i], 4);
        return f;
    }
    void set_word_f32(std::size_t i, float v) { std::memcpy(&words[i], &v, 4); }
    std::int32_t word_i32(std::size_t i) const { return static_cast<std::int32_t>(words[i]); }
};

// The object is of the class of that name.
inline bool is_class(const LevelObject& o, const char* name) { return o.class_id == hash_name(name); }

}  // namespace pel
